// The editor in real hosts: the built VST3 and LV2 loaded through the framework's hosting, the
// editor opened in a window on the X display (Xvfb in CI), the page's diagnostics read from its
// console output and its controls clicked where it says they are.

#include "EditorSession.h"

#include <csignal>
#include <limits>
#include <optional>

namespace sorrel::hosttest
{
namespace
{
    constexpr int pageLoadTimeoutMs = 20000;
    constexpr int eventTimeoutMs = 10000;

    /** Where the page last said a control's centre is, from the view's top-left corner, at a view
        width of `width` pixels; nullopt when it has not said so at that width since its line
        `fromLine`. */
    std::optional<juce::Point<int>> controlPosition (const ConsoleCapture& console, const juce::String& id, int width,
                                                     int fromLine = 0)
    {
        const auto lines = console.lines();
        for (int i = lines.size(); --i >= fromLine;)
        {
            const auto fields = juce::StringArray::fromTokens (lines[i], " ", {});
            if (fields.size() == 5 && fields[0] == "at" && fields[1] == id && fields[4].getIntValue() == width)
                return juce::Point<int> { fields[2].getIntValue(), fields[3].getIntValue() };
        }
        return std::nullopt;
    }

    juce::File artefactFolder()
    {
        auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-screenshots");
        folder.createDirectory();
        return folder;
    }

    struct OpenEditor
    {
        OpenEditor (HostedPlugin& plugin, ConsoleCapture& console, juce::Point<int> topLeft)
        {
            console.begin();
            const auto before = helperProcesses().size();
            auto* editor = plugin.processor().createEditorIfNeeded();
            if (editor != nullptr)
                window = std::make_unique<EditorWindow> (std::unique_ptr<juce::AudioProcessorEditor> (editor), topLeft);
            runUntil ([&] { return helperProcesses().size() > before; }, 5000);
            console.end();
        }

        ~OpenEditor() { window = nullptr; }

        std::unique_ptr<EditorWindow> window;
    };

    class EditorInHost : public HostedEditorTest
    {
    protected:
        ConsoleCapture console;
    };

    TEST_P (EditorInHost, PageLoadsBindsParametersAnswersAndReceivesEvents)
    {
        // Set before the editor opens (the page's checks start at its first frame): a dynamic band,
        // so the meters flow before the checks load the default preset, and a gain that preset
        // must undo. (Through the framework's LV2 hosting, a host change made right after the
        // preset's 527 changes can be overtaken by them on their way back to the plug-in.)
        plugin->setPlainValue ("b7_dynOn", 1.0f);
        plugin->setPlainValue ("b2_gain", -3.0f);
        plugin->pump (4);

        const auto opened = juce::Time::getMillisecondCounterHiRes();
        OpenEditor editor (*plugin, console, { 40, 40 });
        ASSERT_NE (editor.window, nullptr);

        ASSERT_TRUE (runUntil ([&] { return console.has ("first frame"); }, pageLoadTimeoutMs, plugin.get()))
            << console.lines().joinIntoString ("\n");
        const auto firstFrameMs = juce::Time::getMillisecondCounterHiRes() - opened;
        std::cout << "editor: first frame after " << juce::roundToInt (firstFrameMs) << " ms" << std::endl;
        EXPECT_TRUE (console.has ("loaded linux 250 77 200 "
                                  "returnFocusToHost,setPultecOpen,resizeTo,soloBand,presetDefault,getHostFs"));

        // The page's own checks run after its first frame: every native function, then a parameter
        // set through its state inside a gesture.
        ASSERT_TRUE (runUntil ([&] { return console.has ("checks finished"); }, eventTimeoutMs, plugin.get()))
            << console.lines().joinIntoString ("\n");
        const auto answers = console.lines().joinIntoString ("\n");
        for (const auto* expected :
             { "answer presetDefault() true", "answer getHostFs() 48000", "answer soloBand(5) \"ok\"",
               "answer soloBand() \"ok\"", "answer setPultecOpen(true) \"ok\"", "answer setPultecOpen(false) \"ok\"",
               "answer resizeTo(1200) \"ok\"" })
            EXPECT_TRUE (answers.contains (expected)) << expected << "\n" << answers;
        EXPECT_TRUE (answers.contains ("answer returnFocusToHost() \"ok\"") ||
                     answers.contains ("answer returnFocusToHost() \"failed\"") ||
                     answers.contains ("answer returnFocusToHost() \"skipped\""))
            << answers;

        // presetDefault put b2_gain back to 0 dB; the page then set b1_gain through its state.
        EXPECT_NEAR (plugin->getPlainValue ("b2_gain"), 0.0f, 0.01f);
        const auto lines = console.lines();
        const auto setLine = lines[lines.indexOf ("checks finished") - 1];
        const auto pageValue = setLine.fromLastOccurrenceOf ("scaled ", false, false).getFloatValue();
        EXPECT_TRUE (runUntil ([&] { return std::abs (plugin->getPlainValue ("b1_gain") - pageValue) < 0.05f; },
                               eventTimeoutMs, plugin.get()))
            << "host sees " << plugin->getPlainValue ("b1_gain") << ", page set " << pageValue;

        // resizeTo(1200) at the closed ratio: 1200 x 715, within the limits.
        EXPECT_TRUE (runUntil ([&] { return editor.window->getWidth() == 1200; }, eventTimeoutMs, plugin.get()))
            << editor.window->getWidth() << " x " << editor.window->getHeight();
        EXPECT_EQ (editor.window->getHeight(), 715);

        // Events while audio runs: the spectra, the rate, and the meters of the dynamic band.
        EXPECT_TRUE (runUntil ([&] { return console.has ("event analyzer ") && console.has ("event bandDyn "); },
                               eventTimeoutMs, plugin.get()))
            << console.lines().joinIntoString ("\n");
        const auto events = console.lines().joinIntoString ("\n");
        EXPECT_TRUE (events.contains ("event analyzerPre array 240 ")) << events;
        EXPECT_TRUE (events.contains ("event analyzer array 240 ")) << events;
        EXPECT_TRUE (events.contains ("event hostFs number 48000")) << events;
        EXPECT_TRUE (events.contains ("event bandDyn array 48 ")) << events;
        // The 1 kHz full-scale sine peaks near 0 dB in both spectra.
        EXPECT_TRUE (runUntil ([&] { return console.has ("loud analyzerPre") && console.has ("loud analyzer "); },
                               eventTimeoutMs, plugin.get()))
            << console.lines().joinIntoString ("\n");

        // Host automation reaches the page's parameter state.
        plugin->setPlainValue ("b2_gain", 6.0f);
        EXPECT_TRUE (runUntil ([&] { return console.has ("value b2_gain 6"); }, eventTimeoutMs, plugin.get()))
            << console.lines().joinIntoString ("\n");

        // A screenshot of the window: the page is drawn, not a blank rectangle.
        const auto folder = artefactFolder();
        const auto name = juce::String (formatName (GetParam()));
        const auto dump = folder.getChildFile (name + ".xwd");
        ASSERT_TRUE (dumpScreen (dump));
        const auto bounds = editor.window->getScreenBounds();
        const auto colours = countColours (dump, bounds, folder.getChildFile (name + ".png"));
        EXPECT_GT (colours.distinct, 64) << "the editor window looks blank: " << dump.getFullPathName();
        EXPECT_LT (colours.commonestShare, 0.9) << dump.getFullPathName();

        // A click on the page's SORREL button, as a user makes it, switches the processor's phase mode.
        std::optional<juce::Point<int>> button;
        ASSERT_TRUE (runUntil ([&] { return (button = controlPosition (console, "phase-sorrel", 1200)).has_value(); },
                               eventTimeoutMs, plugin.get()))
            << console.lines().joinIntoString ("\n");
        for (int attempt = 0; attempt < 3 && ! console.has ("value phaseMode 3"); ++attempt)
        {
            clickAt (bounds.getTopLeft() + *button);
            runUntil ([&] { return console.has ("value phaseMode 3"); }, 3000, plugin.get());
        }
        EXPECT_TRUE (
            runUntil ([&] { return plugin->getPlainValue ("phaseMode") == 3.0f; }, eventTimeoutMs, plugin.get()))
            << "phaseMode is " << plugin->getPlainValue ("phaseMode");
    }

    TEST_P (EditorInHost, AKilledHelperLeavesTheHostRunningAndReopeningWorks)
    {
        {
            OpenEditor editor (*plugin, console, { 60, 60 });
            ASSERT_TRUE (runUntil ([&] { return console.has ("first frame"); }, pageLoadTimeoutMs, plugin.get()));
            const auto helpers = helperProcesses();
            ASSERT_EQ (helpers.size(), 1u);

            ::kill (helpers[0], SIGKILL);
            EXPECT_TRUE (runUntil ([&] { return helperProcesses().empty(); }, eventTimeoutMs, plugin.get()));

            // Audio runs on, and the window shows the plain message instead of the page.
            for (int i = 0; i < 50; ++i)
                ASSERT_TRUE (processSineBlock (*plugin));
            // The message is painted once the window's next repaint comes round, which on a busy
            // machine can take a while: the screen is read again until it shows, for up to 10 s.
            const auto folder = artefactFolder();
            const auto name = juce::String (formatName (GetParam())) + "-helper-killed";
            RegionColours colours;
            for (int attempt = 0; attempt < 20 && colours.distinct <= 2; ++attempt)
            {
                runUntil ([] { return false; }, 500, plugin.get());
                ASSERT_TRUE (dumpScreen (folder.getChildFile (name + ".xwd")));
                colours = countColours (folder.getChildFile (name + ".xwd"), editor.window->getScreenBounds(),
                                        folder.getChildFile (name + ".png"));
            }
            // One line of text on a plain background: the background covers almost everything.
            EXPECT_GT (colours.distinct, 2);
            EXPECT_GT (colours.commonestShare, 0.95);
        }

        // Closing and reopening starts a fresh helper and the page loads again.
        OpenEditor reopened (*plugin, console, { 60, 60 });
        EXPECT_EQ (helperProcesses().size(), 1u);
        EXPECT_TRUE (runUntil ([&] { return console.count ("first frame") == 2; }, pageLoadTimeoutMs, plugin.get()))
            << console.lines().joinIntoString ("\n");
    }

    TEST_P (EditorInHost, TheWindowShowsThePageAsChromiumDrawsIt)
    {
        // The page logs only (no checks that would change parameters), no audio runs, nothing is
        // hovered: the plug-in's defaults as the page draws them in WebKitGTK, against Chromium's
        // picture of the same state (tests/web/chromium/screenshots.test.mjs makes the reference).
        ::setenv ("SORREL_EDITOR_DIAGNOSTICS", "log", 1);
        movePointerAway();
        OpenEditor editor (*plugin, console, { 40, 40 });
        ::setenv ("SORREL_EDITOR_DIAGNOSTICS", "1", 1);
        ASSERT_NE (editor.window, nullptr);
        ASSERT_TRUE (runUntil ([&] { return console.has ("first frame"); }, pageLoadTimeoutMs))
            << console.lines().joinIntoString ("\n");
        // The colour transitions and the automatic range settle, as the reference waits for them.
        runUntil ([] { return false; }, 2500);

        const auto bounds = editor.window->getScreenBounds();
        ASSERT_EQ (bounds.getWidth(), 1040);
        ASSERT_EQ (bounds.getHeight(), 620);
        const auto folder = artefactFolder();
        const auto name = juce::String (formatName (GetParam())) + "-defaults";
        const auto dump = folder.getChildFile (name + ".xwd");
        ASSERT_TRUE (dumpScreen (dump));
        const juce::File reference (SORREL_WEB_REFERENCES "/page-plugin-defaults-1040x620.png");
        const auto share = differingShare (dump, bounds, reference, folder.getChildFile (name + ".png"));
        std::cout << "editor: " << juce::String (share * 100.0, 2) << " % of the window's pixels differ from Chromium's"
                  << std::endl;
        // The same tolerance as the page's own WebKitGTK screenshot tests: text and curves are
        // antialiased a little differently by the two engines.
        EXPECT_GE (share, 0.0);
        EXPECT_LE (share, 0.02) << folder.getChildFile (name + ".png").getFullPathName();
    }

    /** The mean RMS level in dB of `blocks` blocks of the 1 kHz sine through the plug-in, with the
        message loop running between them. */
    double sineLevelDb (HostedPlugin& plugin, int blocks)
    {
        double sum = 0.0;
        for (int i = 0; i < blocks; ++i)
        {
            const auto rms = processSineBlock (plugin);
            if (! rms.has_value())
                return std::numeric_limits<double>::quiet_NaN();
            sum += *rms;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
        return juce::Decibels::gainToDecibels (sum / blocks, -200.0);
    }

    TEST_P (EditorInHost, ANodeDraggedAndASoloHeldInTheWindowReachTheProcessor)
    {
        // One bell at 4 kHz, Q 1, 0 dB; the page only logs (its checks would load the default preset).
        plugin->setPlainValue ("b1_on", 1.0f);
        plugin->setPlainValue ("b1_type", 0.0f);
        plugin->setPlainValue ("b1_freq", 4000.0f);
        plugin->setPlainValue ("b1_gain", 0.0f);
        plugin->setPlainValue ("b1_q", 1.0f);
        plugin->pump (4);
        ::setenv ("SORREL_EDITOR_DIAGNOSTICS", "log", 1);
        movePointerAway();
        OpenEditor editor (*plugin, console, { 40, 40 });
        ::setenv ("SORREL_EDITOR_DIAGNOSTICS", "1", 1);
        ASSERT_NE (editor.window, nullptr);
        ASSERT_TRUE (runUntil ([&] { return console.has ("first frame"); }, pageLoadTimeoutMs, plugin.get()))
            << console.lines().joinIntoString ("\n");
        // The node glides to its place on the first frames; it is taken where it comes to rest.
        runUntil ([] { return false; }, 1500, plugin.get());
        const auto width = editor.window->getWidth();
        const auto node = controlPosition (console, "node-0", width);
        ASSERT_TRUE (node.has_value()) << console.lines().joinIntoString ("\n");
        const auto displayLine = console.lines().joinIntoString ("\n").fromLastOccurrenceOf ("display ", false, false);
        const auto displayWidth = displayLine.upToFirstOccurrenceOf (" ", false, false).getDoubleValue();
        ASSERT_GT (displayWidth, 500.0) << displayLine;

        // Pressed on the node, dragged 100 px right and 40 px up in ten moves, released. Now and then
        // the helper's window loses the focus to the host's window while that one is still settling
        // on a loaded machine (the page logs "window blur"), which ends a drag as it should: the drag
        // is then made again from the node's unchanged place.
        const auto origin = editor.window->getScreenBounds().getTopLeft();
        const auto start = origin + *node;
        const juce::Point<int> offset { 100, -40 };
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto movesBefore = console.count ("value b1_freq ");
            pressAt (start);
            runUntil ([] { return false; }, 100, plugin.get());
            for (int step = 1; step <= 10; ++step)
            {
                moveTo (start + offset * step / 10);
                runUntil ([] { return false; }, 30, plugin.get());
            }
            release();
            if (runUntil ([&] { return console.count ("value b1_freq ") > movesBefore; }, 3000, plugin.get()))
                break;
            std::cout << "editor: drag " << attempt + 1 << " did not move the band; again" << std::endl;
        }

        // Three decades over the display's width: 100 px is a ratio of 1000^(100 / W).
        const auto expectedHz = 4000.0 * std::pow (1000.0, offset.x / displayWidth);
        EXPECT_TRUE (runUntil ([&] { return std::abs (plugin->getPlainValue ("b1_freq") / expectedHz - 1.0) < 0.01; },
                               eventTimeoutMs, plugin.get()))
            << "b1_freq is " << plugin->getPlainValue ("b1_freq") << " Hz, the drag makes " << expectedHz << " Hz\n"
            << console.lines().joinIntoString ("\n");
        // Up raises the gain; the processor comes to hold what the page last set.
        const auto pageGain = [&] {
            return console.lines()
                .joinIntoString ("\n")
                .fromLastOccurrenceOf ("value b1_gain ", false, false)
                .getFloatValue();
        };
        EXPECT_TRUE (runUntil ([&] { return std::abs (plugin->getPlainValue ("b1_gain") - pageGain()) < 0.05f; },
                               eventTimeoutMs, plugin.get()))
            << "b1_gain is " << plugin->getPlainValue ("b1_gain") << " dB, the page set " << pageGain();
        EXPECT_GT (plugin->getPlainValue ("b1_gain"), 0.5f);

        // The pointer rests by the node, so its toolbar shows there. Holding the solo button
        // auditions the band, a region around ~7.8 kHz far above the 1 kHz sine; releasing it
        // brings the whole signal back.
        const auto linesBeforeRest = console.lines().size();
        moveTo (origin + controlPosition (console, "node-0", width).value_or (*node) + juce::Point<int> { 10, 0 });
        std::optional<juce::Point<int>> solo;
        ASSERT_TRUE (
            runUntil ([&] { return (solo = controlPosition (console, "tb-solo", width, linesBeforeRest)).has_value(); },
                      eventTimeoutMs, plugin.get()))
            << console.lines().joinIntoString ("\n");
        // The toolbar slides to its place; it is pressed where it comes to rest.
        runUntil ([] { return false; }, 500, plugin.get());
        solo = controlPosition (console, "tb-solo", width, linesBeforeRest);
        const auto before = sineLevelDb (*plugin, 20);
        // The audition fades in over 15 ms once the press has gone through the page and the editor;
        // the level is read once it has begun (or after 5 s, when the press was lost).
        const auto auditioning = [&] { return sineLevelDb (*plugin, 2) < before - 20.0; };
        // A synthetic press can now and then be lost on its way through the X server and the
        // helper's toolkit (as the SORREL click above allows for), and the helper's window can lose
        // the focus to the host's settling window just as it is pressed (the page logs "window
        // blur" and lets the solo go, as it must): either way the hold is made again.
        // A focus loss that lands while the held level is read, after the audition began, counts too:
        // the level is read again with a new hold.
        double held = 0.0;
        const auto windowHasFocus = [&]
        {
            const auto log = console.lines().joinIntoString ("\n");
            return log.lastIndexOf ("window focus") > log.lastIndexOf ("window blur");
        };
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            // A press while the host's window still holds the focus is answered by a blur: it is
            // made once the helper's window has the focus back (or after a second, when the press
            // must bring it).
            runUntil (windowHasFocus, 1000, plugin.get());
            const auto pressesBefore = console.count ("pointerdown ");
            const auto blursBefore = console.count ("window blur");
            const auto focusKept = [&] { return console.count ("window blur") == blursBefore; };
            pressAt (origin + *solo);
            const auto pressed =
                runUntil ([&] { return console.count ("pointerdown ") > pressesBefore; }, 3000, plugin.get());
            if (pressed && runUntil ([&] { return auditioning() || ! focusKept(); }, 5000) && focusKept() &&
                auditioning())
            {
                held = sineLevelDb (*plugin, 20);
                // The page's log of a blur trails it by a few of the editor's ticks.
                runUntil ([] { return false; }, 300, plugin.get());
                if (focusKept())
                    break;
            }
            release();
            std::cout << "editor: solo hold " << attempt + 1 << " was lost; again" << std::endl;
            runUntil ([&] { return ! auditioning(); }, 2000, plugin.get());
        }
        release();
        runUntil ([&] { return ! auditioning(); }, 5000);
        const auto after = sineLevelDb (*plugin, 20);
        std::cout << "editor: sine level " << before << " dB, " << held << " dB while solo is held, " << after
                  << " dB after" << std::endl;
        EXPECT_LT (held, before - 20.0) << console.lines().joinIntoString ("\n");
        EXPECT_NEAR (after, before, 0.5);
    }

    TEST_P (EditorInHost, TwoInstancesEachHaveTheirOwnView)
    {
        juce::String error;
        auto second = HostedPlugin::load (GetParam(), error);
        ASSERT_NE (second, nullptr) << error;
        second->prepare (48000.0, 512);

        OpenEditor first (*plugin, console, { 20, 20 });
        OpenEditor other (*second, console, { 520, 300 });
        EXPECT_EQ (helperProcesses().size(), 2u);
        EXPECT_TRUE (runUntil ([&] { return console.count ("first frame") == 2; }, pageLoadTimeoutMs, plugin.get()))
            << console.lines().joinIntoString ("\n");
        // The environment variable the views were made under is back to its previous state.
        EXPECT_TRUE (juce::SystemStats::getEnvironmentVariable ("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", {}).isEmpty());
    }

    INSTANTIATE_TEST_SUITE_P (Formats, EditorInHost, ::testing::Values (Format::vst3, Format::lv2), FormatName());

} // namespace
} // namespace sorrel::hosttest
