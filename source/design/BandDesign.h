#pragma once

#include "BandTypes.h"
#include "Biquad.h"

namespace corvo::design
{

/** Designs one band into the first sections of `out` and returns how many it filled (1 to 8), first
    section first; `out.count` is set to the same number.

    - Bell: one matched peak (the slope's "12 dB/oct" and "6 dB/oct"), or a steep band-pass bell of 2 to
      8 sections; a cut is the exact inverse of a boost with 4 % more Q, so cut and boost mirror.
    - Low/High Shelf: one magnitude-matched section at 12 dB/oct, else an order-N shelf.
    - Low/High Cut: Butterworth-based cuts of order 1 to 16 whose first pair takes the band's q.
    - Notch, Allpass, Band Pass: one section; Tilt, Flat Tilt and the composite shapes: fixed
      combinations of matched sections.

    The slope applies to types 0 to 4 only. Designs never fail: every candidate is checked and falls back
    along a fixed chain that ends in a design that always succeeds. A type code outside 0 to 20 writes
    nothing, leaves `out` (count included) untouched and returns 0. Only coefficients are written, so
    the sections' running state survives a redesign.
*/
int designBand (SectionCascade& out, double frequency, double gainDb, double q, int type, int slopeIndex,
                double sampleRate);

} // namespace corvo::design
