// The page's files as the resource provider serves them, and the helper's frames.

#include "editor/ResourceProvider.h"
#include "editor/ScopedBrowserArguments.h"
#include "editor/web/Framing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
// Decodes with the explicit byte count, so the resource data needs no terminator.
juce::String textOf (const corvo::web::WebBrowserComponent::Resource& resource)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (resource.data.data()), (int) resource.data.size());
}

// "/" and "/index.html" must give identical bytes. The served text must match the build's source
// files exactly.
TEST (ResourceProvider, ServesThePageAndTheLibraryAtExactPaths)
{
    const auto root = corvo::getResource ("/");
    const auto index = corvo::getResource ("/index.html");
    ASSERT_TRUE (root.has_value());
    ASSERT_TRUE (index.has_value());
    EXPECT_EQ (root->mimeType, "text/html");
    EXPECT_EQ (root->data, index->data);
    // The page inflated from its stored zlib stream is the page file the build was given.
    EXPECT_EQ (textOf (*index), juce::File (SORREL_EDITOR_PAGE_FILE).loadFileAsString());

    const auto library = corvo::getResource ("/juce-frontend.js");
    ASSERT_TRUE (library.has_value());
    EXPECT_EQ (library->mimeType, "text/javascript");
    EXPECT_EQ (textOf (*library), juce::File (SORREL_FRONTEND_INDEX_JS).loadFileAsString());
    const auto interop = corvo::getResource ("/check_native_interop.js");
    ASSERT_TRUE (interop.has_value());
    EXPECT_TRUE (textOf (*interop).contains ("window.__JUCE__"));

    // Only exact paths are served. Different case, a changed extension, an empty path, a "..", a
    // missing leading slash and the stored stream's own name all return nothing.
    for (const auto* path : { "/Index.html", "/INDEX.HTML", "/index.htm", "", "/juce-frontend.JS", "/../index.html",
                              "/index_html.z", "index.html" })
        EXPECT_FALSE (corvo::getResource (path).has_value()) << path;
}

// Each chunk size must give the same three frames. A chunk of 1 splits even the length prefix. The
// whole-stream chunk completes every frame in one append.
TEST (Framing, FramesSurviveAnySplitAndOversizeBreaksTheStream)
{
    // The messages include an empty object and a two-byte UTF-8 character, so the length counts
    // bytes rather than characters.
    const juce::String messages[] = { "{\"type\":\"ready\",\"plug\":4194307}", "{}",
                                      juce::String::fromUTF8 ("{\"text\":\"\xc3\xa9\"}") };
    juce::MemoryBlock stream;
    for (const auto& m : messages)
        stream.append (corvo::web::framing::encodeFrame (m).getData(), corvo::web::framing::encodeFrame (m).getSize());

    for (size_t chunk : { (size_t) 1, (size_t) 3, (size_t) 7, stream.getSize() })
    {
        corvo::web::framing::FrameReader reader;
        juce::StringArray received;
        for (size_t offset = 0; offset < stream.getSize(); offset += chunk)
        {
            ASSERT_TRUE (reader.append (static_cast<const char*> (stream.getData()) + offset,
                                        juce::jmin (chunk, stream.getSize() - offset)));
            // One append can complete several frames or none, so complete frames are drained after
            // every append.
            while (auto frame = reader.nextFrame())
                received.add (*frame);
        }
        ASSERT_EQ (received.size(), 3) << chunk;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (received[i], messages[i]) << chunk;
    }

    corvo::web::framing::FrameReader reader;
    // This prefix announces a length the reader refuses.
    const unsigned char huge[] = { 0xff, 0xff, 0xff, 0x7f, '{' };
    // The refusal shows at once: append fails, no frame is ever produced, and the reader reports
    // itself broken.
    EXPECT_FALSE (reader.append (huge, sizeof (huge)));
    EXPECT_FALSE (reader.nextFrame().has_value());
    EXPECT_TRUE (reader.isBroken());
}

// Frames are written the way each side writes them: the editor uses encodeFrame, the helper writes
// the prefix by hand. One reader then takes the mixed stream in 5-byte chunks and must rebuild
// every kind, in order, with each member equal.
TEST (HelperProtocol, EveryMessageKindRoundTripsFromEitherSide)
{
    namespace protocol = corvo::web::helperprotocol;
    namespace field = protocol::field;

    // A value of the member's type as the senders write it: numbers for ids and window ids (one
    // beyond 32 bits), a flag, text with characters outside ASCII and JSON's own punctuation.
    const auto valueFor = [] (const char* member) -> juce::var
    {
        if (protocol::is (member, field::id))
            return 17;
        if (protocol::is (member, field::plug))
            return (juce::int64) 0x1'0040'0003;
        if (protocol::is (member, field::found))
            return true;
        // The member's own name goes into its value, so two fields swapped in transit would fail
        // the comparison.
        return juce::String::fromUTF8 ("\"") + member + juce::String::fromUTF8 (" \xc3\xa9\n}{");
    };

    // The editor frames with framing::encodeFrame; the helper writes the prefix itself.
    const auto helperFrame = [] (const juce::String& json)
    {
        unsigned char prefix[protocol::lengthBytes];
        // The prefix holds the UTF-8 byte count, not the character count.
        protocol::encodeLength ((std::uint32_t) json.getNumBytesAsUTF8(), prefix);
        juce::MemoryBlock frame (prefix, sizeof (prefix));
        frame.append (json.toRawUTF8(), json.getNumBytesAsUTF8());
        return frame;
    };

    juce::MemoryBlock stream;
    for (const auto& k : protocol::messageKinds)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty (field::type, k.type);
        // Member lists can contain null entries, which are skipped here and again when checking.
        for (const auto* member : k.members)
            if (member != nullptr)
                object->setProperty (member, valueFor (member));
        const auto json = juce::JSON::toString (juce::var (object), true);
        const auto frame =
            k.sender == protocol::Sender::editor ? corvo::web::framing::encodeFrame (json) : helperFrame (json);
        stream.append (frame.getData(), frame.getSize());
    }

    corvo::web::framing::FrameReader reader;
    std::vector<juce::var> received;
    for (size_t offset = 0; offset < stream.getSize(); offset += 5)
    {
        ASSERT_TRUE (reader.append (static_cast<const char*> (stream.getData()) + offset,
                                    juce::jmin ((size_t) 5, stream.getSize() - offset)));
        while (auto frame = reader.nextFrame())
            received.push_back (juce::JSON::parse (*frame));
    }

    // There is one parsed message per kind, in the order the kinds were written.
    ASSERT_EQ (received.size(), std::size (protocol::messageKinds));
    for (size_t i = 0; i < received.size(); ++i)
    {
        const auto& k = protocol::messageKinds[i];
        EXPECT_EQ (received[i].getProperty (field::type, {}).toString(), k.type) << i;
        for (const auto* member : k.members)
        {
            if (member == nullptr)
                continue;
            EXPECT_EQ (received[i].getProperty (member, {}), valueFor (member)) << k.type << " " << member;
        }
    }

    // The prefix is little-endian whatever the machine.
    unsigned char prefix[protocol::lengthBytes];
    // The low byte comes first: 0x04030201 gives the bytes 1, 2, 3, 4, and decodeLength turns them
    // back into the same value.
    protocol::encodeLength (0x04030201u, prefix);
    EXPECT_EQ (std::vector<int> (prefix, prefix + 4), (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ (protocol::decodeLength (prefix), 0x04030201u);
}

// Each instance adds its flags for its lifetime. An unset variable is unset again afterwards, and
// a set one gets back exactly its earlier text.
TEST (ScopedBrowserArguments, ExtendsTheVariableAndPutsItBack)
{
    constexpr auto name = corvo::ScopedBrowserArguments::variableName;
    ::unsetenv (name);
    {
        const corvo::ScopedBrowserArguments arguments;
        // With nothing set before, the value is exactly the two flags, with no leading space.
        EXPECT_STREQ (std::getenv (name), "--no-proxy-server --host-resolver-rules=\"MAP juce.backend 127.0.0.1\"");
    }
    EXPECT_EQ (std::getenv (name), nullptr);

    ::setenv (name, "--lang=de", 1);
    {
        const corvo::ScopedBrowserArguments arguments;
        // An existing value is kept first, followed by a space and then the added flags.
        EXPECT_TRUE (juce::String (std::getenv (name)).startsWith ("--lang=de --no-proxy-server "));
    }
    EXPECT_STREQ (std::getenv (name), "--lang=de");

    // Two instances at once: the second waits for the first, and both leave the value as it was.
    std::thread other (
        []
        {
            const corvo::ScopedBrowserArguments arguments;
            EXPECT_TRUE (juce::String (std::getenv (name)).startsWith ("--lang=de --no-proxy-server "));
        });
    {
        const corvo::ScopedBrowserArguments arguments;
        EXPECT_TRUE (juce::String (std::getenv (name)).startsWith ("--lang=de --no-proxy-server "));
    }
    other.join();
    EXPECT_STREQ (std::getenv (name), "--lang=de");
    ::unsetenv (name);
}

} // namespace
