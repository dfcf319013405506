#pragma once

#include "Biquad.h"

#include <array>

namespace corvo::design
{

/** One shelf of the "Flat Tilt" shape: placed octaveOffset octaves from the band frequency, carrying
    gainShare of the band gain. */
struct FlatTiltShelf
{
    double octaveOffset;
    double gainShare;
};

/** Four high shelves about 2.25 octaves apart whose sum rises nearly linearly in log frequency between
    the outer two; fitted for the flattest slope over the audio range. */
constexpr std::array<FlatTiltShelf, 4> flatTiltShelves { {
    { -3.72742934, 0.45516273 },
    { -1.47584868, 0.4496559 },
    { 0.76406507, 0.45118178 },
    { 3.0294852, 0.46203172 },
} };

/** Level of "Flat Tilt" below its lowest shelf, as a multiple of the band gain. The level above the
    highest shelf is then (sum of the shares - 0.9769494) g = 0.8410827 g. */
constexpr double flatTiltFloorShare = 0.9769494;

/** Centre frequency of shelf i: f 2^offset, clamped to [20 Hz, 0.49 fs]. */
double flatTiltShelfFrequency (int shelf, double frequency, double sampleRate);

/** Designs "Flat Tilt" into `out`: four matched high shelves, the first lowered by 0.9769494 g so the
    shape is centred on the band frequency; one pass-through section at zero gain. Returns the count. */
int designFlatTilt (SectionCascade& out, double frequency, double gainDb, double sampleRate);

} // namespace corvo::design
