/*
 * Opens the renderer's input as a SignalSource: a "gen:" input becomes a GeneratedSignal, and
 * anything else becomes a FileSignal that reads an audio file. FileSignal validates everything in
 * its constructor, checking existence, kind, access, format, channel count and then rate and
 * length, so each failure gets its own ExitCode::inputError message. After that, read streams
 * frames in order from an internal position and pads with silence past the end, so callers may
 * keep reading after the file runs out.
 */
#include "SignalSource.h"

#include "CommandLine.h"
#include "FilePaths.h"
#include "GeneratedSignal.h"
#include "RenderError.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace corvo::render
{

namespace
{
    // Always throws; every file problem in this source uses ExitCode::inputError.
    [[noreturn]] void inputError (const juce::String& message)
    {
        throw RenderError (ExitCode::inputError, message.toStdString());
    }

    /** An audio file, streamed through the framework's reader for its format. */
    class FileSignal : public SignalSource
    {
    public:
        FileSignal (const juce::File& fileToRead, const juce::String& pathAsGiven) : description (pathAsGiven)
        {
            if (! fileToRead.exists())
                inputError ("input '" + pathAsGiven + "' does not exist");

            if (fileToRead.isDirectory())
                inputError ("input '" + pathAsGiven + "' is a directory, not an audio file");

            if (! fileToRead.hasReadAccess())
                inputError ("input '" + pathAsGiven + "' is not readable");

            formats.registerBasicFormats();
            // By content, not by extension: a WAV file is read whatever it is called.
            reader.reset (
                formats.createReaderFor (std::unique_ptr<juce::InputStream> (fileToRead.createInputStream())));

            if (reader == nullptr)
                inputError ("cannot read '" + pathAsGiven + "': not a WAV, AIFF, FLAC or Ogg Vorbis file, or damaged");

            if (reader->numChannels < 1 || reader->numChannels > 2)
                inputError ("input '" + pathAsGiven + "' has " + juce::String (reader->numChannels) +
                            " channels; only mono and stereo are supported");

            if (reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
                inputError ("input '" + pathAsGiven + "' has no valid sample rate or length");
        }

        double getSampleRate() const override { return reader->sampleRate; }
        int getNumChannels() const override { return (int) reader->numChannels; }
        juce::int64 getLengthInSamples() const override { return reader->lengthInSamples; }
        juce::String getDescription() const override { return description; }

        void read (juce::AudioBuffer<float>& dest, int startSample, int numSamples) override
        {
            // The part of the request still inside the file, clamped to 0..numSamples. With length
            // 1000, position 900 and a request of 256, 100 frames are read and 156 cleared; from
            // position 1200 on, none are read.
            const auto available =
                (int) juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, reader->lengthInSamples - position);

            if (available > 0 && ! reader->read (&dest, startSample, available, position, true, true))
                inputError ("reading '" + description + "' failed at sample " + juce::String (position));

            // The missing tail is zeroed on every channel of dest, which gives the silence past
            // the end.
            if (available < numSamples)
                for (int channel = 0; channel < dest.getNumChannels(); ++channel)
                    dest.clear (channel, startSample + available, numSamples - available);

            // Advances by the whole request, silence included, so position may pass
            // lengthInSamples; the clamp then keeps `available` at 0.
            position += numSamples;
        }

    private:
        juce::AudioFormatManager formats;
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::String description;
        // Index of the next frame to read from the file.
        juce::int64 position = 0;
    };
} // namespace

std::unique_ptr<SignalSource> openSignalSource (const juce::String& input, const SignalShape& shape)
{
    if (isGeneratedInput (input))
        return std::make_unique<GeneratedSignal> (parseGeneratorSettings (input, shape), shape);

    // resolvePath gives the File to open, while messages keep the path exactly as typed.
    return std::make_unique<FileSignal> (resolvePath (input), input);
}

} // namespace corvo::render
