/*
 * Runs the response-only command: it resolves the --state and --save-state paths, creates every
 * output as a temporary file before any work, applies the settings to a new processor, settles it
 * on silence, measures its response and reports the files written. The response files and the
 * settings file are committed only after the curve has been computed and written. The report goes
 * to the stream either as text lines or as one JSON object on a single line.
 */
#include "ResponseCommand.h"

#include "FilePaths.h"
#include "ProcessorSettings.h"
#include "ResponseOutputs.h"
#include "SafeOutput.h"
#include "SettingsFile.h"

namespace corvo::render
{

namespace
{
    // Wraps each line as a var in an array, so JSON gets a list of strings; no lines give an empty
    // list.
    juce::var toVar (const juce::StringArray& lines)
    {
        juce::Array<juce::var> list;
        for (const auto& line : lines)
            list.add (line);

        return list;
    }

    juce::String formatText (const ResponseCurve& curve, const juce::StringArray& files, const juce::StringArray& notes)
    {
        juce::String text;
        // Reads the first and last point, so the curve must hold at least one point; the lowest
        // frequency uses default number text and the highest one decimal.
        text << "response  " << phaseModeName (curve.phaseMode) << " at " << curve.sampleRate << " Hz, "
             << (int) curve.points.size() << " points from " << curve.points.front().frequencyHz << " to "
             << juce::String (curve.points.back().frequencyHz, 1) << " Hz\n";

        for (const auto& file : files)
            text << "wrote     " << file << "\n";

        for (const auto& note : notes)
            text << "note      " << note << "\n";

        return text;
    }

    juce::String formatJson (const ResponseCurve& curve, const juce::StringArray& files, const juce::StringArray& notes)
    {
        // The object goes to the var through release(), and the true argument makes JSON::toString
        // put the whole object on one line.
        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("sampleRate", curve.sampleRate);
        object->setProperty ("phaseMode", phaseModeName (curve.phaseMode));
        object->setProperty ("points", (int) curve.points.size());
        object->setProperty ("filesWritten", toVar (files));
        object->setProperty ("notes", toVar (notes));
        return juce::JSON::toString (juce::var (object.release()), true);
    }
} // namespace

void runResponseOnly (const RenderOptions& options, std::ostream& out)
{
    const auto assignments = parseAssignments (options.assignments);
    // An empty option gives a default File, and the later checks treat that as "not given".
    const auto stateFile = options.stateFile.isEmpty() ? juce::File() : resolvePath (options.stateFile);
    const auto settingsFile = options.saveStateFile.isEmpty() ? juce::File() : resolvePath (options.saveStateFile);

    juce::Array<juce::File> inputs;
    // A --state file that is given counts as an input, so neither response file may replace it.
    if (stateFile != juce::File())
        inputs.add (stateFile);

    // The settings file may rewrite the --state file in place (with --force), as without a response.
    std::unique_ptr<SafeOutput> settingsOutput;
    if (settingsFile != juce::File())
        settingsOutput =
            std::make_unique<SafeOutput> (settingsFile, options.force, juce::Array<juce::File>(), "--save-state file");

    // The settings file is passed as another output of the run, so neither response file may share
    // its name; a default File there is skipped.
    ResponseOutputs responses (options.responseCsvFile, options.responsePngFile, options.force, inputs,
                               { settingsFile });

    CorvoEQAudioProcessor processor;
    applySettings (processor, stateFile, assignments);

    // Serialised right after the settings are applied and before settling, so the file holds the
    // --state and --set values; isBinarySettingsFile chooses binary or text for that file.
    if (settingsOutput != nullptr)
        settingsOutput->writeContent (serialiseSettings (processor, isBinarySettingsFile (settingsFile)));

    // Must come before write(), because the response is read from the designs the processor is
    // running, and those reach their targets only once the smoothers have moved.
    settleProcessor (processor, options.sampleRate, options.channels, options.blockSize);
    const auto curve = responses.write (processor);

    juce::StringArray files;
    // The response files are committed first, and the settings file after them.
    responses.commit (files);

    if (settingsOutput != nullptr)
    {
        settingsOutput->commit();
        files.add (options.saveStateFile);
    }

    const auto notes = describeResponseLimits (curve, options.channels);
    // The JSON is a single line and gets its newline here; formatText already ends each of its
    // lines with one.
    out << (options.json ? formatJson (curve, files, notes) + "\n" : formatText (curve, files, notes)) << std::flush;
}

} // namespace corvo::render
