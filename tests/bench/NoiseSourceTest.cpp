/*
 * Checks NoiseSource output against itself and against statistics. The stream must not depend on
 * the block size, must repeat after exactly loopLength frames, must look like uniform white noise
 * with uncorrelated channels, and must zero every channel it is not asked to fill. collect builds
 * a new source on each call, and the comparisons rely on two new sources giving the same stream.
 */
#include "NoiseSource.h"

#include <gtest/gtest.h>

namespace corvo::bench
{
namespace
{
    /** `numSamples` frames of a fresh source, fetched in blocks of `blockSize`. */
    juce::AudioBuffer<float> collect (int numSamples, int blockSize, int numChannels)
    {
        NoiseSource source (numChannels);
        juce::AudioBuffer<float> all (numChannels, numSamples);
        juce::AudioBuffer<float> block (numChannels, blockSize);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            // The last block may be shorter than blockSize, and only its first length frames are
            // copied.
            const auto length = juce::jmin (blockSize, numSamples - start);
            source.fill (block, numChannels, length);

            for (int channel = 0; channel < numChannels; ++channel)
                all.copyFrom (channel, start, block, channel, 0, length);
        }

        return all;
    }

    TEST (NoiseSource, SameStreamWhateverTheBlockSizeAcrossTheLoopEnd)
    {
        // Past the loop's end, so that the wrap inside a block is covered too.
        const auto numSamples = NoiseSource::loopLength + 1000;
        // Block size 1 is the reference because it never has a loop wrap inside a block.
        const auto reference = collect (numSamples, 1, 2);

        // The largest size holds the whole loop plus its wrap in a single first block.
        for (const auto blockSize : { 64, 500, 4096, NoiseSource::loopLength + 7 })
        {
            SCOPED_TRACE (blockSize);
            const auto blocks = collect (numSamples, blockSize, 2);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    ASSERT_EQ (blocks.getSample (channel, i), reference.getSample (channel, i)) << i;
        }

        // The loop repeats after loopLength frames, no sooner.
        EXPECT_EQ (reference.getSample (0, NoiseSource::loopLength), reference.getSample (0, 0));
        // Neighbouring frames differing rules out a loop of length 1.
        EXPECT_NE (reference.getSample (0, 1), reference.getSample (0, 0));
    }

    TEST (NoiseSource, WhiteAtItsPeakWithIndependentChannels)
    {
        const auto noise = collect (NoiseSource::loopLength, 512, 2);
        const auto n = noise.getNumSamples();
        double sumSquares = 0.0, crossProduct = 0.0, lagProduct = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const double left = noise.getSample (0, i);
            const double right = noise.getSample (1, i);
            sumSquares += left * left;
            crossProduct += left * right;
            // The lag-one product checks whiteness, since neighbouring samples of white noise
            // should not correlate.
            lagProduct += i > 0 ? left * noise.getSample (0, i - 1) : 0.0;
        }

        // Uniform on [-peak, peak] has a mean square of peak^2 / 3; unrelated samples correlate
        // within a few 1 / sqrt (n) of 0.
        const auto meanSquare = sumSquares / n;
        // Four standard errors of a correlation estimated over n samples.
        const auto limit = 4.0 / std::sqrt ((double) n);
        EXPECT_LE (noise.getMagnitude (0, n), NoiseSource::peak);
        // The mean square must lie within 1% of the uniform distribution's value.
        EXPECT_NEAR (meanSquare, NoiseSource::peak * NoiseSource::peak / 3.0, 0.01 * meanSquare);
        EXPECT_LT (std::abs (crossProduct / n / meanSquare), limit);
        EXPECT_LT (std::abs (lagProduct / n / meanSquare), limit);
    }

    TEST (NoiseSource, ClearsTheChannelsThatGetNoNoise)
    {
        NoiseSource source (2);
        juce::AudioBuffer<float> buffer (4, 128);

        for (int channel = 0; channel < 4; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 1.0f, 128);

        // Only channel 0 is requested, though the source was made for two. Channels 1 to 3 were
        // set to 1 beforehand, so a zero magnitude shows they were cleared.
        source.fill (buffer, 1, 128);

        EXPECT_GT (buffer.getMagnitude (0, 0, 128), 0.0f);
        // A magnitude below 1 shows that channel 0's prefilled 1s were replaced by noise.
        EXPECT_LT (buffer.getMagnitude (0, 0, 128), 1.0f);
        for (int channel = 1; channel < 4; ++channel)
            EXPECT_EQ (buffer.getMagnitude (channel, 0, 128), 0.0f) << channel;
    }
} // namespace
} // namespace corvo::bench
