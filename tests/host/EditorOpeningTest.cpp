// Where the editor's opening spends its time: the editor is opened and closed several times in a real
// host with SORREL_EDITOR_TIMING set, and the timestamps the plug-in, the view helper and the page
// report are checked to come in the order of cause and effect, then printed as each phase's median
// time since the host asked for the editor. The figures are a benchmark (BENCHMARKS.md), never a pass
// or fail: this test fails only when the measurement itself does not work, or when an opening never
// paints (each opening follows the last one's close at once, as a user reopening the window does).
//
// SORREL_EDITOR_OPENS sets the number of openings (3 by default).

#include "EditorSession.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <map>
#include <set>

namespace sorrel::hosttest
{
namespace
{
    constexpr int defaultOpenings = 3;
    constexpr int firstPaintTimeoutMs = 20000;
    constexpr int helperExitTimeoutMs = 10000;
    /** The host's request, in the same time line as the reported phases. */
    constexpr const char* requestPhase = "host asks for the editor";
    /** The page's phases come from its own clock, which WebKit coarsens (to about a millisecond)
        before the helper turns it into the monotonic clock; a page phase that follows a helper phase
        within that much may read as just before it. */
    constexpr double pageClockToleranceMs = 2.0;
    const std::vector<juce::String> pagePhases { "document started", "document parsed", "dom ready",
                                                 "page first frame" };

    /** Chains of phases that follow one another by cause: each phase in a chain is reached only after
        the one before it. Phases in different chains run concurrently (the page loads while the host
        embeds the helper's window), so only their order within a chain is fixed. */
    const std::vector<std::vector<const char*>> causalChains {
        // The helper's start, from the host's request to its window on the screen.
        { requestPhase, "editor requested", "helper spawning", "helper started", "gtk ready", "init received",
          "web context created", "view created", "plug offered", "plug mapped", "first paint" },
        // The page, from the navigation to its first frame on the screen.
        { "view created", "navigation started", "page requested", "page served", "page received", "document started",
          "dom ready", "page first frame", "first paint" },
        // The host's side of the embedding.
        { "plug offered", "plug embedded" },
    };

    /** Every phase in the order the report lists them. */
    const std::vector<const char*> reportOrder {
        requestPhase,    "editor requested", "helper spawning",     "editor constructed", "helper started",
        "gtk ready",     "init received",    "web context created", "view created",       "plug offered",
        "plug embedded", "plug mapped",      "navigation started",  "page requested",     "page served",
        "page received", "load committed",   "document started",    "document parsed",    "dom ready",
        "load finished", "page first frame", "first paint",
    };

    int openings()
    {
        const auto requested = std::getenv ("SORREL_EDITOR_OPENS");
        return requested != nullptr ? std::max (1, std::atoi (requested)) : defaultOpenings;
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        const auto n = values.size();
        return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    }

    class EditorOpening : public HostedEditorTest
    {
    protected:
        void SetUp() override
        {
            HostedEditorTest::SetUp();
            ::setenv ("SORREL_EDITOR_TIMING", "1", 1);
        }

        void TearDown() override
        {
            ::unsetenv ("SORREL_EDITOR_TIMING");
            HostedEditorTest::TearDown();
        }

        /** Opens the editor, waits for the helper to paint the page's first frame, closes the window
            and waits for the helper to leave; the phases of that opening, in ms since the request. */
        std::map<juce::String, double> openOnce()
        {
            ConsoleCapture capture;
            capture.begin();
            const auto requested = juce::Time::getMillisecondCounterHiRes();
            std::unique_ptr<EditorWindow> window;
            if (auto* editor = plugin->processor().createEditorIfNeeded())
                window = std::make_unique<EditorWindow> (std::unique_ptr<juce::AudioProcessorEditor> (editor),
                                                         juce::Point<int> { 40, 40 });
            // Some phases may come after the first paint (WebKit's "load finished" often does): the
            // opening is over once every phase has been reported.
            const auto painted = [&]
            {
                std::set<juce::String> seen;
                for (const auto& [phase, ms] : capture.timestamps())
                    seen.insert (phase);
                for (const auto* phase : reportOrder)
                    if (juce::String (phase) != requestPhase && seen.count (phase) == 0)
                        return false;
                return true;
            };
            const auto finished = runUntil (painted, firstPaintTimeoutMs, plugin.get());
            capture.end();
            juce::StringArray reported;
            for (const auto& [phase, ms] : capture.timestamps())
                reported.add (phase + " " + juce::String (ms - requested, 1));

            window = nullptr;
            EXPECT_TRUE (runUntil ([] { return helperProcesses().empty(); }, helperExitTimeoutMs, plugin.get()));
            if (! finished)
            {
                ADD_FAILURE() << "not every phase reported within " << firstPaintTimeoutMs << " ms; reported:\n"
                              << reported.joinIntoString ("\n");
                return {};
            }

            std::map<juce::String, double> phases { { requestPhase, 0.0 } };
            for (const auto& [phase, ms] : capture.timestamps())
            {
                EXPECT_EQ (phases.count (phase), 0u) << phase << " reported twice";
                phases.emplace (phase, ms - requested);
            }
            return phases;
        }
    };

    TEST_P (EditorOpening, ReportsItsPhasesInTheirOrder)
    {
        std::map<juce::String, std::vector<double>> collected;
        const auto count = openings();
        for (int i = 0; i < count; ++i)
        {
            const auto phases = openOnce();
            ASSERT_FALSE (phases.empty());

            for (const auto* phase : reportOrder)
                EXPECT_EQ (phases.count (phase), 1u) << "opening " << i << " did not report " << phase;
            for (const auto& chain : causalChains)
                for (size_t k = 1; k < chain.size(); ++k)
                    if (phases.count (chain[k - 1]) == 1 && phases.count (chain[k]) == 1)
                    {
                        const auto crossesClocks = std::count (pagePhases.begin(), pagePhases.end(), chain[k - 1]) !=
                                                   std::count (pagePhases.begin(), pagePhases.end(), chain[k]);
                        EXPECT_LE (phases.at (chain[k - 1]),
                                   phases.at (chain[k]) + (crossesClocks ? pageClockToleranceMs : 0.0))
                            << "opening " << i << ": " << chain[k - 1] << " after " << chain[k];
                    }

            for (const auto& [phase, ms] : phases)
                collected[phase].push_back (ms);
        }

        double loadAverage = 0.0;
        ::getloadavg (&loadAverage, 1);
        std::cout << "editor opening, " << formatName (GetParam()) << ", median of " << count
                  << " openings (load average " << std::fixed << std::setprecision (2) << loadAverage
                  << "), ms since the host asked for the editor:" << std::endl;
        // The listed phases in their order, then any others a build reports (while looking into a phase).
        std::vector<juce::String> printed (reportOrder.begin(), reportOrder.end());
        for (const auto& [phase, values] : collected)
            if (std::find (printed.begin(), printed.end(), phase) == printed.end())
                printed.push_back (phase);
        for (const auto& phase : printed)
            if (collected.count (phase) == 1)
            {
                const auto& values = collected.at (phase);
                std::cout << "  " << std::left << std::setw (22) << phase << std::right << std::setw (8)
                          << std::setprecision (1) << median (values) << "  ("
                          << *std::min_element (values.begin(), values.end()) << " to "
                          << *std::max_element (values.begin(), values.end()) << ")" << std::endl;
            }
    }

    INSTANTIATE_TEST_SUITE_P (Formats, EditorOpening, ::testing::Values (Format::vst3, Format::lv2), FormatName());

} // namespace
} // namespace sorrel::hosttest
