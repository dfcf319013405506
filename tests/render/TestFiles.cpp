/*
 * Provides the shared helpers for render tests. TempDirectory makes a uniquely named directory
 * under the system temporary folder, lists its entries for before-and-after comparisons and
 * deletes everything when destroyed. readAudioFile and writeWavFile move whole buffers between
 * files and memory through JUCE's audio formats, throwing std::runtime_error when a file cannot be
 * read or written. maxAbsDifference compares two buffers sample by sample.
 */
#include "TestFiles.h"

#include <limits>
#include <stdexcept>
#include <unistd.h>

namespace corvo::render::test
{

TempDirectory::TempDirectory()
{
    // ctest runs tests in parallel processes: the process ID and a random part keep them apart.
    directory = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("sorrel-render-test-" + juce::String (getpid()) + "-" +
                                   juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));

    // An existing directory is refused as well, so two instances never share one; the constructor
    // throws rather than hand out a directory it did not make.
    if (directory.exists() || ! directory.createDirectory())
        throw std::runtime_error ("cannot create a temporary directory");
}

TempDirectory::~TempDirectory()
{
    // Runs whenever the object goes out of scope, so files a test leaves behind are removed even
    // when it fails.
    directory.deleteRecursively();
}

juce::StringArray TempDirectory::listEntries() const
{
    juce::StringArray names;

    for (const auto& entry : directory.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (entry.getFileName());

    // Sorted case-sensitively so that two listings of the same directory compare equal with
    // EXPECT_EQ.
    names.sort (false);
    return names;
}

AudioFileContent readAudioFile (const juce::File& file)
{
    juce::AudioFormatManager formats;
    // Registers WAV, AIFF and the other basic formats, so readers are found by the file's content.
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::unique_ptr<juce::InputStream> (file.createInputStream())));

    if (reader == nullptr)
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());

    AudioFileContent content;
    content.sampleRate = reader->sampleRate;
    content.bitsPerSample = reader->bitsPerSample;
    content.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Reads every frame from the start of the file into the freshly sized buffer.
    reader->read (&content.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return content;
}

void writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate, int bits)
{
    // FileOutputStream appends to an existing file, so the old file is deleted first to start from
    // an empty one.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bits, {}, 0));

    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());

    // Once createWriterFor succeeds the writer owns the stream; on failure the unique_ptr still
    // owns it and deletes it.
    stream.release();
    // The writer completes the file when it is destroyed at the end of this function.
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Infinity makes every tolerance check fail when channel or frame counts differ.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float difference = 0.0f;

    // The largest difference over all channels and frames, e.g. samples of 0.5 and 0.25 give 0.25.
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            difference = juce::jmax (difference, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));

    return difference;
}

} // namespace corvo::render::test
