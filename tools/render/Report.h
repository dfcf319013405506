#pragma once

#include "Renderer.h"

#include <vector>

namespace corvo::render
{

/** A parameter that differs from its default, for the summary. */
struct ChangedSetting
{
    juce::String id;
    float value = 0.0f; ///< in the parameter's own units, as the settings file stores it
    juce::String text; ///< as a person reads it: "2500 Hz", "Linear Phase", "on"
};

/** Everything the summary of one run shows. */
struct RenderSummary
{
    juce::String input; ///< the file path as given, or the generator's description
    juce::String output; ///< the file path as given
    juce::String outputFormat; ///< "WAV, 24-bit"
    RenderResult result;
    juce::int64 clippedSamples = 0; ///< samples the output format cut at full scale
    float clippedPeak = 0.0f; ///< the largest of them before the cut (linear)
    int blockSize = 0;
    bool latencyCompensated = false;
    juce::String fftEngine;
    /** The instruction set the saturation and amplifier kernels run on: "SSE2" or "AVX2+FMA". */
    juce::String vectorPath;
    std::vector<ChangedSetting> settings;
    juce::StringArray notes; ///< facts worth a sentence, such as "the output equals the input"
    juce::StringArray filesWritten; ///< every file the run created, in order
};

/** The parameters of `processor` that are not at their defaults, in catalogue order. */
std::vector<ChangedSetting> collectChangedSettings (juce::AudioProcessor& processor);

/** The summary as aligned "label  value" lines for a person. */
juce::String formatSummaryText (const RenderSummary& summary);

/** The summary as one JSON object on one line. Levels are in dBFS rounded to 0.01 dB, with null
    for silence (minus infinity has no JSON spelling). */
juce::String formatSummaryJson (const RenderSummary& summary);

/** A level in dBFS for people: "-6.02 dBFS", or "-inf dBFS" for silence. */
juce::String formatDecibels (double linear);

/** The warning for an output that the file format clipped, naming the count, the peak and the two
    ways out: float output, or an output gain that brings the peak under full scale. Empty when
    nothing was clipped. `outputGainDb` is the current "output" parameter. */
juce::String describeClipping (const RenderSummary& summary, const juce::File& output, float outputGainDb);

} // namespace corvo::render
