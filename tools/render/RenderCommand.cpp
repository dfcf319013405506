/*
 * Runs the render command from start to finish. It parses the --set assignments, opens the signal
 * source and sets up every output (audio, settings, response, spectra) before any audio is
 * processed. It then configures a fresh processor from --state and --set, renders through
 * renderSignal into a sink writing the audio output's temporary file, and commits the outputs only
 * once every step has succeeded. If anything throws before the commits, none of them runs.
 * runSaveStateOnly follows the same parse, apply and serialise steps without opening a signal or
 * rendering.
 */
#include "RenderCommand.h"

#include "CommandLine.h"
#include "FftEngine.h"
#include "FilePaths.h"
#include "PlotStyle.h"
#include "ProcessorSettings.h"
#include "ProgressBar.h"
#include "RenderError.h"
#include "Report.h"
#include "ResponseOutputs.h"
#include "SafeOutput.h"
#include "SettingsFile.h"
#include "SpectrumOutput.h"

#include "dsp/BandSolo.h"
#include "dsp/SimdPath.h"
#include "parameters/ParameterCatalogue.h"
#include "plugin/LatencyModel.h"
#include "plugin/PluginProcessor.h"

#include <iostream>

namespace corvo::render
{

namespace
{
    // An empty path becomes a default juce::File; callers test against juce::File() to mean "not
    // given", and such files also appear as empty entries in the lists handed to the outputs.
    juce::File optionalFile (const juce::String& path)
    {
        return path.isEmpty() ? juce::File() : resolvePath (path);
    }

    /** The settings file to write, checked and created up front so a render is never wasted on
        an output that cannot be written. It may replace the --state file (with --force): that was
        read completely before anything is written. */
    std::unique_ptr<SafeOutput> prepareSettingsOutput (const RenderOptions& options,
                                                       const juce::Array<juce::File>& inputs,
                                                       const juce::File& audioOutput)
    {
        if (options.saveStateFile.isEmpty())
            return {};

        const auto file = resolvePath (options.saveStateFile);

        // The clash is rejected here, before the SafeOutput for the settings is created.
        if (file == audioOutput)
            throw RenderError (ExitCode::outputError, ("OUTPUT and --save-state both name '" + file.getFullPathName() +
                                                       "'; give the settings their own file")
                                                          .toStdString());

        // `inputs` holds only the audio inputs, never the --state file, so the settings output may
        // name the same file as --state.
        return std::make_unique<SafeOutput> (file, options.force, inputs, "--save-state file");
    }

    /** "band 3 soloed: Bell at 1000 Hz, heard from 707 Hz to 1414 Hz" */
    juce::String describeSolo (const CorvoEQAudioProcessor& processor, int band)
    {
        // `band` is 1-based as the user gives it; the bands array is indexed from 0.
        const auto& p = processor.getParameterPointers().bands[(size_t) (band - 1)];
        const auto type = readChoice (p.type, choiceLists::bandType().size());
        const auto rate = processor.getCurrentSampleRate();
        // The frequency is raised to at least 20 Hz and Q to at least 0.1 for the region only,
        // while the text below shows the frequency unclamped: a band at 10 Hz is described "at 10
        // Hz" but its region is computed at 20 Hz.
        const auto region =
            soloRegionFor (type, juce::jmax (20.0f, readValue (p.freq)), juce::jmax (0.1f, readValue (p.q)), rate);
        const auto hz = [] (double f) { return juce::String (juce::roundToInt (f)) + " Hz"; };

        juce::String heard;
        switch (region.shape)
        {
            case SoloRegion::Shape::lowpass:
                heard = "below " + hz (region.highHz);
                break;
            case SoloRegion::Shape::highpass:
                heard = "above " + hz (region.lowHz);
                break;
            case SoloRegion::Shape::bandPass:
                heard = "from " + hz (region.lowHz) + " to " + hz (region.highHz);
                break;
        }

        return "band " + juce::String (band) + " soloed: " + choiceLists::bandType()[type] + " at " +
               hz (readValue (p.freq)) + ", heard " + heard;
    }

    /** "Sorrel EQ spectra  -  gen:sine, 1000 Hz  -  48 kHz, Zero Latency, saturation quality Normal" */
    juce::String spectrumTitle (CorvoEQAudioProcessor& processor, const SignalSource& source)
    {
        // The stored quality value is turned into an index that picks its name from the choice
        // list.
        const auto quality = saturationQualityIndex (readValue (processor.getParameterPointers().satQuality));
        return "Sorrel EQ spectra  -  " + source.getDescription() + "  -  " + plot::rateText (source.getSampleRate()) +
               ", " + phaseModeName (currentPhaseMode (processor)) + ", saturation quality " +
               choiceLists::saturationQuality()[quality];
    }
} // namespace

void runRender (const RenderOptions& options, std::ostream& out, const std::atomic<bool>& cancel)
{
    const auto assignments = parseAssignments (options.assignments);
    // Opened first because its rate and channel count are needed by the spectrum output and the
    // sink below.
    const auto source = openSignalSource (options.input, { options.sampleRate, options.seconds, options.channels });

    const auto stateFile = optionalFile (options.stateFile);
    juce::Array<juce::File> audioInputs;

    // Generated signals have no file, so only a real input file joins the input lists passed to
    // the outputs.
    if (! isGeneratedInput (options.input))
        audioInputs.add (resolvePath (options.input));

    // allInputs adds the --state file for the audio, response and spectrum outputs; audioInputs,
    // without it, goes to the settings output.
    auto allInputs = audioInputs;

    if (stateFile != juce::File())
        allInputs.add (stateFile);

    const auto outputFile = resolvePath (options.output);
    const auto encoding = options.floatOutput ? SampleEncoding::float32 : SampleEncoding::integer24;

    // Checked before any output is set up, so a bad extension fails without creating anything.
    if (! isSupportedOutputExtension (outputFile))
        throw RenderError (ExitCode::outputError,
                           ("cannot write OUTPUT '" + options.output + "': unsupported extension '" +
                            outputFile.getFileExtension() + "'; use .wav, .aiff, .aif, .flac or .ogg")
                               .toStdString());

    SafeOutput audioOutput (outputFile, options.force, allInputs, "OUTPUT");
    const auto settingsOutput = prepareSettingsOutput (options, audioInputs, outputFile);
    // Each later output also gets the earlier outputs' files as a second list; the spectrum output
    // gets all four. Paths not given appear there as empty Files.
    ResponseOutputs responses (options.responseCsvFile, options.responsePngFile, options.force, allInputs,
                               { outputFile, optionalFile (options.saveStateFile) });
    const auto spectra = options.spectrumPngFile.isEmpty()
                             ? nullptr
                             : std::make_unique<SpectrumOutput> (
                                   options.spectrumPngFile, options.force, allInputs,
                                   juce::Array<juce::File> { outputFile, optionalFile (options.saveStateFile),
                                                             optionalFile (options.responseCsvFile),
                                                             optionalFile (options.responsePngFile) },
                                   source->getSampleRate(), source->getNumChannels());

    CorvoEQAudioProcessor processor;
    applySettings (processor, stateFile, assignments);

    // Serialised before the render and before the solo request below, so the file holds the
    // settings as --state and --set left them.
    if (settingsOutput != nullptr)
        settingsOutput->writeContent (
            serialiseSettings (processor, isBinarySettingsFile (settingsOutput->getDestination())));

    AudioFileSink sink (audioOutput.getTemporaryFile(), outputFile, source->getSampleRate(), source->getNumChannels(),
                        encoding);
    // Progress goes to stderr so `out`, which may carry the JSON summary, gets nothing else.
    ProgressBar progress (std::cerr, ProgressBar::isStderrTerminal());

    // beforeEachBlock starts empty; the taps are set only when a spectrum picture is wanted.
    RenderSettings settings { options.blockSize, options.compensateLatency, {} };
    if (spectra != nullptr)
    {
        settings.inputTap = &spectra->getInputAnalyser();
        settings.outputTap = &spectra->getOutputAnalyser();
    }

    if (options.soloBand > 0)
    {
        // Hold the solo the way the editor does while the user holds the band: ask once and keep the
        // request alive before every block, so it never lapses however long the render takes.
        processor.requestSolo (options.soloBand - 1);
        // Captures the processor by reference; it outlives the renderSignal call that uses the
        // callback.
        settings.beforeEachBlock = [&processor] { processor.keepSoloAlive(); };
    }

    RenderSummary summary;
    summary.result = renderSignal (
        processor, *source, sink, settings, [&progress] (double fraction) { progress.update (fraction); }, &cancel);
    // Reached only when renderSignal returns; on cancellation or another RenderError neither
    // finish nor any commit below runs.
    progress.finish();
    sink.finish();
    // Read after sink.finish, so the counts cover every block written.
    summary.clippedSamples = sink.getClippedSamples();
    summary.clippedPeak = sink.getClippedPeak();

    // The description reads the processor's settings after the render.
    if (options.soloBand > 0)
        summary.notes.add (describeSolo (processor, options.soloBand));

    // The response of the filters as the render left them.
    if (responses.isWanted())
        summary.notes.addArray (describeResponseLimits (responses.write (processor), source->getNumChannels()));

    if (spectra != nullptr)
    {
        spectra->write (spectrumTitle (processor, *source));
        summary.notes.add (spectra->describeAnalysis());
    }

    // Commits run only after every output has been produced: audio, then settings, responses and
    // spectra, and filesWritten lists them in that order.
    audioOutput.commit();
    summary.filesWritten.add (options.output);

    if (settingsOutput != nullptr)
    {
        settingsOutput->commit();
        summary.filesWritten.add (options.saveStateFile);
    }

    responses.commit (summary.filesWritten);

    if (spectra != nullptr)
        spectra->commit (summary.filesWritten);

    summary.input = source->getDescription();
    summary.output = options.output;
    summary.outputFormat = describeOutputFormat (outputFile, encoding);
    summary.blockSize = options.blockSize;
    summary.latencyCompensated = options.compensateLatency;
    // The engine name depends on the phase mode the applied settings chose.
    summary.fftEngine = activeFftEngineName (currentPhaseMode (processor));
    summary.vectorPath = simdPathName (activeSimdPath());
    summary.settings = collectChangedSettings (processor);

    // The current output gain is passed so the suggested gain is computed from it.
    const auto clipping = describeClipping (summary, outputFile, readValue (processor.getParameterPointers().output));
    if (clipping.isNotEmpty())
        std::cerr << "sorrel-render: warning: " << clipping << std::endl;

    // The JSON gets its own trailing newline; the text form already ends each line with one.
    out << (options.json ? formatSummaryJson (summary) + "\n" : formatSummaryText (summary)) << std::flush;
}

// Writes settings without rendering; the destination is checked with an empty input list, so it
// may be the --state file itself.
void runSaveStateOnly (const RenderOptions& options, std::ostream& out)
{
    const auto assignments = parseAssignments (options.assignments);
    const auto stateFile = optionalFile (options.stateFile);
    const auto destination = resolvePath (options.saveStateFile);

    // Rewriting the --state file in place is allowed (with --force): it is read completely first.
    SafeOutput settingsOutput (destination, options.force, {}, "--save-state file");

    CorvoEQAudioProcessor processor;
    applySettings (processor, stateFile, assignments);
    // The destination's own name decides between the binary block and XML, the same test the
    // message below repeats.
    settingsOutput.writeContent (serialiseSettings (processor, isBinarySettingsFile (destination)));
    settingsOutput.commit();

    out << "wrote " << options.saveStateFile << " ("
        << (isBinarySettingsFile (destination) ? "binary settings block" : "XML") << ", "
        << collectChangedSettings (processor).size() << " parameter(s) differ from their defaults)" << std::endl;
}

} // namespace corvo::render
