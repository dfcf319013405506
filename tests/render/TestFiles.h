#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace corvo::render::test
{

/** A fresh directory under the system's temporary folder, removed with everything in it. */
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();

    const juce::File& getFile() const noexcept { return directory; }
    juce::File operator/ (const juce::String& name) const { return directory.getChildFile (name); }

    /** Names of every entry, hidden ones included, sorted. */
    juce::StringArray listEntries() const;

private:
    juce::File directory;
};

/** An audio file read completely, with its rate. Throws std::runtime_error when unreadable. */
struct AudioFileContent
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
};

AudioFileContent readAudioFile (const juce::File& file);

/** Writes `samples` as a WAV file with the given bit depth (32: float). */
void writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits);

/** Largest absolute sample difference; infinity when the shapes differ. */
float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

} // namespace corvo::render::test
