#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace corvo::render
{

/** Sample rate, length and channel count of a generated input. A file brings its own. */
struct SignalShape
{
    double sampleRate = 48000.0;
    double seconds = 5.0;
    int channels = 2;
};

/** Where the renderer's input comes from: a file or a generated signal, read front to back in
    blocks of any size. Reading past the end gives silence, so the renderer can flush a processor's
    latency without a special case. */
class SignalSource
{
public:
    virtual ~SignalSource() = default;

    virtual double getSampleRate() const = 0;
    virtual int getNumChannels() const = 0;
    virtual juce::int64 getLengthInSamples() const = 0;

    /** The file's path or the generator with its settings, for the summary. */
    virtual juce::String getDescription() const = 0;

    /** Fills numSamples frames of dest, from startSample on, with the next frames of the signal
        and advances by as many. dest has getNumChannels() channels. */
    virtual void read (juce::AudioBuffer<float>& dest, int startSample, int numSamples) = 0;
};

/** Opens INPUT: "gen:..." is generated with `shape`, anything else is read as an audio file.
    Throws RenderError: ExitCode::usage for a malformed "gen:" signal, ExitCode::inputError for a
    file that is missing, unreadable, in no supported format, or neither mono nor stereo. */
std::unique_ptr<SignalSource> openSignalSource (const juce::String& input, const SignalShape& shape);

} // namespace corvo::render
