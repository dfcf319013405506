#pragma once

#include "Biquad.h"

namespace corvo::design::detail
{

/** The magnitude-matched second-order shelf behind designBiquad codes 1 and 2.

    Its squared analogue magnitude is M(u) = (G u^4 + x^4) / (u^4 / G + x^4) (u and x as fractions of
    Nyquist: the frequency looked at and the shelf frequency), matched at 0 Hz, at Nyquist and at two
    interior frequencies placed where the matching error is least. The high shelf runs from 0 dB to
    gainDb; the low shelf from gainDb to 0 dB; both pass half the gain at the shelf frequency. A gain of
    0 dB is designed as G = 1.00001 so the solution never divides by zero.
*/
void designMatchedShelf (bool isHighShelf, double frequency, double gainDb, double sampleRate, BiquadSection& out);

} // namespace corvo::design::detail
