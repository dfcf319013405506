/*
 * Writes rendered audio to a file whose format is chosen by a destination's extension, through a
 * small table that maps extensions to the framework's format objects. The constructor checks the
 * format and encoding, opens the stream, builds the writer and records whether the file clips
 * samples. write() then appends blocks, counting samples above full scale when the file clips
 * them, and finish() completes and closes the file. Every failure goes through fail(), which
 * throws a RenderError that names the destination and not the temporary file being written.
 */
#include "AudioFileSink.h"

#include "RenderError.h"

namespace corvo::render
{

namespace
{
    // The extension is lower-cased first, so ".WAV" and ".Aif" are found too. An unknown extension
    // gives an empty pointer, which every caller treats as unsupported.
    std::unique_ptr<juce::AudioFormat> formatForExtension (const juce::File& file)
    {
        const auto extension = file.getFileExtension().toLowerCase();

        if (extension == ".wav")
            return std::make_unique<juce::WavAudioFormat>();

        if (extension == ".aiff" || extension == ".aif")
            return std::make_unique<juce::AiffAudioFormat>();

        if (extension == ".flac")
            return std::make_unique<juce::FlacAudioFormat>();

        if (extension == ".ogg")
            return std::make_unique<juce::OggVorbisAudioFormat>();

        return {};
    }

    // Only float32 asks the writer for 32 bits. integer24 asks for 24, and Ogg output is given
    // that same value.
    int bitsFor (SampleEncoding encoding)
    {
        constexpr int integerBits = 24;
        constexpr int floatBits = 32; // the WAV writer stores 32-bit samples as IEEE float

        return encoding == SampleEncoding::float32 ? floatBits : integerBits;
    }
} // namespace

bool isSupportedOutputExtension (const juce::File& destination)
{
    return formatForExtension (destination) != nullptr;
}

juce::String describeOutputFormat (const juce::File& destination, SampleEncoding encoding)
{
    const auto format = formatForExtension (destination);

    if (format == nullptr)
        return "unsupported";

    // Ogg output is described by its bit rate, because the sample encoding does not shape it.
    if (dynamic_cast<juce::OggVorbisAudioFormat*> (format.get()) != nullptr)
        return juce::String ("Ogg Vorbis, ") + oggQuality;

    // The framework's format names end in " file" ("WAV file"); the summary wants the format.
    const auto name = format->getFormatName().upToFirstOccurrenceOf (" file", false, true);
    return name + (encoding == SampleEncoding::float32 ? ", 32-bit float" : ", 24-bit");
}

// `file` keeps formatFrom, not fileToWrite, so error messages name the file the user asked for.
AudioFileSink::AudioFileSink (const juce::File& fileToWrite, const juce::File& formatFrom, double sampleRate,
                              int numChannels, SampleEncoding encoding)
    : file (formatFrom)
{
    const auto format = formatForExtension (formatFrom);

    if (format == nullptr)
        fail ("unsupported extension '" + formatFrom.getFileExtension() + "'; use .wav, .aiff, .aif, .flac or .ogg");

    const auto isWav = dynamic_cast<juce::WavAudioFormat*> (format.get()) != nullptr;

    // This check comes before the stream is created, so a refused combination leaves no file
    // behind.
    if (encoding == SampleEncoding::float32 && ! isWav)
        fail ("32-bit float output is written as WAV only");

    auto output = std::make_unique<juce::FileOutputStream> (fileToWrite);

    if (output->failedToOpen())
        fail (output->getStatus().getErrorMessage());

    // A format without a "320 kbps" option gets -1 from indexOf, which is raised to 0, its first
    // quality option.
    const auto qualityIndex = juce::jmax (0, format->getQualityOptions().indexOf (oggQuality));

    writer.reset (format->createWriterFor (output.get(), sampleRate, (unsigned int) numChannels, bitsFor (encoding), {},
                                           qualityIndex));

    if (writer == nullptr)
        fail (format->getFormatName() + " cannot store " + juce::String (numChannels) + " channel(s) at " +
              juce::String (sampleRate) + " Hz");

    // When it succeeds, the writer owns the stream, so the unique_ptr lets go and a raw pointer
    // stays for status checks. When it fails, fail() throws first and the unique_ptr still deletes
    // the stream.
    stream = output.release();
    // This is true only for integer24 in WAV, AIFF or FLAC.
    clips =
        encoding == SampleEncoding::integer24 && dynamic_cast<juce::OggVorbisAudioFormat*> (format.get()) == nullptr;
}

AudioFileSink::~AudioFileSink() = default;

void AudioFileSink::write (const juce::AudioBuffer<float>& block, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;

    // Each channel's sample is counted on its own. For example, a stereo frame at -1.3 on both
    // channels adds 2 to clippedSamples and raises clippedPeak to 1.3.
    if (clips)
    {
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
        {
            const auto* samples = block.getReadPointer (channel, startSample);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto magnitude = std::abs (samples[i]);

                if (magnitude > 1.0f)
                {
                    ++clippedSamples;
                    clippedPeak = juce::jmax (clippedPeak, magnitude);
                }
            }
        }
    }

    // After finish() the writer is null, so a later write throws instead of writing to a closed
    // file.
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (block, startSample, numSamples) ||
        stream->getStatus().failed())
        fail ("writing failed: " + stream->getStatus().getErrorMessage());
}

void AudioFileSink::finish()
{
    if (writer == nullptr)
        return;

    // flush() writes the WAV header and pushes buffered bytes to the file; its result is not
    // a failure signal (the codec writers return false as they have nothing to do there), the
    // stream's status is. AIFF and the codecs write their header or last frames when the writer is
    // destroyed.
    writer->flush();
    const auto status = stream->getStatus();
    // Destroying the writer deletes the stream it owns, so the status is read before this and the
    // raw pointer is cleared straight after.
    writer.reset();
    stream = nullptr;

    if (status.failed())
        fail ("finishing the file failed: " + status.getErrorMessage());
}

void AudioFileSink::fail (const juce::String& problem) const
{
    throw RenderError (ExitCode::outputError,
                       ("cannot write '" + file.getFullPathName() + "': " + problem).toStdString());
}

} // namespace corvo::render
