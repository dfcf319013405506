/*
 * Builds a self-contained demo in one directory. It writes a generated programme to demo-input.wav
 * and the settings used to demo-settings.xml, renders that input through the equaliser into
 * demo-output.wav, and draws the filters to demo-response.png. Each file goes first to a
 * SafeOutput's temporary file and is committed only after all steps have succeeded. A
 * CreatedDirectory guard tries to remove a directory this run created if an exception leaves
 * before keep(). A summary in text or JSON is printed last.
 */
#include "DemoCommand.h"

#include "DemoSignal.h"
#include "FftEngine.h"
#include "GeneratedSignal.h"
#include "ProcessorSettings.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "Report.h"
#include "ResponseOutputs.h"
#include "SafeOutput.h"
#include "SettingsFile.h"
#include "dsp/SimdPath.h"

#include <iostream>

namespace corvo::render
{

namespace
{
    constexpr const char* inputName = "demo-input.wav";
    constexpr const char* outputName = "demo-output.wav";
    constexpr const char* settingsName = "demo-settings.xml";
    constexpr const char* responseName = "demo-response.png";

    /** Removes the demo directory again when this run created it and failed before writing. */
    class CreatedDirectory
    {
    public:
        // A directory that already exists is reused and not marked created, so the destructor
        // never removes a directory that was there before.
        explicit CreatedDirectory (const juce::File& dir) : directory (dir)
        {
            if (directory.existsAsFile())
                throw RenderError (
                    ExitCode::outputError,
                    ("cannot write the demo into '" + directory.getFullPathName() + "': it is a file, not a directory")
                        .toStdString());

            if (directory.isDirectory())
                return;

            if (! directory.createDirectory())
                throw RenderError (
                    ExitCode::outputError,
                    ("cannot create the demo directory '" + directory.getFullPathName() + "'").toStdString());

            created = true;
        }

        ~CreatedDirectory()
        {
            // rmdir: removes the directory only while it is still empty.
            if (created && ! kept)
                directory.deleteFile();
        }

        void keep() noexcept { kept = true; }

    private:
        juce::File directory;
        bool created = false;
        bool kept = false;
    };

    // Reads the source in blockSize chunks, and the last chunk holds whatever is left. For
    // example, 100000 samples in blocks of 256 give 390 full blocks and a final 160 frames.
    void writeWholeSignal (SignalSource& source, AudioSink& sink, int blockSize)
    {
        juce::AudioBuffer<float> block (source.getNumChannels(), blockSize);

        for (juce::int64 done = 0; done < source.getLengthInSamples(); done += blockSize)
        {
            const auto numFrames = (int) juce::jmin ((juce::int64) blockSize, source.getLengthInSamples() - done);
            source.read (block, 0, numFrames);
            sink.write (block, 0, numFrames);
        }
    }
} // namespace

const juce::StringArray& demoAssignments()
{
    // The demo sets three bands. runDemo adds any --set assignments after these.
    static const juce::StringArray assignments { "b7_on=on",           "b7_type=Low Shelf", "b7_freq=100",
                                                 "b7_gain=3",          "b17_on=on",         "b17_type=Bell",
                                                 "b17_freq=1000",      "b17_gain=-4",       "b17_q=1.4",
                                                 "b23_on=on",          "b23_type=High Cut", "b23_freq=14000",
                                                 "b23_slope=24 dB/oct" };
    return assignments;
}

void runDemo (const RenderOptions& options, std::ostream& out, const std::atomic<bool>& cancel)
{
    // The user's assignments come after the demo's own, so parseAssignments sees them last.
    auto texts = demoAssignments();
    texts.addArray (options.assignments);
    const auto assignments = parseAssignments (texts);

    const auto directory = juce::File::getCurrentWorkingDirectory().getChildFile (options.demoDirectory);
    CreatedDirectory directoryGuard (directory);

    const auto inputFile = directory.getChildFile (inputName);
    const auto outputFile = directory.getChildFile (outputName);
    const auto settingsFile = directory.getChildFile (settingsName);
    const auto responseFile = directory.getChildFile (responseName);

    // All four outputs are set up before the processor is built. None of them reaches its final
    // name until the commits at the end.
    SafeOutput inputOutput (inputFile, options.force, {}, "demo input");
    SafeOutput audioOutput (outputFile, options.force, {}, "demo output");
    SafeOutput settingsOutput (settingsFile, options.force, {}, "demo settings");
    ResponseOutputs response ({}, responseFile.getFullPathName(), options.force, {}, {});

    CorvoEQAudioProcessor processor;
    applySettings (processor, {}, assignments);
    // The settings are saved right after they are applied and before rendering, so the file holds
    // exactly what the render starts from.
    settingsOutput.writeContent (serialiseSettings (processor, false));

    const auto encoding = options.floatOutput ? SampleEncoding::float32 : SampleEncoding::integer24;
    // The length is demoSeconds unless --seconds was given.
    const SignalShape shape { options.sampleRate, options.secondsGiven ? options.seconds : demoSeconds,
                              options.channels };

    {
        // This scope destroys the input sink after finish(), before the temporary input file is
        // opened again for reading.
        GeneratorSettings settings;
        settings.waveform = Waveform::demo;
        GeneratedSignal programme (settings, shape);
        AudioFileSink sink (inputOutput.getTemporaryFile(), inputFile, shape.sampleRate, shape.channels, encoding);
        writeWholeSignal (programme, sink, options.blockSize);
        sink.finish();
    }

    // Render the file just written rather than the generator, so demo-output.wav is exactly what
    // rendering demo-input.wav with demo-settings.xml gives.
    const auto source = openSignalSource (inputOutput.getTemporaryFile().getFullPathName(), shape);
    AudioFileSink sink (audioOutput.getTemporaryFile(), outputFile, shape.sampleRate, shape.channels, encoding);
    ProgressBar progress (std::cerr, ProgressBar::isStderrTerminal());

    RenderSummary summary;
    // The progress callback gets the fraction done. The cancel flag lets another thread stop the
    // render.
    summary.result = renderSignal (
        processor, *source, sink, { options.blockSize, options.compensateLatency },
        [&progress] (double fraction) { progress.update (fraction); }, &cancel);
    progress.finish();
    sink.finish();

    // The picture of the filters the demo output went through, as the render left them.
    const auto curve = response.write (processor);

    // keep() follows every commit. A throw before it lets the guard remove a directory it created,
    // which only works while that directory is still empty.
    inputOutput.commit();
    settingsOutput.commit();
    audioOutput.commit();
    juce::StringArray responseFiles;
    response.commit (responseFiles);
    directoryGuard.keep();

    summary.input = inputFile.getFullPathName() + " (gen:demo: sweep, noise bursts, chord)";
    summary.output = outputFile.getFullPathName();
    summary.outputFormat = describeOutputFormat (outputFile, encoding);
    summary.blockSize = options.blockSize;
    summary.latencyCompensated = options.compensateLatency;
    summary.fftEngine = activeFftEngineName (currentPhaseMode (processor));
    summary.vectorPath = simdPathName (activeSimdPath());
    summary.settings = collectChangedSettings (processor);
    summary.filesWritten.addArray (
        { inputFile.getFullPathName(), outputFile.getFullPathName(), settingsFile.getFullPathName() });
    summary.filesWritten.addArray (responseFiles);
    summary.notes.addArray (describeResponseLimits (curve, shape.channels));

    // The note points at the committed files, so running it repeats this render.
    summary.notes.add ("to repeat this render: sorrel-render " + inputFile.getFullPathName() + " out.wav --state " +
                       settingsFile.getFullPathName());

    out << (options.json ? formatSummaryJson (summary) + "\n" : formatSummaryText (summary)) << std::flush;
}

} // namespace corvo::render
