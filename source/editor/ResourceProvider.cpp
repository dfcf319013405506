/*
 * Serves the editor page's files from resources compiled into the module. A linear search matches
 * a requested name to a stored resource by its original file name. The page is inflated from its
 * zlib stream once and kept in a function-local static. The two script files are returned as
 * stored. Each hit is copied into a fresh byte vector and paired with its MIME type.
 */
#include "editor/ResourceProvider.h"

#include "SorrelEditorResources.h"

#include <mutex>

namespace corvo
{

namespace
{
    struct StoredFile
    {
        const char* data = nullptr;
        int size = 0;
    };

    StoredFile findStored (const char* originalName)
    {
        // Each lookup walks the whole resource list. A name with no match yields a null data
        // pointer and size 0, which callers test.
        for (int i = 0; i < SorrelEditorResources::namedResourceListSize; ++i)
        {
            const auto* resourceName = SorrelEditorResources::namedResourceList[i];
            if (juce::String (SorrelEditorResources::getNamedResourceOriginalFilename (resourceName)) == originalName)
            {
                StoredFile file;
                file.data = SorrelEditorResources::getNamedResource (resourceName, file.size);
                return file;
            }
        }
        return {};
    }

    std::vector<std::byte> bytesOf (const void* data, size_t size)
    {
        const auto* begin = static_cast<const std::byte*> (data);
        return { begin, begin + size };
    }

    /** The inflated page, made on first use and kept until the module is unloaded. */
    const juce::MemoryBlock& inflatedPage()
    {
        static juce::MemoryBlock page;
        static std::once_flag once;
        std::call_once (once,
                        []
                        {
                            const auto stored = findStored ("index_html.z");
                            // If the page resource is missing, the once-flag still completes.
                            // Every later request then gets an empty text/html body instead of a
                            // retry.
                            if (stored.data == nullptr)
                                return;
                            juce::MemoryInputStream compressed (stored.data, (size_t) stored.size, false);
                            // Neither stream takes ownership (the false arguments), and both live
                            // only inside this lambda; only the inflated bytes outlive it, in
                            // `page`.
                            juce::GZIPDecompressorInputStream inflater (&compressed, false,
                                                                        juce::GZIPDecompressorInputStream::zlibFormat);
                            inflater.readIntoMemoryBlock (page);
                        });
        return page;
    }
} // namespace

std::optional<web::WebBrowserComponent::Resource> getResource (const juce::String& path)
{
    if (path == "/" || path == "/index.html")
    {
        const auto& page = inflatedPage();
        return web::WebBrowserComponent::Resource { bytesOf (page.getData(), page.getSize()), "text/html" };
    }

    for (const auto* script : { "juce-frontend.js", "check_native_interop.js" })
    {
        if (path == juce::String ("/") + script)
        {
            const auto stored = findStored (script);
            if (stored.data == nullptr)
                return std::nullopt;
            return web::WebBrowserComponent::Resource { bytesOf (stored.data, (size_t) stored.size),
                                                        "text/javascript" };
        }
    }
    return std::nullopt;
}

} // namespace corvo
