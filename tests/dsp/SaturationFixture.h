#pragma once

// A saturation stage over a real parameter tree, with the few moves the saturation tests make: set a
// band, set the globals, run a signal through in host-sized blocks.

#include "FilterTestParameters.h"

#include "dsp/SaturationStage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace corvo::testing
{

/** Band type codes the saturation tests use. */
namespace KasType
{
    constexpr int bell = 0, lowShelf = 1, highShelf = 2, lowCut = 3, highCut = 4, notch = 5, tilt = 6, sword = 7,
                  allpass = 9, britHighpass = 16, flatTilt = 19, bandPass = 20;
}

/** Two channels of output samples. */
using StereoSignal = std::array<std::vector<float>, 2>;

/** A sine of `amplitude` at `frequencyHz`, the same on both channels. */
inline std::function<double (int, int)> sine (double frequencyHz, double amplitude, double sampleRate)
{
    return [=] (int, int k) { return amplitude * std::sin (2.0 * M_PI * frequencyHz * k / sampleRate); };
}

class SaturationFixture : public ::testing::Test
{
protected:
    double fs = 48000.0;
    int blockSize = 256;

    FilterTestParameters params;
    std::unique_ptr<SaturationStage> stage = std::make_unique<SaturationStage>();

    /** Index of the next sample the input function is asked for; runs continue the signal. */
    int position = 0;

    void setKas (int band, const char* suffix, float value) { params.set (kasParameterId (band + 1, suffix), value); }

    void setBand (int band, int type, float frequencyHz, float gainDb, int colour, float q = 1.0f, bool on = true)
    {
        setKas (band, "on", on ? 1.0f : 0.0f);
        setKas (band, "type", (float) type);
        setKas (band, "freq", frequencyHz);
        setKas (band, "gain", gainDb);
        setKas (band, "q", q);
        setKas (band, "color", (float) colour);
    }

    void setGlobals (float mixPercent, int depth = 0, bool residueOnly = false, int quality = 0)
    {
        params.set ("satMix", mixPercent);
        params.set ("satMode", (float) depth);
        params.set ("deEmph", residueOnly ? 1.0f : 0.0f);
        params.set ("satQuality", (float) quality);
    }

    void prepare()
    {
        stage->prepare (fs, blockSize, params.pointers());
        position = 0;
    }

    /** Runs `numSamples` of input (channel, index) through the stage in blocks of `blockSize`. */
    StereoSignal run (int numSamples, const std::function<double (int, int)>& input, int quality = 0, int channels = 2)
    {
        StereoSignal out;
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int done = 0; done < numSamples;)
        {
            const auto n = std::min (blockSize, numSamples - done);
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < n; ++k)
                    buffer.setSample (c, k, (float) input (c, position + k));

            stage->process (buffer, channels, n, quality, params.pointers());

            for (int c = 0; c < 2; ++c)
                out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c),
                                        buffer.getReadPointer (c) + n);
            done += n;
            position += n;
        }
        return out;
    }

    /** Samples in `seconds` at the host rate. */
    int samples (double seconds) const { return (int) std::lround (seconds * fs); }
};

} // namespace corvo::testing
