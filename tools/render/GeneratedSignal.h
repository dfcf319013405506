#pragma once

#include "SignalSource.h"

namespace corvo::render
{

/** The test signals sorrel-render can make instead of reading a file. */
enum class Waveform
{
    impulse, ///< one sample at `impulseSeconds`, silence elsewhere
    noise, ///< white noise from `seed`
    sweep, ///< exponential sine sweep from 20 Hz to 0.9 x Nyquist over the whole length
    sine, ///< sine at `frequency`
    demo ///< the demo programme: sweep, noise bursts, a chord
};

/** A parsed "gen:" INPUT. */
struct GeneratorSettings
{
    static constexpr juce::uint32 defaultNoiseSeed = 1;

    Waveform waveform = Waveform::noise;
    double impulseSeconds = 0.0;
    juce::uint32 seed = defaultNoiseSeed;
    double frequency = 0.0;
};

/** Level of every generated signal except the demo: peak 0.5, -6.02 dBFS, leaving room for boosts. */
constexpr float generatedPeak = 0.5f;

/** Lowest frequency of the sweep and its top as a fraction of the Nyquist frequency. */
constexpr double sweepStartHz = 20.0;
constexpr double sweepTopFractionOfNyquist = 0.9;

/** Parses "gen:impulse[:AT]", "gen:noise[:SEED]", "gen:sweep", "gen:sine:FREQ" or "gen:demo" and
    checks it against the shape (the impulse inside the signal, the sine below Nyquist).
    Throws RenderError with ExitCode::usage. */
GeneratorSettings parseGeneratorSettings (const juce::String& text, const SignalShape& shape);

/** A generated input. Every sample is a pure function of its channel and position, so the signal
    is identical whatever block sizes it is read in and on every run. */
class GeneratedSignal : public SignalSource
{
public:
    GeneratedSignal (const GeneratorSettings& settings, const SignalShape& shape);

    double getSampleRate() const override { return shape.sampleRate; }
    int getNumChannels() const override { return shape.channels; }
    juce::int64 getLengthInSamples() const override { return length; }
    juce::String getDescription() const override;
    void read (juce::AudioBuffer<float>& dest, int startSample, int numSamples) override;

    /** Sample `position` of `channel`; 0 outside the signal. */
    float sampleAt (int channel, juce::int64 position) const;

private:
    float sweepAt (juce::int64 position) const;

    GeneratorSettings settings;
    SignalShape shape;
    juce::int64 length = 0;
    juce::int64 impulsePosition = 0;
    juce::int64 readPosition = 0;
};

/** Uniform noise in [-1, 1) for a seed, channel and position: a counter-based hash (SplitMix64
    finaliser), so any sample can be computed on its own and the stream never depends on the order
    or size of reads. */
float uniformNoise (juce::uint32 seed, int channel, juce::int64 position) noexcept;

} // namespace corvo::render
