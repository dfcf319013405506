#include "editor/web/WebKitHelperView.h"

#include "editor/web/HelperProtocol.h"
#include "editor/web/OpeningTiming.h"
#include "editor/web/PagePlatform.h"

#include <algorithm>
#include <csignal>
#include <vector>

namespace corvo::web
{

namespace field = helperprotocol::field;
namespace kind = helperprotocol::kind;

std::unique_ptr<PageView> createDefaultPageView()
{
    return std::make_unique<WebKitHelperView>();
}

const char* page_platform::name()
{
    return "linux";
}

const char* page_platform::resourceProviderRoot()
{
    return "juce://juce.backend/";
}

const char* page_platform::postMessageFunction()
{
    // The helper registers a script message handler of this name (source/webview/WebViewHelper.cpp).
    return "(text) => window.webkit.messageHandlers.__JUCE__.postMessage(text)";
}

namespace
{
    /** Keeps embeddings that have gone off screen alive for a while before deleting them.

        The framework's XEmbedComponent answers a ConfigureNotify of its client (when the client may
        not resize it) by posting a message that calls back into the component through a raw
        pointer. One still queued when the component is deleted would run on freed memory, which
        closing the window just after the helper resized its view did. A retired embedding is off
        screen at once, lets go of the helper's window, and is deleted a second later, by when every
        such message has run. Whatever is left at shutdown goes while
        the X connection is still open. */
    class RetiredEmbeddings final : private juce::Timer, public juce::DeletedAtShutdown
    {
    public:
        ~RetiredEmbeddings() override
        {
            stopTimer();
            clearSingletonInstance();
        }

        void retire (std::unique_ptr<juce::XEmbedComponent> embedding)
        {
            if (auto* parent = embedding->getParentComponent())
                parent->removeChildComponent (embedding.get());
            embedding->setVisible (false);
            // Let go of the helper's window now. The framework hands each X event to the first
            // embedding that names the event's window; a new helper started within the second
            // (the window reopened) often gets the same window id on the X server, and the retired
            // embedding would take the events meant for the new one, which then never maps it.
            embedding->removeClient();
            retired.push_back ({ std::move (embedding), juce::Time::getMillisecondCounter() + keepMs });
            if (! isTimerRunning())
                startTimer (keepMs / 4);
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (RetiredEmbeddings)

    private:
        static constexpr juce::uint32 keepMs = 1000;

        struct Retired
        {
            std::unique_ptr<juce::XEmbedComponent> embedding;
            juce::uint32 dueMs;
        };

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounter();
            retired.erase (std::remove_if (retired.begin(), retired.end(),
                                           [now] (const Retired& r) { return (juce::int32) (now - r.dueMs) >= 0; }),
                           retired.end());
            if (retired.empty())
                stopTimer();
        }

        std::vector<Retired> retired;
    };

    JUCE_IMPLEMENT_SINGLETON (RetiredEmbeddings)

    void retire (std::unique_ptr<juce::XEmbedComponent>& embedding)
    {
        if (embedding != nullptr)
            RetiredEmbeddings::getInstance()->retire (std::move (embedding));
    }
} // namespace

WebKitHelperView::WebKitHelperView()
{
    setOpaque (true);
}

WebKitHelperView::~WebKitHelperView()
{
    stopTimer();
    // The embedded window goes off screen first, then the process that owns it.
    retire (embedded);
    connection = nullptr;
}

juce::File WebKitHelperView::findHelperExecutable()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (helperName);
}

int WebKitHelperView::getHelperProcessId() const noexcept
{
    return connection != nullptr && ! failed ? (int) connection->getProcessId() : 0;
}

void WebKitHelperView::start (Host& hostToUse, const StartInfo& info)
{
    host = &hostToUse;
    connection = std::make_unique<HelperConnection> (static_cast<HelperConnection::Listener&> (*this));

    juce::String error;
    if (! connection->start (findHelperExecutable(), error))
    {
        // Told after the constructor returns, so the browser is whole when it hears of it.
        juce::WeakReference<WebKitHelperView> weakThis (this);
        juce::MessageManager::callAsync (
            [weakThis, error]
            {
                if (auto* self = weakThis.get())
                    self->fail (error);
            });
        return;
    }

    send (kind::init, { { field::userScript, info.userScript },
                        { field::dataDir, info.userDataFolder.getFullPathName() },
                        { field::cacheDir, info.userDataFolder.getChildFile ("cache").getFullPathName() } });
    startTimer (startTimeoutMs);
}

void WebKitHelperView::send (const juce::String& type, std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    if (connection == nullptr || failed)
        return;
    auto* object = new juce::DynamicObject();
    object->setProperty (field::type, type);
    for (const auto& [name, value] : fields)
        object->setProperty (name, value);
    connection->send (juce::var (object));
}

void WebKitHelperView::goToURL (const juce::String& url)
{
    send (kind::navigate, { { field::url, url } });
}

void WebKitHelperView::evaluateJavascript (const juce::String& script)
{
    send (kind::evaluate, { { field::script, script } });
}

void WebKitHelperView::resized()
{
    if (embedded != nullptr)
        embedded->setBounds (getLocalBounds());
}

void WebKitHelperView::timerCallback()
{
    stopTimer();
    if (embedded == nullptr)
        fail ("the helper process did not show its window within " + juce::String (startTimeoutMs / 1000) + " seconds");
}

void WebKitHelperView::fail (const juce::String& reason)
{
    if (failed)
        return;
    failed = true;
    stopTimer();
    retire (embedded);
    if (connection != nullptr && connection->getProcessId() > 0)
        ::kill (connection->getProcessId(), SIGKILL);
    if (host != nullptr)
        host->handleViewFailed (reason);
}

void WebKitHelperView::helperGone (const juce::String& reason)
{
    fail (reason);
}

void WebKitHelperView::helperMessage (const juce::var& message)
{
    if (failed || host == nullptr)
        return;

    const auto type = message.getProperty (field::type, {}).toString();

    if (type == kind::ready)
    {
        stopTimer();
        const auto plugId = (juce::int64) message.getProperty (field::plug, 0);
        embedded = std::make_unique<juce::XEmbedComponent> ((unsigned long) plugId, true, false);
        addAndMakeVisible (*embedded);
        resized();
        openingtiming::mark ("plug embedded");
    }
    else if (type == kind::message)
    {
        host->handlePageMessage (message.getProperty (field::text, {}).toString());
    }
    // "loaded" (load finished) is not the page being ready: module scripts may still be loading. The
    // browser takes the page's first message as that sign instead.
    else if (type == kind::resource)
    {
        const auto id = message.getProperty (field::id, 0);
        juce::WeakReference<WebKitHelperView> weakThis (this);
        host->handleResourceRequest (
            message.getProperty (field::path, {}).toString(),
            [weakThis, id, path = message.getProperty (field::path, {}).toString()] (
                std::optional<std::vector<std::byte>> data, const juce::String& mimeType)
            {
                auto* self = weakThis.get();
                if (self == nullptr)
                    return;
                if (path == "/")
                    openingtiming::mark ("page served");
                if (data.has_value())
                    self->send (kind::resource,
                                { { field::id, id },
                                  { field::found, true },
                                  { field::mime, mimeType },
                                  { field::data, juce::Base64::toBase64 (data->data(), data->size()) } });
                else
                    self->send (kind::resource, { { field::id, id }, { field::found, false } });
            });
    }
    else if (type == kind::failed)
    {
        fail (message.getProperty (field::reason, "the helper gave up").toString());
    }
}

} // namespace corvo::web
