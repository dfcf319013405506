/*
 * Turns a RenderSummary into the report a run prints: aligned "label value" lines for a person, or
 * one JSON object. Derived figures such as length, latency in milliseconds and the real-time
 * factor are computed here from the RenderResult, with guards against a zero rate or wall time.
 * Levels become dBFS: two decimals in text, rounded to 0.01 dB or null in JSON. The file also
 * builds the clipping warning and the list of parameters that differ from their defaults.
 */
#include "Report.h"

#include "LevelMeter.h"
#include "ParameterAssignment.h"

#include <cmath>

namespace corvo::render
{

namespace
{
    constexpr double millisecondsPerSecond = 1000.0;
    constexpr double decibelResolution = 100.0; // JSON levels are rounded to 0.01 dB
    // Floor on the wall time so a very fast render does not divide by zero.
    constexpr double shortestMeasurableWallSeconds = 1.0e-6;
    // Compared against normalised 0 to 1 parameter values, not values in the parameter's units.
    constexpr float normalisedTolerance = 1.0e-6f;
    constexpr int labelWidth = 12;

    double lengthSeconds (const RenderResult& result)
    {
        return result.sampleRate > 0.0 ? (double) result.outputFrames / result.sampleRate : 0.0;
    }

    double latencyMilliseconds (const RenderResult& result)
    {
        // 64 samples at 48000 Hz give 64 * 1000 / 48000 = 1.333 ms.
        return result.sampleRate > 0.0 ? result.latencySamples * millisecondsPerSecond / result.sampleRate : 0.0;
    }

    double realTimeFactor (const RenderResult& result)
    {
        // Seconds of input per second of wall time: 240000 frames at 48000 Hz is 5 s, and a 0.5 s
        // render gives 10x.
        return (double) result.inputFrames / juce::jmax (result.sampleRate, 1.0) /
               juce::jmax (result.wallSeconds, shortestMeasurableWallSeconds);
    }

    // A result that is not finite, as for silence, becomes JSON null; -6.0206 dB becomes -6.02.
    juce::var decibelsOrNull (double linear)
    {
        const auto decibels = toDecibels (linear);
        if (! std::isfinite (decibels))
            return {};

        return std::round (decibels * decibelResolution) / decibelResolution;
    }

    juce::String line (const juce::String& label, const juce::String& value)
    {
        // Labels are padded to 12 characters so the values line up.
        return label.paddedRight (' ', labelWidth) + value + "\n";
    }

    juce::var toVar (const juce::StringArray& strings)
    {
        juce::Array<juce::var> array;
        for (const auto& s : strings)
            array.add (s);

        return array;
    }
} // namespace

juce::String formatDecibels (double linear)
{
    const auto decibels = toDecibels (linear);
    return (std::isfinite (decibels) ? juce::String (decibels, 2) : juce::String ("-inf")) + " dBFS";
}

juce::String describeClipping (const RenderSummary& summary, const juce::File& output, float outputGainDb)
{
    // Empty when nothing was clipped, which runRender takes as no warning.
    if (summary.clippedSamples <= 0)
        return {};

    const auto peakDb = toDecibels (summary.clippedPeak);
    const auto isWav = output.hasFileExtension (".wav");

    // The output gain that brings the peak to at most full scale, on the parameter's 0.1 dB grid.
    constexpr double gainStepsPerDb = 10.0;
    constexpr double lowestOutputGainDb = -24.0;
    // Rounds down to the 0.1 dB grid: gain 0 dB and peak +1.23 dB give floor(-12.3) / 10 = -1.3
    // dB.
    const auto safeGain = std::floor ((outputGainDb - peakDb) * gainStepsPerDb) / gainStepsPerDb;

    juce::String text;
    text << "OUTPUT clipped: " << juce::String (summary.clippedSamples) << " sample(s) above full scale (peak +"
         << juce::String (peakDb, 2) << " dBFS) were cut to full scale by the " << summary.outputFormat
         << " format. Keep them with --float" << (isWav ? "" : " and a .wav OUTPUT") << " (32-bit float)";

    // The suggestion is left out when it falls below -24 dB: gain -20 dB and peak +6 dB would need
    // -26 dB.
    if (safeGain >= lowestOutputGainDb)
        text << ", or lower the level with --set output=" << formatNumber (safeGain);

    return text << ".";
}

std::vector<ChangedSetting> collectChangedSettings (juce::AudioProcessor& processor)
{
    std::vector<ChangedSetting> changed;

    // Catalogue entries with no matching processor parameter are skipped.
    for (const auto& entry : parameterCatalogue())
    {
        const auto* parameter = findProcessorParameter (processor, entry.id);

        if (parameter == nullptr ||
            std::abs (parameter->getValue() - parameter->getDefaultValue()) <= normalisedTolerance)
            continue;

        // Converted to the parameter's own units, then rounded to its precision for the value and
        // formatted for the text.
        const auto value = currentValue (*parameter);
        changed.push_back (
            { entry.id, (float) roundToParameterPrecision (entry, value), formatParameterValue (entry, value) });
    }

    return changed;
}

juce::String formatSummaryText (const RenderSummary& summary)
{
    const auto& r = summary.result;
    juce::String text;

    text << line ("input", summary.input);
    text << line ("output", summary.output + " (" + summary.outputFormat + ")");
    text << line ("rate", formatNumber (r.sampleRate) + " Hz");
    // A count of 1 is labelled mono, any other count stereo.
    text << line ("channels", juce::String (r.numChannels) + (r.numChannels == 1 ? " (mono)" : " (stereo)"));
    text << line ("length", juce::String (r.outputFrames) + " samples (" + juce::String (lengthSeconds (r), 3) + " s)");
    text << line ("block", juce::String (summary.blockSize) + " samples");
    text << line ("latency", juce::String (r.latencySamples) + " samples (" +
                                 juce::String (latencyMilliseconds (r), 3) + " ms), " +
                                 (summary.latencyCompensated ? "compensated" : "not compensated"));
    text << line ("level in", "peak " + formatDecibels (r.inputPeak) + ", RMS " + formatDecibels (r.inputRms));
    text << line ("level out", "peak " + formatDecibels (r.outputPeak) + ", RMS " + formatDecibels (r.outputRms));
    if (summary.clippedSamples > 0)
        text << line ("clipped", juce::String (summary.clippedSamples) + " samples, peak " +
                                     formatDecibels (summary.clippedPeak) + " before the cut");
    // Only an exact zero counts as identical.
    text << line ("difference", r.peakDifference == 0.0f ? juce::String ("none, output identical to input")
                                                         : "peak " + formatDecibels (r.peakDifference));

    juce::StringArray settings;
    for (const auto& s : summary.settings)
        settings.add (s.id + "=" + s.text);

    text << line ("settings", settings.isEmpty() ? juce::String ("all at defaults") : settings.joinIntoString (", "));
    text << line ("wall time",
                  juce::String (r.wallSeconds, 3) + " s (" + juce::String (realTimeFactor (r), 1) + "x real time)");
    text << line ("FFT engine", summary.fftEngine);
    text << line ("vector path", summary.vectorPath);

    for (const auto& file : summary.filesWritten)
        text << line ("wrote", file);

    for (const auto& note : summary.notes)
        text << line ("note", note);

    return text;
}

juce::String formatSummaryJson (const RenderSummary& summary)
{
    const auto& r = summary.result;
    auto object = std::make_unique<juce::DynamicObject>();

    object->setProperty ("input", summary.input);
    object->setProperty ("output", summary.output);
    object->setProperty ("outputFormat", summary.outputFormat);
    object->setProperty ("sampleRate", r.sampleRate);
    object->setProperty ("channels", r.numChannels);
    object->setProperty ("lengthSamples", r.outputFrames);
    object->setProperty ("lengthSeconds", lengthSeconds (r));
    object->setProperty ("blockSize", summary.blockSize);
    object->setProperty ("latencySamples", r.latencySamples);
    object->setProperty ("latencyMs", latencyMilliseconds (r));
    object->setProperty ("latencyCompensated", summary.latencyCompensated);
    object->setProperty ("inputPeakDbfs", decibelsOrNull (r.inputPeak));
    object->setProperty ("inputRmsDbfs", decibelsOrNull (r.inputRms));
    object->setProperty ("outputPeakDbfs", decibelsOrNull (r.outputPeak));
    object->setProperty ("outputRmsDbfs", decibelsOrNull (r.outputRms));
    object->setProperty ("clippedSamples", summary.clippedSamples);
    // Null when nothing was clipped, whatever clippedPeak holds.
    object->setProperty ("clippedPeakDbfs",
                         summary.clippedSamples > 0 ? decibelsOrNull (summary.clippedPeak) : juce::var());
    object->setProperty ("peakDifferenceDbfs", decibelsOrNull (r.peakDifference));
    object->setProperty ("identicalToInput", r.peakDifference == 0.0f);
    object->setProperty ("wallSeconds", r.wallSeconds);
    object->setProperty ("realTimeFactor", realTimeFactor (r));
    object->setProperty ("fftEngine", summary.fftEngine);
    object->setProperty ("vectorPath", summary.vectorPath);

    auto settings = std::make_unique<juce::DynamicObject>();
    for (const auto& s : summary.settings)
        settings->setProperty (s.id, tidyNumber (s.value));

    // Ownership passes to the var, which reference-counts the object.
    object->setProperty ("settings", settings.release());
    object->setProperty ("filesWritten", toVar (summary.filesWritten));
    object->setProperty ("notes", toVar (summary.notes));

    // true asks juce::JSON for the whole object on one line.
    return juce::JSON::toString (juce::var (object.release()), true);
}

} // namespace corvo::render
