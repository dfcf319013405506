#pragma once

#include <complex>

namespace corvo::design
{

/** The analogue (s-domain) reference response of a band at evalHz, with s = j evalHz / frequency: what
    the digital designs approximate, sampled by the FIR worker to correct or replace them.

    Bells, shelves, cuts, notch and allpass use the unclamped band frequency; the composite shapes use
    the same frequency ratios, gain shares and clamps (frequency to [20 Hz, 0.49 fs], Q to [0.1, 40]) as
    their digital sections; "Band Pass" uses the bilinear-warped frequency ratio, since its digital form is
    the bilinear one. The bell of type 0 takes q as the quality of the analogue bell itself; the band
    design scales it by 1/sqrt 2, which slopedAnalogueResponse reproduces. Unknown types give 1.
*/
std::complex<double> analogueBandResponse (double sampleRate, int type, double frequency, double gainDb, double q,
                                           double evalHz);

/** Second-order analogue shelf with Butterworth damping at s = j x (x = f / fc): the high shelf runs from
    1 to G = 10^(gainDb/20), the low shelf from G to 1. Its magnitude is the one designBiquad's matched
    shelves follow. */
std::complex<double> analogueShelfResponse (bool isHighShelf, double gainDb, double x);

/** Analogue bell (s^2 + s sqrt (G) / q + 1) / (s^2 + s / (q sqrt (G)) + 1) at s = j x: G at x = 1, the
    shape designBiquad's matched peak follows for the same q. */
std::complex<double> analogueBellResponse (double gainDb, double q, double x);

} // namespace corvo::design
