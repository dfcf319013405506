#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace corvo::render
{

/** Where the renderer's output goes, block by block. */
class AudioSink
{
public:
    virtual ~AudioSink() = default;

    /** Appends numSamples frames of `block`, starting at startSample. */
    virtual void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) = 0;
};

/** Sample encoding of WAV, AIFF and FLAC output. Ogg Vorbis is always lossy. */
enum class SampleEncoding
{
    integer24, ///< 24-bit integer: returns a 24-bit or lower-resolution input exactly
    float32 ///< 32-bit IEEE float (WAV only): returns any input exactly, and keeps overs
};

/** Bit rate of Ogg Vorbis output: high enough that the codec's own colouring stays far below
    what the equaliser does. */
constexpr const char* oggQuality = "320 kbps";

/** True when the extension of `destination` names a format sorrel-render writes
    (.wav, .aiff, .aif, .flac, .ogg; any case). */
bool isSupportedOutputExtension (const juce::File& destination);

/** The format a destination gets, for the summary: "WAV, 24-bit", "Ogg Vorbis, 320 kbps". */
juce::String describeOutputFormat (const juce::File& destination, SampleEncoding encoding);

/** Writes an audio file in the format named by the extension of `formatFrom`, into `fileToWrite`
    (normally a SafeOutput's temporary file, which has a different name).

    Throws RenderError with ExitCode::outputError when the extension is not supported, the format
    cannot take this rate, channel count or encoding, or writing fails. */
class AudioFileSink : public AudioSink
{
public:
    AudioFileSink (const juce::File& fileToWrite, const juce::File& formatFrom, double sampleRate, int numChannels,
                   SampleEncoding encoding);
    ~AudioFileSink() override;

    void write (const juce::AudioBuffer<float>& block, int startSample, int numSamples) override;

    /** Completes the file (headers, codec flush) and closes it. Throws on a write failure. */
    void finish();

    /** True when the file cannot hold samples beyond full scale, so the writer cuts them there:
        the integer encodings. Float WAV keeps them, and so does Ogg Vorbis, whose codec works in
        floating point (a player may still clip them when it decodes to integers). */
    bool clipsBeyondFullScale() const noexcept { return clips; }

    /** Samples written so far whose magnitude was above full scale while the file clips them, and
        the largest of those magnitudes (0 when there was none). */
    juce::int64 getClippedSamples() const noexcept { return clippedSamples; }
    float getClippedPeak() const noexcept { return clippedPeak; }

private:
    [[noreturn]] void fail (const juce::String& problem) const;

    juce::File file;
    juce::FileOutputStream* stream = nullptr; ///< owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool clips = false;
    juce::int64 clippedSamples = 0;
    float clippedPeak = 0.0f;
};

} // namespace corvo::render
