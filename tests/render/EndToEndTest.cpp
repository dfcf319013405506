// Runs the built sorrel-render executable as a user or script would, in a temporary directory.

#include "GeneratedSignal.h"
#include "Refusals.h"
#include "TestFiles.h"
#include "ToolProcess.h"

#include "dsp/SimdPath.h"
#include "parameters/ParameterCatalogue.h"
#include "plugin/LatencyModel.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvo::render
{
namespace
{
    // Rate of the fixture input and the expected rate of every rendered file.
    constexpr double rate = 48000.0;
    // At 48000 Hz this gives the fixture 24000 samples per channel.
    constexpr double inputSeconds = 0.5;

    /** A working directory holding in.wav (stereo float noise), a copy of its bytes to prove it is
        never touched, and existing.wav. */
    class EndToEnd : public testing::Test
    {
    protected:
        void SetUp() override
        {
            // Default generator settings at this rate and length, two channels; the
            // DefaultSettings test expects a plain gen:noise of 0.5 s to reproduce exactly these
            // samples.
            GeneratedSignal noise ({}, { rate, inputSeconds, 2 });
            // Sized to the generator's own length so that read fills the whole buffer.
            input.setSize (2, (int) noise.getLengthInSamples());
            noise.read (input, 0, input.getNumSamples());
            // Written as 32-bit so the file holds the buffer's float samples and the tests can
            // compare against input exactly.
            test::writeWavFile (dir / "in.wav", input, rate, 32);
            (dir / "in.wav").loadFileAsData (inputBytes);
            (dir / "existing.wav").replaceWithText ("keep me");
        }

        // The tool runs with the temporary directory as its working directory, so the relative
        // names in each case resolve there.
        test::ToolResult run (const juce::StringArray& arguments) { return test::runTool (arguments, dir.getFile()); }

        // Reads a file's bytes; a missing file gives an empty block.
        juce::MemoryBlock bytesOf (const juce::String& name) const
        {
            juce::MemoryBlock data;
            (dir / name).loadFileAsData (data);
            return data;
        }

        test::TempDirectory dir;
        juce::AudioBuffer<float> input;
        juce::MemoryBlock inputBytes;
    };

    TEST_F (EndToEnd, EachClassOfFailureHasItsExitCodeAMessageAndLeavesNothingBehind)
    {
        // Setup for cases that need nothing beyond the fixture files.
        const auto none = [] (const test::TempDirectory&) {};
        // Each case gives a name, an extra setup, the arguments, the exit status and a phrase
        // stderr must contain; the table shows usage errors as 2, unknown parameters 3, bad values
        // 4, malformed state 5, input problems 6 and output problems 7.
        const test::FailureCase cases[] = {
            { "usage", none, { "in.wav" }, 2, "missing OUTPUT" },
            { "unknown option", none, { "in.wav", "out.wav", "--blocks", "64" }, 2, "did you mean '--block'?" },
            { "malformed generator", none, { "gen:sine:99999", "out.wav" }, 2, "below Nyquist" },
            { "unknown parameter",
              none,
              { "in.wav", "out.wav", "--set", "b1_gian=3" },
              3,
              "unknown parameter 'b1_gian'; did you mean 'b1_gain'?" },
            { "value out of range", none, { "in.wav", "out.wav", "--set", "b1_gain=19" }, 4, "-18 to 18 dB" },
            { "unknown choice", none, { "in.wav", "out.wav", "--set", "phaseMode=Linear" }, 4, "2 \"Linear Phase\"" },
            { "malformed state",
              [] (const test::TempDirectory& d) { (d / "bad.xml").replaceWithText ("<PRESET/>"); },
              { "in.wav", "out.wav", "--state", "bad.xml" },
              5,
              "not <PARAMETERS>" },
            { "missing state", none, { "in.wav", "out.wav", "--state", "none.xml" }, 6, "does not exist" },
            { "missing input", none, { "missing.wav", "out.wav" }, 6, "input 'missing.wav' does not exist" },
            { "not audio",
              [] (const test::TempDirectory& d) { (d / "text.wav").replaceWithText ("hello"); },
              { "text.wav", "out.wav" },
              6,
              "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
            { "three channels",
              [] (const test::TempDirectory& d)
              { test::writeWavFile (d / "three.wav", juce::AudioBuffer<float> (3, 100), rate, 24); },
              { "three.wav", "out.wav" },
              6,
              "has 3 channels" },
            { "output exists", none, { "in.wav", "existing.wav" }, 7, "already exists; add --force" },
            { "output is input", none, { "in.wav", "in.wav", "--force" }, 7, "same file as the input" },
            { "output links to input",
              [] (const test::TempDirectory& d) { (d / "in.wav").createSymbolicLink (d / "link.wav", true); },
              { "in.wav", "link.wav", "--force" },
              7,
              "same file as the input" },
            { "settings over existing file",
              none,
              { "in.wav", "out.wav", "--save-state", "existing.wav" },
              7,
              "already exists" },
            { "unsupported output format", none, { "in.wav", "out.mp3" }, 7, "unsupported extension '.mp3'" },
            { "output directory missing", none, { "in.wav", "nowhere/out.wav" }, 7, "does not exist" },
        };

        // All cases share one directory, so files made by one case's setup are still there for the
        // next.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            c.setUp (dir);
            // Taken after this case's setup, so files the setup made count as already present.
            const auto entriesBefore = dir.listEntries();

            const auto result = run (c.arguments);

            // Besides the status, each case must leave stdout empty, add or remove no entry, and
            // leave in.wav and existing.wav byte for byte unchanged.
            EXPECT_EQ (result.exitCode, c.exitCode);
            EXPECT_TRUE (result.err.contains (c.messagePart)) << result.err;
            EXPECT_TRUE (result.out.isEmpty()) << result.out;
            EXPECT_EQ (dir.listEntries(), entriesBefore); // no output, no temporary file
            EXPECT_EQ (bytesOf ("in.wav"), inputBytes);
            EXPECT_EQ ((dir / "existing.wav").loadFileAsString(), "keep me");
        }
    }

    TEST_F (EndToEnd, ForceReplacesAnExistingOutput)
    {
        // --float makes the written file hold the rendered floats exactly, so the comparison below
        // can demand zero difference.
        const auto result = run ({ "in.wav", "existing.wav", "--force", "--float" });

        ASSERT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (test::maxAbsDifference (test::readAudioFile (dir / "existing.wav").samples, input), 0.0f);
    }

    TEST_F (EndToEnd, DefaultSettingsReturnTheInputBitForBit)
    {
        struct EncodingCase
        {
            const char* flag;
            unsigned int bits;
            float generatorTolerance; ///< how far the written input may be from the ideal signal
        };

        // Float output must match the ideal signal exactly; 24-bit may be off by one quantisation
        // step, 1/2^23 of full scale.
        const EncodingCase cases[] = { { "--float", 32, 0.0f }, { nullptr, 24, 1.0f / (1 << 23) } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.bits);
            // Same generator and length as SetUp, at the tool's default rate and channel count, so
            // the file should equal input.
            juce::StringArray generate { "gen:noise", "generated.wav", "--force", "--seconds", "0.5", "--json" };
            juce::StringArray render { "generated.wav", "rendered.wav", "--force", "--json", "--block", "100" };

            if (c.flag != nullptr)
            {
                generate.add (c.flag);
                render.add (c.flag);
            }

            // The generator file is re-created on each pass, so the 24-bit pass does not read the
            // float one.
            const auto first = run (generate);
            ASSERT_EQ (first.exitCode, 0) << first.err;
            const auto generated = test::readAudioFile (dir / "generated.wav");
            EXPECT_EQ (generated.bitsPerSample, c.bits);
            EXPECT_LE (test::maxAbsDifference (generated.samples, input), c.generatorTolerance);

            const auto second = run (render);
            ASSERT_EQ (second.exitCode, 0) << second.err;
            const auto rendered = test::readAudioFile (dir / "rendered.wav");
            EXPECT_EQ (rendered.sampleRate, rate);
            // With default settings every sample must come out identical to what went in, in
            // either encoding.
            EXPECT_EQ (test::maxAbsDifference (rendered.samples, generated.samples), 0.0f);

            const auto summary = juce::JSON::parse (second.out);
            // The summary's own claim of an unchanged render must agree with the samples.
            EXPECT_TRUE ((bool) summary["identicalToInput"]) << second.out;
            EXPECT_EQ ((int) summary["lengthSamples"], generated.samples.getNumSamples());
            // No FIR mode is active by default, so no FFT engine is used.
            EXPECT_EQ (summary["fftEngine"].toString(), "none (no FIR mode active)");
            EXPECT_EQ (summary["vectorPath"].toString(), simdPathName (activeSimdPath()));
        }
    }

    TEST_F (EndToEnd, LatencyCompensationKeepsTheInputLength)
    {
        // Expected latency for linear phase at this rate's multiplier, taken from the plugin's
        // latency model.
        const auto expectedLatency = phaseModeLatency ((int) PhaseMode::linearPhase, rateMultiplierFor (rate));

        // First pass asks for compensation; the second passes --force twice and no compensation,
        // and the summary must say which happened.
        for (const auto* compensation : { "--compensate-latency", "--force" })
        {
            SCOPED_TRACE (compensation);
            const auto result =
                run ({ "in.wav", "out.flac", "--set", "phaseMode=Linear Phase", compensation, "--force", "--json" });
            ASSERT_EQ (result.exitCode, 0) << result.err;

            const auto summary = juce::JSON::parse (result.out);
            EXPECT_EQ ((int) summary["latencySamples"], expectedLatency);
            EXPECT_EQ ((bool) summary["latencyCompensated"], juce::String (compensation) == "--compensate-latency");
            // In both passes the output keeps exactly the input's length.
            EXPECT_EQ (test::readAudioFile (dir / "out.flac").samples.getNumSamples(), input.getNumSamples());
            // Linear phase needs the FFT engine, which the summary names.
            EXPECT_TRUE (summary["fftEngine"].toString().startsWith ("FFTW 3.")) << result.out;
        }
    }

    TEST_F (EndToEnd, SavedSettingsRoundTripThroughXmlAndBinaryBlocks)
    {
        // Values may be given as text ("on", "High Shelf"); the summary reports them as numbers,
        // -6.5 for the gain and 2 for the type.
        const auto first = run ({ "in.wav", "out.wav", "--set", "b4_on=on", "--set", "b4_gain=-6.5", "--set",
                                  "b4_type=High Shelf", "--save-state", "settings.xml", "--json" });
        ASSERT_EQ (first.exitCode, 0) << first.err;

        const auto settings = juce::JSON::parse (first.out)["settings"];
        EXPECT_EQ ((double) settings["b4_gain"], -6.5);
        EXPECT_EQ ((double) settings["b4_type"], 2.0);

        const auto xml = juce::parseXML (dir / "settings.xml");
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PARAMETERS");
        // The saved XML holds one child element per parameter.
        EXPECT_EQ (xml->getNumChildElements(), numParameters);

        // State file in, state file out, no audio: this converts the XML to the binary form.
        const auto toBinary = run ({ "--state", "settings.xml", "--save-state", "settings.bin" });
        ASSERT_EQ (toBinary.exitCode, 0) << toBinary.err;
        // Checks the binary file's leading bytes.
        EXPECT_TRUE (bytesOf ("settings.bin").toString().startsWith ("VC2!"));

        const auto backToXml = run ({ "--state", "settings.bin", "--save-state", "again.xml" });
        ASSERT_EQ (backToXml.exitCode, 0) << backToXml.err;
        // XML to binary and back must reproduce the first XML text exactly.
        EXPECT_EQ ((dir / "again.xml").loadFileAsString(), (dir / "settings.xml").loadFileAsString());

        const auto rendered = run ({ "in.wav", "out2.wav", "--state", "settings.bin", "--json" });
        ASSERT_EQ (rendered.exitCode, 0) << rendered.err;
        // Rendering from the binary state must report the same settings as the original --set run.
        EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (rendered.out)["settings"]),
                   juce::JSON::toString (settings));
    }

    TEST_F (EndToEnd, ListsTheWholeCatalogueAsJson)
    {
        const auto result = run ({ "--list-params", "--json" });
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto list = juce::JSON::parse (result.out);
        ASSERT_TRUE (list.isArray());
        ASSERT_EQ (list.size(), numParameters);

        const auto& catalogue = parameterCatalogue();
        // The listing follows the catalogue order, which is what makes findParameterIndex usable
        // as an index into it below.
        for (int i = 0; i < list.size(); ++i)
            EXPECT_EQ (list[i]["id"].toString(), catalogue[(size_t) i].id) << i;

        const auto bandFrequency = list[findParameterIndex ("b1_freq")];
        EXPECT_EQ (bandFrequency["kind"].toString(), "float");
        EXPECT_EQ ((double) bandFrequency["min"], 20.0);
        EXPECT_EQ ((double) bandFrequency["max"], 20000.0);
        EXPECT_EQ ((double) bandFrequency["centre"], 800.0);
        EXPECT_EQ ((double) bandFrequency["default"], 25.0);
        EXPECT_EQ (bandFrequency["unit"].toString(), "Hz");

        const auto phaseMode = list[findParameterIndex ("phaseMode")];
        EXPECT_EQ (phaseMode["kind"].toString(), "choice");
        EXPECT_EQ (phaseMode["choices"][2].toString(), "Linear Phase");
    }

    TEST_F (EndToEnd, SoloPlaysOnlyTheBandsRegionForTheWholeRender)
    {
        // Band 3 as a bell at 1 kHz, one octave wide, switched off: soloed, a 1 kHz tone passes and
        // a 100 Hz tone (2.8 octaves below the lower edge) is more than 60 dB down, from the end of the 15 ms fade-in to the last sample.
        const juce::StringArray band { "--set", "b3_type=Bell", "--set", "b3_freq=1000", "--set", "b3_q=1.41421356" };
        // Bounds on the peak: the 1 kHz tone must come through near its 0.5 amplitude, while the
        // 100 Hz tone must stay under 0.5e-3, 60 dB below 0.5.
        const struct
        {
            const char* tone;
            float lowest, highest;
        } cases[] = { { "gen:sine:1000", 0.45f, 0.51f }, { "gen:sine:100", 0.0f, 0.5f * 1.0e-3f } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.tone);
            // Three seconds in float, so the tail checks read real samples rather than clipped or
            // quantised ones.
            auto arguments = juce::StringArray { c.tone, "solo.wav", "--solo",  "3",     "--seconds",
                                                 "3",    "--float",  "--force", "--json" };
            arguments.addArray (band);
            const auto result = run (arguments);
            ASSERT_EQ (result.exitCode, 0) << result.err;

            const auto samples = test::readAudioFile (dir / "solo.wav").samples;
            // 0.05 s at 48000 Hz is 2400 samples; the peak is taken from sample 2400 to the end,
            // past the 15 ms fade-in.
            const auto tail = (int) (0.05 * rate);
            const auto peak = samples.getMagnitude (0, tail, samples.getNumSamples() - tail);
            EXPECT_GE (peak, c.lowest);
            EXPECT_LE (peak, c.highest);
            // The last 100 ms still soloed: the request was kept alive.
            const auto last = (int) (0.1 * rate);
            // The last 4800 samples are checked on their own against the same upper bound.
            EXPECT_LE (samples.getMagnitude (0, samples.getNumSamples() - last, last), c.highest);

            const auto notes = juce::JSON::parse (result.out)["notes"];
            ASSERT_TRUE (notes.isArray()) << result.out;
            // 707 and 1414 Hz are 1000/√2 and 1000·√2, the one-octave edges that Q 1.41421356
            // gives.
            EXPECT_TRUE (
                notes[0].toString().startsWith ("band 3 soloed: Bell at 1000 Hz, heard from 707 Hz to 1414 Hz"))
                << result.out;
        }
    }

    TEST_F (EndToEnd, DemoWritesItsFourFilesAndRefusesToOverwriteThemWithoutForce)
    {
        // 1.5 s at 48000 Hz, so both demo WAV files must hold 72000 samples.
        const auto result = run ({ "--demo", "demo", "--seconds", "1.5" });
        ASSERT_EQ (result.exitCode, 0) << result.err;

        const auto demo = dir / "demo";
        // Exactly four files, counted without descending into subdirectories.
        EXPECT_EQ (demo.findChildFiles (juce::File::findFiles, false, "*").size(), 4);

        const auto demoInput = test::readAudioFile (demo.getChildFile ("demo-input.wav"));
        const auto demoOutput = test::readAudioFile (demo.getChildFile ("demo-output.wav"));
        EXPECT_EQ (demoInput.samples.getNumSamples(), (int) (1.5 * rate));
        EXPECT_EQ (demoOutput.samples.getNumSamples(), demoInput.samples.getNumSamples());

        const auto settings = juce::parseXML (demo.getChildFile ("demo-settings.xml"));
        ASSERT_NE (settings, nullptr);
        EXPECT_EQ (settings->getTagName(), "PARAMETERS");

        const auto picture = juce::PNGImageFormat::loadFrom (demo.getChildFile ("demo-response.png"));
        EXPECT_TRUE (picture.isValid());

        // The summary must give each file's full path.
        for (const auto* file : { "demo-input.wav", "demo-output.wav", "demo-settings.xml", "demo-response.png" })
            EXPECT_TRUE (result.out.contains (demo.getChildFile (file).getFullPathName())) << file;

        // The summary says whether the demo settings changed the sound; it must agree with the files.
        const auto identical = test::maxAbsDifference (demoOutput.samples, demoInput.samples) == 0.0f;
        EXPECT_EQ (result.out.contains ("yet the output equals the input"), identical);

        // Kept so the refused run can be shown to have left the file untouched.
        const auto modified = demo.getChildFile ("demo-output.wav").getLastModificationTime();
        const auto again = run ({ "--demo", "demo" });
        // Without --force the demo refuses to overwrite its own files, with the output-error
        // status 7.
        EXPECT_EQ (again.exitCode, 7);
        EXPECT_EQ (demo.getChildFile ("demo-output.wav").getLastModificationTime(), modified);
        EXPECT_EQ (run ({ "--demo", "demo", "--force" }).exitCode, 0);
    }

    /** Waits until `ready` holds, polling; false after ten seconds. */
    bool waitUntil (const std::function<bool()>& ready)
    {
        // 10000 / 5 allows up to 2000 polls.
        constexpr int pollMilliseconds = 5, limitMilliseconds = 10000;

        for (int waited = 0; waited < limitMilliseconds; waited += pollMilliseconds)
        {
            // Checked before each sleep, so a condition already true returns without waiting.
            if (ready())
                return true;

            juce::Thread::sleep (pollMilliseconds);
        }

        return false;
    }

    TEST_F (EndToEnd, InterruptsEndTheToolPromptlyWhateverItIsDoing)
    {
        // A render that would run for hours, and a settings "file" that never ends: a FIFO whose
        // writer stays open, so reading it blocks outside the block loop.
        const juce::StringArray render { "gen:sweep", "long.wav", "--seconds", "7200" };
        const auto fifo = dir / "settings.fifo";
        // The FIFO belongs to the test; 0600 makes it private to the user.
        ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
        // -1 while no writer is open; the settings stage's probe opens it and the loop closes it
        // after each run.
        int fifoWriter = -1;
        auto withState = render;
        withState.addArray ({ "--state", "settings.fifo" });

        struct Stage
        {
            const char* what;
            juce::StringArray arguments;
            std::function<bool()> reached;
        };

        const Stage stages[] = {
            { "while rendering", render,
              [&]
              {
                  // A render writes to a hidden ".partial" file next to its output; once that has
                  // bytes the block loop is running.
                  const auto partial =
                      dir.getFile().findChildFiles (juce::File::findFiles, false, ".long.wav.*.partial");
                  return ! partial.isEmpty() && partial[0].getSize() > 0;
              } },
            { "while reading the settings", withState,
              [&]
              {
                  // Opening for writing succeeds only once the tool has the FIFO open for reading.
                  fifoWriter = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                  // A non-blocking open for writing fails until a reader has the FIFO open, so
                  // success means the tool is now blocked reading the settings.
                  return fifoWriter >= 0;
              } },
        };

        // Placed beside the temporary directory rather than in it, so it does not show up in
        // listEntries.
        const auto errors = dir.getFile().getSiblingFile (dir.getFile().getFileName() + ".stderr");

        // Two signals times two stages: four runs, each started fresh.
        for (const auto signal : { SIGINT, SIGTERM })
        {
            for (const auto& stage : stages)
            {
                const auto what = std::string (stage.what) + (signal == SIGINT ? ", SIGINT" : ", SIGTERM");
                const auto process = test::startTool (stage.arguments, dir.getFile(), errors);
                ASSERT_TRUE (waitUntil (stage.reached)) << what;

                ::kill (process, signal);
                // Both signals must end the tool with status 130 within five seconds.
                EXPECT_EQ (test::waitForTool (process, 5000), 130) << what;
                EXPECT_TRUE (errors.loadFileAsString().contains ("interrupted; nothing was written")) << what;

                // Closed only after the tool has exited, so the next settings-stage probe opens a
                // fresh writer.
                if (fifoWriter >= 0)
                    ::close (std::exchange (fifoWriter, -1));

                // Only the fixture entries may remain: no partial file and no long.wav.
                EXPECT_EQ (dir.listEntries(), juce::StringArray ({ "existing.wav", "in.wav", "settings.fifo" }))
                    << what;
            }
        }

        // It lives outside the temporary directory, so it is removed here by hand.
        errors.deleteFile();
    }

    TEST_F (EndToEnd, OutputsThatClipAreReportedWithAWayOut)
    {
        // The -6.02 dBFS test sine, 6 dB of bell and 3 dB of output gain: a peak of +2.98 dBFS.
        const juce::StringArray boost { "gen:sine:1000", "--seconds", "0.25",      "--set", "b1_on=1",  "--set",
                                        "b1_freq=1000",  "--set",     "b1_gain=6", "--set", "output=3", "--json" };
        struct Case
        {
            const char* output;
            bool asFloat;
            bool clips;
        };

        // The table expects the integer WAV, AIFF and FLAC outputs to clip and the float WAV and
        // Ogg outputs not to.
        const Case cases[] = {
            { "clip.wav", false, true },  { "clip.aiff", false, true },   { "clip.flac", false, true },
            { "float.wav", true, false }, { "vorbis.ogg", false, false },
        };

        for (const auto& c : cases)
        {
            auto arguments = boost;
            // Put in as the second argument, right after the generator, as OUTPUT.
            arguments.insert (1, c.output);
            if (c.asFloat)
                arguments.add ("--float");

            const auto result = run (arguments);
            ASSERT_EQ (result.exitCode, 0) << c.output << result.err;

            const auto json = juce::JSON::parse (result.out);
            const auto clipped = (juce::int64) json["clippedSamples"];
            // Clipping shows up both as a non-zero count in the summary and as a warning on
            // stderr.
            EXPECT_EQ (clipped > 0, c.clips) << c.output;
            EXPECT_EQ (result.err.contains ("warning: OUTPUT clipped"), c.clips) << c.output << result.err;

            // The peak before the cut is what the summary reports, either way.
            EXPECT_NEAR ((double) json["outputPeakDbfs"], 2.98, 0.05) << c.output;

            if (c.clips)
            {
                EXPECT_NEAR ((double) json["clippedPeakDbfs"], 2.98, 0.05) << c.output;
                EXPECT_TRUE (result.err.contains (juce::String (clipped) + " sample(s) above full scale"))
                    << result.err;
                EXPECT_TRUE (result.err.contains ("--set output=0."))
                    << result.err; // 3 dB - 2.98 dB, on the 0.1 dB grid
                // The file indeed stops at full scale.
                EXPECT_LE (test::readAudioFile (dir / c.output).samples.getMagnitude (0, 100), 1.0f);
            }
            else
            {
                // Without clipping the summary leaves the field out entirely.
                EXPECT_TRUE (json["clippedPeakDbfs"].isVoid()) << c.output;
            }
        }

        // The settings line shows what was set, not the stored float's last digits.
        const auto text =
            run ({ "gen:sine:1000", "line.wav", "--seconds", "0.1", "--set", "b1_freq=1000", "--set", "b1_q=0.707" });
        EXPECT_TRUE (text.out.contains ("b1_freq=1000 Hz")) << text.out;
        EXPECT_TRUE (text.out.contains ("b1_q=0.707")) << text.out;
    }
} // namespace
} // namespace corvo::render
