/*
 * Handles the optional response CSV and PNG outputs, and lets a processor settle without any
 * audio. The constructor creates both outputs, write() computes the curve once and fills whichever
 * temporary files exist, and commit() moves them into place and records their paths, so write must
 * come before commit. settleProcessor renders a quarter second of silence into a sink that keeps
 * nothing.
 */
#include "ResponseOutputs.h"

#include "Renderer.h"
#include "ResponsePlot.h"

namespace corvo::render
{

namespace
{
    /** Longer than the slowest smoother (30 ms) many times over, at any block size the tool takes. */
    constexpr double settleSeconds = 0.25;

    /** Silence of any length, for running a processor without an input. */
    class SilentSource : public SignalSource
    {
    public:
        SilentSource (double sampleRate, int numChannels, juce::int64 numSamples)
            : rate (sampleRate), channels (numChannels), length (numSamples)
        {
        }

        double getSampleRate() const override { return rate; }
        int getNumChannels() const override { return channels; }
        juce::int64 getLengthInSamples() const override { return length; }
        juce::String getDescription() const override { return "silence"; }
        void read (juce::AudioBuffer<float>& dest, int startSample, int numSamples) override
        {
            // Clearing the requested span makes every read silent, whatever the buffer held
            // before.
            dest.clear (startSample, numSamples);
        }

    private:
        double rate;
        int channels;
        juce::int64 length;
    };

    class DiscardingSink : public AudioSink
    {
    public:
        // Drops every block; only the processor's state after the run matters.
        void write (const juce::AudioBuffer<float>&, int, int) override {}
    };
} // namespace

ResponseOutputs::ResponseOutputs (const juce::String& csvFile, const juce::String& pngFile, bool overwrite,
                                  const juce::Array<juce::File>& inputs, const juce::Array<juce::File>& otherOutputs)
    : csvPath (csvFile), pngPath (pngFile)
{
    // An empty path gives a null output, which is what makes each file optional.
    csv = createRunOutput (csvPath, "--response-csv file", overwrite, inputs, otherOutputs);

    // Adds the CSV's resolved destination to the taken names, so the PNG cannot name the same
    // file.
    auto taken = otherOutputs;
    if (csv != nullptr)
        taken.add (csv->getDestination());

    png = createRunOutput (pngPath, "--response-png file", overwrite, inputs, taken);
}

ResponseCurve ResponseOutputs::write (const CorvoEQAudioProcessor& processor)
{
    const auto curve = computeResponse (processor);

    if (csv != nullptr)
    {
        const auto text = formatResponseCsv (curve);
        // Written as the string's raw UTF-8 bytes, without a terminating zero.
        csv->writeContent (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    if (png != nullptr)
        png->writeContent (plot::encodePng (drawResponsePlot (curve, responsePlotTitle)));

    return curve;
}

void ResponseOutputs::commit (juce::StringArray& filesWritten)
{
    if (csv != nullptr)
    {
        csv->commit();
        filesWritten.add (csvPath);
    }

    if (png != nullptr)
    {
        png->commit();
        filesWritten.add (pngPath);
    }
}

void settleProcessor (CorvoEQAudioProcessor& processor, double sampleRate, int numChannels, int blockSize)
{
    // ceil gives a whole sample count: 11025 samples at 44.1 kHz and 12000 at 48 kHz.
    SilentSource silence (sampleRate, numChannels, (juce::int64) std::ceil (sampleRate * settleSeconds));
    DiscardingSink sink;
    renderSignal (processor, silence, sink, { blockSize, false });
}

} // namespace corvo::render
