#pragma once

// A band filter bank over a real parameter tree at 48 kHz, with the few moves the tests make.

#include "FilterTestParameters.h"
#include "FilterTestSignals.h"

#include "design/BandDesign.h"
#include "dsp/BandFilterBank.h"
#include "dsp/CascadeRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace corvo::testing
{

class BandBankFixture : public ::testing::Test
{
protected:
    static constexpr double fs = 48000.0;

    /** Samples of one 30 ms ramp at 48 kHz. */
    const int ramp = bandRampSamples (fs);

    FilterTestParameters params;
    std::unique_ptr<BandFilterBank> bank = std::make_unique<BandFilterBank>();
    BandUpdateContext context;

    void setBand (int band, int type, float frequencyHz, float gainDb, float q, int slope = 0, bool on = true)
    {
        params.setBand (band, "on", on ? 1.0f : 0.0f);
        params.setBand (band, "type", (float) type);
        params.setBand (band, "freq", frequencyHz);
        params.setBand (band, "gain", gainDb);
        params.setBand (band, "q", q);
        params.setBand (band, "slope", (float) slope);
    }

    void prepare() { bank->prepare (fs, params.pointers()); }

    void update (int numSamples, int blocks = 1)
    {
        for (int i = 0; i < blocks; ++i)
            bank->updateBandFilters (params.pointers(), context, numSamples);
    }

    /** Enough blocks of 64 for every ramp to land. */
    void settle() { update (64, ramp / 64 + 2); }

    /** Blocks of numSamples a 30 ms ramp takes. */
    int rampBlocks (int numSamples) const { return (ramp + numSamples - 1) / numSamples; }

    /** Fraction of a 30 ms ramp done after k blocks of numSamples. */
    double rampDone (int k, int numSamples) const { return std::min (1.0, (double) (k * numSamples) / ramp); }

    /** Checks that both channels of a band run exactly the design `designBand` gives for these settings,
        judged by the response at five frequencies around the band's. */
    void expectDesignedAs (int band, int type, double frequencyHz, double gainDb, double q, int slope,
                           double toleranceDb = 1e-4)
    {
        design::SectionCascade expected;
        design::designBand (expected, frequencyHz, gainDb, q, type, slope, fs);

        ASSERT_EQ (bank->sectionCount (band), expected.count);
        EXPECT_TRUE (sameCoefficients (bank->cascade (band, 0), bank->cascade (band, 1)));

        for (const double ratio : { 0.25, 0.5, 1.0, 2.0, 4.0 })
        {
            const auto f = std::min (frequencyHz * ratio, 0.45 * fs);
            EXPECT_NEAR (cascadeDb (bank->cascade (band, 0), f, fs), cascadeDb (expected, f, fs), toleranceDb)
                << "at " << f << " Hz";
        }
    }

    /** Puts running state into every section of a band, as audio would. */
    void runNoiseThrough (int band)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            auto& c = bank->cascade (band, channel);
            for (int n = 0; n < 100; ++n)
                processSample (c, (n % 7) - 3.0);
        }
    }
};

} // namespace corvo::testing
