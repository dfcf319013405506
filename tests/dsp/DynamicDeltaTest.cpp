#include "FilterTestParameters.h"
#include "FilterTestSignals.h"

#include "design/BandDesign.h"
#include "design/BandTypes.h"
#include "dsp/DynamicBands.h"
#include "dsp/DynamicDelta.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace corvo
{
namespace
{
    using namespace corvo::testing;
    namespace BandType = design::BandType;

    constexpr double rate = 48000.0;

    /** |band at gain| in dB at a frequency. */
    double bandDb (const DeltaRequest& r, double gainDb, double frequency)
    {
        design::SectionCascade c;
        design::designBand (c, r.frequencyHz, gainDb, r.q, r.type, r.slope, rate);
        return cascadeDb (c, frequency, rate);
    }

    TEST (DynamicDelta, AddsExactlyTheChangeFromTheStaticToTheDynamicGain)
    {
        // Every gain type at a few slopes, boosts and cuts: delta = band(gS + gD) / band(gS).
        const int slopes[] = { design::Slope::db12, design::Slope::db48, design::Slope::db96 };
        const float gains[][2] = {
            { 6.0f, 4.0f }, { -9.0f, 6.0f }, { 3.0f, -12.0f }, { 0.0f, -6.0f }, { 24.0f, 18.0f }
        };
        int built = 0;

        for (int type = 0; type < BandType::count; ++type)
        {
            if (! design::hasGain (type))
                continue;
            for (const auto slope : slopes)
                for (const auto& g : gains)
                {
                    DeltaRequest r;
                    r.type = type;
                    r.slope = slope;
                    r.frequencyHz = 900.0;
                    r.q = 1.3;
                    r.staticGainDb = g[0];
                    r.offsetDb = g[1];

                    DynamicDelta delta;
                    delta.update (r, rate);
                    SCOPED_TRACE (::testing::Message()
                                  << "type " << type << " slope " << slope << " gS " << g[0] << " gD " << g[1]);
                    ASSERT_GT (delta.sectionCount(), 0);
                    ++built;

                    // Flat Tilt's dB response scales with its gain (to within 0.05 dB while the sum
                    // stays within its +/-24 dB design range), so its change is the band designed at
                    // the offset alone.
                    const auto flatTilt = type == BandType::flatTilt;
                    const auto checkRatio = ! flatTilt || std::abs (g[0] + g[1]) <= 24.0f;
                    for (const auto f : { 30.0, 200.0, 900.0, 2500.0, 9000.0, 20000.0 })
                    {
                        const auto ratio = bandDb (r, std::clamp (g[0] + g[1], -42.0f, 42.0f), f) - bandDb (r, g[0], f);
                        const auto expected = flatTilt ? bandDb (r, g[1], f) : ratio;
                        for (int side = 0; side < 2; ++side)
                        {
                            EXPECT_NEAR (cascadeDb (delta.cascade (side), f, rate), expected, 1e-6) << f << " Hz";
                            if (checkRatio)
                            {
                                EXPECT_NEAR (cascadeDb (delta.cascade (side), f, rate), ratio, flatTilt ? 0.05 : 1e-6)
                                    << f << " Hz";
                            }
                        }
                    }
                }
        }
        EXPECT_EQ (built, 15 * 3 * 5);
    }

    TEST (DynamicDelta, IsRemovedAtAnOffsetOfZeroAndRebuiltOnlyBeyondItsTolerances)
    {
        DeltaRequest r;
        r.staticGainDb = 6.0f;
        r.offsetDb = 3.0f;

        DynamicDelta delta;
        delta.update (r, rate);
        ASSERT_EQ (delta.sectionCount(), 2);

        // Run some signal so the states are not 0.
        std::vector<double> x (256, 0.25);
        delta.process (0, x.data(), (int) x.size());
        delta.process (1, x.data(), (int) x.size());
        const auto section = delta.cascade (0).sections[0];
        ASSERT_NE (section.s1, 0.0);

        // Within 0.01 dB: nothing is redesigned and the states run on.
        r.offsetDb = 3.005f;
        delta.update (r, rate);
        EXPECT_EQ (delta.cascade (0).sections[0].b0, section.b0);
        EXPECT_EQ (delta.cascade (0).sections[0].s1, section.s1);

        // Beyond it: new coefficients, the same states.
        r.offsetDb = 3.5f;
        delta.update (r, rate);
        EXPECT_NE (delta.cascade (0).sections[0].b0, section.b0);
        EXPECT_EQ (delta.cascade (0).sections[0].s1, section.s1);

        // A new slope (another section count) starts from cleared states.
        r.slope = design::Slope::db48;
        delta.update (r, rate);
        EXPECT_GT (delta.sectionCount(), 2);
        EXPECT_TRUE (statesCleared (delta.cascade (0)));
        delta.process (0, x.data(), (int) x.size());

        // Exactly 0: gone, states cleared.
        r.offsetDb = 0.0f;
        delta.update (r, rate);
        EXPECT_EQ (delta.sectionCount(), 0);
        EXPECT_TRUE (statesCleared (delta.cascade (0)));
    }

    TEST (DynamicDelta, ACascadeThatWouldNeedMoreThan16SectionsOrAnUnstableInverseIsRefused)
    {
        design::SectionCascade target, base, out;
        for (int i = 0; i < design::maxCascadeSections; ++i)
            designSectionAt (target, i, design::BiquadType::peak, 1000.0 + 100.0 * i, 3.0, 1.0, rate);
        base = target;
        designSectionAt (out, 0, design::BiquadType::peak, 500.0, 1.0, 1.0, rate);
        out.count = 1;
        const auto before = out;

        EXPECT_TRUE (buildDeltaCascade (target, 8, base, 8, out));
        EXPECT_EQ (out.count, 16);

        out = before;
        EXPECT_FALSE (buildDeltaCascade (target, 9, base, 8, out));
        EXPECT_EQ (out.count, 1);
        EXPECT_EQ (out.sections[0].b0, before.sections[0].b0);

        // A notch has its zeros on the unit circle: its inverse would have poles there.
        design::SectionCascade notch;
        designSectionAt (notch, 0, design::BiquadType::notch, 1000.0, 0.0, 2.0, rate);
        EXPECT_FALSE (buildDeltaCascade (target, 1, notch, 1, out));
        EXPECT_EQ (out.count, 1);
    }

    TEST (DynamicDeltas, NaturalPhaseLeavesTheOffsetToTheIirSectionsAndRoutingFollowsTheChannelMode)
    {
        FilterTestParameters params;
        for (int j = 0; j < 3; ++j)
        {
            params.setBand (j, "type", (float) BandType::bell);
            params.setBand (j, "freq", 1000.0f);
            params.setBand (j, "gain", 4.0f);
            params.setBand (j, "dynRange", 6.0f);
            params.setBand (j, "dynThr", -40.0f);
            params.setBand (j, "chan", (float) j); // Stereo, Mid, Side
            params.setBand (j, "on", 1.0f);
        }

        // Detected offsets from a loud sine in the bands.
        DynamicBands dynamics;
        dynamics.prepare (rate);
        // Left only: mid and side both carry half of it, so the Side band's detector hears it too.
        std::vector<float> loud (4800), quiet (4800, 0.0f);
        for (size_t k = 0; k < loud.size(); ++k)
            loud[k] = (float) (0.5 * std::sin (twoPi * 1000.0 * (double) k / rate));
        for (size_t start = 0; start < loud.size(); start += 64)
            dynamics.runDynamicDetectors (params.pointers(), loud.data() + start, quiet.data() + start, true, 64);
        for (int j = 0; j < 3; ++j)
            ASSERT_EQ (dynamics.gainDb (j), 6.0f);

        DynamicDeltas deltas;
        deltas.prepare (rate);
        const auto allBands = 0xFFFFFFu;

        deltas.updateDynamicDeltas (params.pointers(), dynamics, PhaseMode::naturalPhase, allBands);
        EXPECT_FALSE (deltas.anyActive());

        // A band outside the IIR set (its kernel still on the way) and the linear modes do get one.
        deltas.updateDynamicDeltas (params.pointers(), dynamics, PhaseMode::naturalPhase, allBands & ~1u);
        EXPECT_GT (deltas.delta (0).sectionCount(), 0);
        EXPECT_EQ (deltas.delta (1).sectionCount(), 0);

        deltas.updateDynamicDeltas (params.pointers(), dynamics, PhaseMode::linearPhase, allBands);
        for (int j = 0; j < 3; ++j)
            EXPECT_GT (deltas.delta (j).sectionCount(), 0);
        EXPECT_EQ (deltas.delta (3).sectionCount(), 0);

        // Stereo acts on mid and side, Mid on mid only, Side on side only; with one channel a Side
        // band does nothing.
        // A bell is exactly at its gain at its centre, so each delta adds the 6 dB offset there.
        const auto gainAt1k = std::pow (10.0, 6.0 / 20.0);
        std::vector<double> mid (9600), side (9600);
        for (size_t k = 0; k < mid.size(); ++k)
            mid[k] = side[k] = std::sin (twoPi * 1000.0 * (double) k / rate);
        double* channels[2] = { mid.data(), side.data() };
        deltas.process (channels, 2, (int) mid.size());

        const auto peakOfTail = [] (const std::vector<double>& x)
        {
            double peak = 0.0;
            for (auto k = x.size() / 2; k < x.size(); ++k)
                peak = std::max (peak, std::abs (x[k]));
            return peak;
        };
        // Mid: Stereo and Mid bands (two deltas); side: Stereo and Side bands (two deltas).
        EXPECT_NEAR (peakOfTail (mid), gainAt1k * gainAt1k, 2e-3);
        EXPECT_NEAR (peakOfTail (side), gainAt1k * gainAt1k, 2e-3);

        std::vector<double> mono (9600);
        for (size_t k = 0; k < mono.size(); ++k)
            mono[k] = std::sin (twoPi * 1000.0 * (double) k / rate);
        deltas.clear();
        deltas.updateDynamicDeltas (params.pointers(), dynamics, PhaseMode::cutBoost, allBands);
        double* one[2] = { mono.data(), nullptr };
        deltas.process (one, 1, (int) mono.size());
        EXPECT_NEAR (peakOfTail (mono), gainAt1k * gainAt1k, 2e-3);
    }

} // namespace
} // namespace corvo
