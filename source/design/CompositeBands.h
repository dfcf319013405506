#pragma once

#include "Biquad.h"

namespace corvo::design::detail
{

/** Designs the composite shapes (types 6, 7, 8, 10 to 18) into `out` and returns the count, or 0 for
    any other type. */
int designCompositeBand (SectionCascade& out, int type, double frequency, double gainDb, double q, double sampleRate);

/** Half-width in octaves of the "Flat Top" plateau edges: h = 2^(w/2) with w = clamp (sqrt 2 / q, 0.5, 6). */
double flatTopHalfWidthRatio (double q);

// Fixed parts of the composite shapes, shared with their analogue references.
constexpr double swordNarrowQScale = 4.0;
constexpr double swordWideQScale = 0.5;
constexpr double swordWideShare = 0.35;
constexpr double passiveLoDipRatio = 2.8;
constexpr double passiveLoDipQ = 0.9;
constexpr double passiveLoMaxDipDb = 10.0;
constexpr double passiveHiMinQ = 0.35;
constexpr double passiveHiMaxQ = 2.5;
constexpr double punchBellQPerDb = 1.0 / 9.0;
constexpr double punchDipShare = -0.18;
constexpr double punchDipQ = 1.2;
constexpr double punchLowDipRatio = 1.35;
constexpr double punchHighDipRatio = 0.75;
constexpr double britHighpassQ = 1.0;
constexpr double britShelfLowRatio = 0.7;
constexpr double britShelfHighRatio = 1.6;
constexpr double britBellQScale = 0.5;

} // namespace corvo::design::detail
