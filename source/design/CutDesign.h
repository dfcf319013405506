#pragma once

#include "Biquad.h"

#include <optional>

/** Internals of the cut designs ("Low Cut" and "High Cut" at every slope), open to the tests so each
    candidate of a fallback chain can be checked on its own. */
namespace corvo::design::detail
{

/** Designs a highpass (isLowCut) or lowpass of the order cutSlopeOrder (slopeIndex) into the first
    sections of `out`: for an odd order a first-order-like section first, then the second-order pairs of
    a Butterworth response whose first pair's quality is scaled by q. Returns the count (1 to 8). */
int designCut (SectionCascade& out, bool isLowCut, double frequency, double q, int slopeIndex, double sampleRate);

/** Quality of pair k of an order-N cut: Butterworth 1 / (2 sin ((2k + 1) pi / (2N))), the first pair's
    times qc, each capped at maxCutPairQuality. */
double cutPairQuality (int order, int pairIndex, double qc);

/** Highest quality a cut pair is designed with. */
constexpr double maxCutPairQuality = 28.284271247461902;

/** The odd-order section at angle w = 2 pi fc / fs: fixed zeros and a denominator shared by the lowpass
    and highpass forms, so that their squared magnitudes add to 1 at every frequency and both are
    -3.01 dB at fc. */
BiquadSection oddCutSection (bool isLowCut, double w);

/** Highpass pair matched to the analogue asymptote near 0 Hz, to the analogue level at Nyquist and to
    |H| = Q at fc; fails when the match has no real solution or no stable one. */
std::optional<BiquadSection> highpassPairA (double w, double q);

/** Matched highpass pair whose damping is corrected for the pole frequency's compression near Nyquist;
    always yields a stable section. */
BiquadSection highpassPairB (double w, double q);

/** The highpass pair of the chain: A when q <= 1.5 and A succeeds, B otherwise. */
BiquadSection highpassPair (double w, double q);

/** Lowpass pair matched at 0 Hz, Nyquist and three interior points. */
std::optional<BiquadSection> lowpassPairA (double w, double q);

/** First-order fallback matched at 0.6 fc and fc. */
std::optional<BiquadSection> lowpassPairB (double w, double q);

/** Bilinear pair with a matched peak and Nyquist level. */
std::optional<BiquadSection> lowpassPairC (double w, double q);

/** One-pole lowpass; always stable. */
BiquadSection lowpassPairD (double w);

/** The lowpass pair of the chain: the first of A, B, C that passes the stability test, else D. */
BiquadSection lowpassPair (double w, double q);

/** Bilinear first-order highpass at angle w = 2 pi fc / fs (m = tan (w/2)); also the second section of
    "Brit HP". */
BiquadSection bilinearFirstOrderHighpass (double w);

} // namespace corvo::design::detail
