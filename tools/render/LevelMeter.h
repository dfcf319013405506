#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace corvo::render
{

/** Peak and RMS of a signal fed in blocks, over all its channels together. */
class LevelMeter
{
public:
    /** Measures numSamples frames of every channel of `block` from startSample. */
    void add (const juce::AudioBuffer<float>& block, int startSample, int numSamples);

    /** Largest absolute sample value. */
    float getPeak() const noexcept { return peak; }

    /** Root mean square over every sample of every channel; 0 before anything was added. */
    double getRms() const noexcept;

private:
    float peak = 0.0f;
    double sumOfSquares = 0.0;
    juce::int64 numValues = 0;
};

/** 20 log10 of a linear level; minus infinity for silence. */
double toDecibels (double linear) noexcept;

} // namespace corvo::render
