#pragma once

#include "dsp/DoublePair.h"
#include "dsp/FastMath.h"
#include "dsp/SaturationShaper.h"

#include <array>
#include <cmath>

namespace corvo
{

/** The constants of Silk's compressor and soft limiter. */
namespace SilkCurve
{
    /** Compressor threshold (about -25.3 dBFS) and the exponent that gives its 4:1 ratio. */
    constexpr double threshold = 0.05427147401532797;
    constexpr double ratioExponent = 0.7498191933729563;

    /** Soft limiter: ceiling L, knee exponent n and 1 / n (to the precision the curve was fitted at). */
    constexpr double ceiling = 0.7114831619354971;
    constexpr double kneeExponent = 2.748398797106214;
    constexpr double kneeRoot = 0.36384821629703046;
} // namespace SilkCurve

/** The "Silk" saturation character: a 4:1 compressor above about -25.3 dBFS feeding a soft limiter, then
    a gentle lowpass above 6 kHz and a DC blocker.

    Per sample: an envelope follows |y| (3.7 ms attack, 16 ms release, one-pole); the input gain G is
    turned down by (T / env)^0.7498 once the envelope is above T = 0.0543; v = G s y goes through the
    limiter v / (1 + (|v| / L)^n)^(1/n) with L = 0.7115 and n = 2.748, and is divided by s again, so the
    output ceiling is L / s; an Audio EQ Cookbook lowpass (Q 0.705) at min (6000.8 Hz, 0.45 fs) darkens
    it; a one-pole DC blocker at 28.7 Hz removes what the compressor's asymmetry leaves.

    Threading: coefficients are computed on the audio thread at block rate (no allocation); state belongs
    to one band and one channel.
*/
struct SilkCoefficients
{
    /** The coefficients at processing rate `sampleRate` for a depth's constants. */
    static SilkCoefficients make (double sampleRate, const SatModeParams& mode) noexcept;

    double attack = 0.0, release = 0.0; ///< envelope step weights
    double inputGain = 1.0; ///< G before the compressor turns it down
    double scale = 1.0; ///< s
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0; ///< the lowpass, normalised
    double dcPole = 0.0, dcGain = 1.0; ///< p and (p + 1) / 2 of the DC blocker

    double logDrive = 0.0; ///< ln (G s): the uncompressed drive into the limiter, for SilkLanes
    double logCeiling = 0.0; ///< ln L
    double logThreshold = 0.0; ///< ln T
    double inverseScale = 1.0; ///< 1 / s
};

/** One band's Silk memory on one channel. */
struct SilkState
{
    double envelope = 0.0;
    double s1 = 0.0, s2 = 0.0; ///< lowpass, transposed direct form II
    double previousLowpass = 0.0, previousOutput = 0.0; ///< DC blocker

    /** True when every value is finite. */
    bool isFinite() const noexcept;

    /** Runs one sample through the chain. */
    double process (double y, const SilkCoefficients& c) noexcept;
};

/** The Silk memories of one band's two channels in the lanes of DoublePairs, for the run of a block.

    run does per lane what SilkState::process does sample by sample, with the exp and log of FastMath.h
    in place of the C library's, and the compressor and limiter worked in logarithms: with
    ln |v| = ln (G s) + ln |y| + 0.7498 (ln T - ln env) (the last term only above the threshold), the
    limited value is v / (1 + (|v| / L)^n)^(1/n) / s rearranged as in limit, with three logarithms and
    two exponentials where the direct form takes three and three; results agree with it to about 1e-14
    relative.
*/
struct SilkLanes
{
    DoublePair envelope, s1, s2, previousLowpass, previousOutput;

    /** The states of channels 0 and 1; with one channel, channel 0's state goes in both lanes. */
    static SilkLanes load (const std::array<SilkState, 2>& states, int numChannels) noexcept
    {
        const auto& l = states[0];
        const auto& r = states[numChannels > 1 ? 1 : 0];
        return { DoublePair::of (l.envelope, r.envelope), DoublePair::of (l.s1, r.s1), DoublePair::of (l.s2, r.s2),
                 DoublePair::of (l.previousLowpass, r.previousLowpass),
                 DoublePair::of (l.previousOutput, r.previousOutput) };
    }

    /** Writes the lanes back to the first `numChannels` states. */
    void store (std::array<SilkState, 2>& states, int numChannels) const noexcept
    {
        states[0] = { envelope.low(), s1.low(), s2.low(), previousLowpass.low(), previousOutput.low() };
        if (numChannels > 1)
            states[1] = { envelope.high(), s1.high(), s2.high(), previousLowpass.high(), previousOutput.high() };
    }

    /** The compressor and the limiter for the envelope `level` and the sample `y`: the limited value,
        before the lowpass.

        With w = n (ln |v| - ln L), the limiter's divisor (1 + (|v| / L)^n)^(1/n) is exp (softplus (w) / n),
        and softplus (w) = ln (1 + e^w) = max (w, 0) + ln (1 + e^-|w|). So the limited value is
        sign (y) exp (min (ln |v|, ln L) - ln (1 + e^-|w|) / n) / s: the same function as the direct form,
        whose exponential never overflows (its argument is at most 0) and whose logarithm only sees
        [1, 2]. A sample below 1e-300 gives 0 (the direct form gives a denormal).
    */
    template <typename V>
    CORVO_VECTOR_INLINE static V limit (V level, V y, const SilkCoefficients& c) noexcept
    {
        // What leaves the limiter passes a lowpass and is rounded to float: 1e-13 of it is far below
        // anything that shows, so the shorter polynomials serve.
        constexpr auto reduced = fastmath::Accuracy::reduced;
        const auto threshold = splat<V> (SilkCurve::threshold);
        const auto magnitude = absolute (y);

        // ln |v|, and ln (T / env) as ln T - ln env where the compressor acts (env > T > 0).
        auto logV = splat<V> (c.logDrive) + fastmath::logOfNormal<V, reduced> (magnitude);
        const auto compressing = greaterThan (level, threshold);
        if (anyLane (compressing))
            logV = logV +
                   keepWhere (compressing, splat<V> (SilkCurve::ratioExponent) *
                                               (splat<V> (c.logThreshold) - fastmath::logOfNormal<V, reduced> (level)));

        const auto logCeiling = splat<V> (c.logCeiling);
        const auto w = splat<V> (SilkCurve::kneeExponent) * (logV - logCeiling);
        const auto rest =
            fastmath::logOfOnePlus<V, reduced> (fastmath::expOfNonPositive<V, reduced> (splat<V> (0.0) - absolute (w)));
        const auto limited = fastmath::expOfNonPositive<V, reduced> (minimum (logV, logCeiling) -
                                                                     splat<V> (SilkCurve::kneeRoot) * rest) *
                             splat<V> (c.inverseScale);
        return keepWhere (greaterThan (magnitude, splat<V> (smallestSample)), copySign (limited, y));
    }

    /** Samples below this magnitude leave the limiter as 0: their logarithm stays far from exp's lower end. */
    static constexpr double smallestSample = 1.0e-300;

    /** Runs `frames` sample frames (left, right interleaved, 16-byte aligned) from `y` into `out`. */
    void run (const double* y, double* out, int frames, const SilkCoefficients& c) noexcept
    {
        runThrough ([y] (int k) { return DoublePair::loadAligned (y + 2 * k); },
                    [out] (int k, DoublePair, DoublePair u) { u.storeAligned (out + 2 * k); }, frames, c);
    }

    /** Runs `frames` frames that `next (k)` yields (a DoublePair for frame k, asked for in order) and hands
        each frame with its result to `take (k, y, u)`: a band loop's filter, Silk and the sum in one pass,
        with nothing stored between them. */
    template <typename Next, typename Take>
    CORVO_VECTOR_INLINE void runThrough (Next&& next, Take&& take, int frames, const SilkCoefficients& c) noexcept
    {
        using P = DoublePair;
        const auto attack = P::broadcast (c.attack), release = P::broadcast (c.release);
        const auto b0 = P::broadcast (c.b0), b1 = P::broadcast (c.b1), b2 = P::broadcast (c.b2);
        const auto a1 = P::broadcast (c.a1), a2 = P::broadcast (c.a2);
        const auto dcGain = P::broadcast (c.dcGain), dcPole = P::broadcast (c.dcPole);

        const auto follow = [&] (P level)
        {
            envelope = envelope + (level - envelope) * select (greaterThan (level, envelope), attack, release);
            return envelope;
        };
        const auto darken = [&] (P limited)
        {
            const auto lowpassed = b0 * limited + s1;
            s1 = b1 * limited - a1 * lowpassed + s2;
            s2 = b2 * limited - a2 * lowpassed;
            previousOutput = (lowpassed - previousLowpass) * dcGain + dcPole * previousOutput;
            previousLowpass = lowpassed;
            return previousOutput;
        };

        // Two frames at a time: the envelope and the lowpass are short recursions, the compressor and
        // limiter between them a long chain (log, exp, log, exp) that depends only on the frame's own
        // sample and envelope. Two frames' chains side by side, and the next pair's recursions, fill the
        // time each waits on its results.
        int k = 0;
        for (; k + 3 < frames; k += 4)
        {
            const P y[4] = { next (k), next (k + 1), next (k + 2), next (k + 3) };
            const P level[4] = { follow (absolute (y[0])), follow (absolute (y[1])), follow (absolute (y[2])),
                                 follow (absolute (y[3])) };
            const auto limited = limit (FourFrames { { level[0], level[1] }, { level[2], level[3] } },
                                        FourFrames { { y[0], y[1] }, { y[2], y[3] } }, c);
            take (k, y[0], darken (limited.first.first));
            take (k + 1, y[1], darken (limited.first.second));
            take (k + 2, y[2], darken (limited.second.first));
            take (k + 3, y[3], darken (limited.second.second));
        }
        for (; k + 1 < frames; k += 2)
        {
            const auto first = next (k);
            const auto second = next (k + 1);
            const auto level = TwoFrames { follow (absolute (first)), follow (absolute (second)) };
            const auto limited = limit (level, TwoFrames { first, second }, c);
            take (k, first, darken (limited.first));
            take (k + 1, second, darken (limited.second));
        }
        if (k < frames)
        {
            const auto sample = next (k);
            take (k, sample, darken (limit (follow (absolute (sample)), sample, c)));
        }
    }
};

} // namespace corvo
