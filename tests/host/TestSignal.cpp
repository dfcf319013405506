/*
 * Builds a repeatable test signal, drives a processor the way a host does, block by block, and
 * measures what comes out. processInBlocks copies each slice of the input into one reusable work
 * buffer, processes it in place and copies it back out. maxAbsDifference and countNonFinite scan
 * every channel and sample to judge the output.
 */
#include "TestSignal.h"

namespace sorrel::hosttest
{

namespace
{
    constexpr double sineHz = 997.0;
    constexpr float sineGain = 0.5f; // -6 dBFS
    constexpr float noiseGain = 0.25f; // -12 dBFS
    // A fixed seed gives the same noise on every run, so outputs can be compared across runs.
    constexpr juce::int64 noiseSeed = 0x50127e1;
} // namespace

juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> signal (numChannels, numSamples);
    juce::Random noise (noiseSeed);

    // Channel 0 must exist. The phase is computed in double: at 48 kHz, sample 48 is 997 × 48 /
    // 48000 = 0.997 of a cycle.
    for (int i = 0; i < numSamples; ++i)
        signal.setSample (0, i,
                          sineGain * (float) std::sin (juce::MathConstants<double>::twoPi * sineHz * i / sampleRate));

    // One Random object serves all the noise channels, so each channel takes the next stretch of
    // the sequence and no two channels are equal.
    for (int ch = 1; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            signal.setSample (ch, i, noiseGain * (2.0f * noise.nextFloat() - 1.0f));

    return signal;
}

juce::AudioBuffer<float> processInBlocks (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          int blockSize, bool emptyBlockBefore)
{
    const auto numChannels = input.getNumChannels();
    const auto numSamples = input.getNumSamples();
    juce::AudioBuffer<float> output (numChannels, numSamples);
    juce::AudioBuffer<float> work (numChannels, juce::jmax (1, blockSize));
    juce::MidiBuffer midi;

    const auto run = [&] (int length)
    {
        // Wraps the work buffer's memory without copying it; a length of 0 gives the empty block.
        // processBlock writes its output in place into work.
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), numChannels, length);
        processor.processBlock (block, midi);
        // Clearing stops MIDI events the processor left behind from being fed into the next call.
        midi.clear();
    };

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // The last block takes the remainder: 48000 samples in 512-sample blocks gives 93 full
        // blocks and a final one of 384.
        const auto length = juce::jmin (blockSize, numSamples - start);

        if (emptyBlockBefore)
            run (0);

        for (int ch = 0; ch < numChannels; ++ch)
            work.copyFrom (ch, 0, input, ch, start, length);

        run (length);

        for (int ch = 0; ch < numChannels; ++ch)
            output.copyFrom (ch, start, work, ch, 0, length);
    }

    return output;
}

float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Shapes must match; only debug builds check this. Empty buffers give 0.
    jassert (a.getNumChannels() == b.getNumChannels() && a.getNumSamples() == b.getNumSamples());
    float worst = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return worst;
}

int countNonFinite (const juce::AudioBuffer<float>& buffer)
{
    int count = 0;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                ++count;

    return count;
}

} // namespace sorrel::hosttest
