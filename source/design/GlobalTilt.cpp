#include "GlobalTilt.h"

namespace corvo::design
{

namespace
{
    /** The shelves ignore Q; this is the value the pipeline has always passed. */
    constexpr double tiltShelfQ = 0.70710678;
} // namespace

int designGlobalTilt (SectionCascade& out, double tiltDb, double sampleRate)
{
    designBiquad (BiquadType::lowShelf, globalTiltFrequency, -tiltDb / 2.0, tiltShelfQ, sampleRate, out.sections[0]);
    designBiquad (BiquadType::highShelf, globalTiltFrequency, tiltDb / 2.0, tiltShelfQ, sampleRate, out.sections[1]);
    return globalTiltSections;
}

} // namespace corvo::design
