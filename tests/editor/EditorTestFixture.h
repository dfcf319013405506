#pragma once

// An editor on a processor, with a recording stand-in for the browser view: what the editor sends
// to the page is kept as decoded events, and the page's side is played by feeding messages to the
// browser as the front-end library would post them.

#include "editor/PluginEditor.h"

#include <gtest/gtest.h>

namespace juce
{
// The framework's own one-message dispatch (juce_events, Linux); the tests' builds do not enable
// modal loops, so they pump posted messages with this.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace corvo::testing
{

/** One event the editor sent to the page. */
struct SentEvent
{
    juce::String eventId;
    juce::var payload;
};

class RecordingView : public web::PageView
{
public:
    void start (Host& h, const StartInfo& info) override
    {
        host = &h;
        userScript = info.userScript;
    }
    void goToURL (const juce::String& url) override { urls.add (url); }
    void evaluateJavascript (const juce::String& script) override
    {
        // Scripts are "window.__JUCE__.backend.emitByBackend(<id>, <payload as JSON text>);".
        const auto open = script.indexOfChar ('(');
        const auto arguments =
            juce::JSON::parse ("[" + script.substring (open + 1, script.lastIndexOfChar (')')) + "]");
        events.push_back ({ arguments[0].toString(), juce::JSON::fromString (arguments[1].toString()) });
    }
    bool isPageVisible() const override { return visibleForTest; }

    std::vector<SentEvent> take (const juce::String& eventId)
    {
        std::vector<SentEvent> matching, rest;
        for (auto& e : events)
            (e.eventId == eventId ? matching : rest).push_back (std::move (e));
        events = std::move (rest);
        return matching;
    }

    Host* host = nullptr;
    juce::String userScript;
    juce::StringArray urls;
    std::vector<SentEvent> events;
    bool visibleForTest = true;
};

/** Runs posted messages until none is left. */
inline void pumpMessages()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

struct EditorFixture : public ::testing::Test
{
    EditorFixture()
    {
        editor = std::make_unique<CorvoEQAudioProcessorEditor> (processor,
                                                                [this]
                                                                {
                                                                    auto v = std::make_unique<RecordingView>();
                                                                    view = v.get();
                                                                    return v;
                                                                });
        browser().handlePageLoaded();
        pumpMessages();
        view->events.clear();
    }

    web::WebBrowserComponent& browser() { return *editor->getBrowser(); }

    /** The page posts {eventId, payload}. */
    void pagePosts (const juce::String& eventId, const juce::var& payload)
    {
        auto* message = new juce::DynamicObject();
        message->setProperty ("eventId", eventId);
        message->setProperty ("payload", payload);
        browser().handlePageMessage (juce::JSON::toString (juce::var (message)));
    }

    /** The page calls a native function; returns the answer once posted work has run. */
    juce::var call (const juce::String& name, juce::Array<juce::var> params = {})
    {
        auto* invoke = new juce::DynamicObject();
        invoke->setProperty ("name", name);
        invoke->setProperty ("params", params);
        invoke->setProperty ("resultId", ++lastResultId);
        pagePosts ("__juce__invoke", juce::var (invoke));
        pumpMessages();
        for (auto& e : view->take ("__juce__complete"))
            if ((int) e.payload["promiseId"] == lastResultId)
                return e.payload["result"];
        ADD_FAILURE() << "no answer from " << name;
        return {};
    }

    CorvoEQAudioProcessor processor;
    RecordingView* view = nullptr;
    std::unique_ptr<CorvoEQAudioProcessorEditor> editor;
    int lastResultId = 0;
};

} // namespace corvo::testing
