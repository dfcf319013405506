#pragma once

#include "Biquad.h"

namespace corvo::design
{

/** Pivot frequency of the global tilt control. */
constexpr double globalTiltFrequency = 650.0;

/** Sections the global tilt uses per channel. */
constexpr int globalTiltSections = 2;

/** Designs the global tilt of tiltDb into the first two sections of `out`: a matched low shelf of
    -tiltDb/2 and a matched high shelf of +tiltDb/2, both at 650 Hz, so the bottom sits at -tiltDb/2, the
    top at +tiltDb/2 and 650 Hz at 0 dB. Returns 2. */
int designGlobalTilt (SectionCascade& out, double tiltDb, double sampleRate);

} // namespace corvo::design
