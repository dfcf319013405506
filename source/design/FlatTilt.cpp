/*
 * Designs "Flat Tilt" as four high shelves placed and weighted by flatTiltShelves. It then scales
 * the first section's numerator so the whole cascade drops by the floor share of the gain.
 */
#include "FlatTilt.h"

#include <cmath>

namespace corvo::design
{

namespace
{
    constexpr double zeroTiltGainDb = 1e-12;

    /** The shelves' Q is not used by the matched shelf; any value in range will do. */
    constexpr double unusedShelfQ = 0.7071067811865476;
} // namespace

double flatTiltShelfFrequency (int shelf, double frequency, double sampleRate)
{
    return clampDesignFrequency (frequency * std::pow (2.0, flatTiltShelves[(size_t) shelf].octaveOffset), sampleRate);
}

int designFlatTilt (SectionCascade& out, double frequency, double gainDb, double sampleRate)
{
    // Near-zero gain skips the shelves and writes one default-constructed section, which the
    // header calls pass-through.
    if (std::abs (gainDb) < zeroTiltGainDb)
    {
        copyCoefficients (BiquadSection {}, out.sections[0]);
        return 1;
    }

    for (int i = 0; i < (int) flatTiltShelves.size(); ++i)
        designSectionAt (out, i, BiquadType::highShelf, flatTiltShelfFrequency (i, frequency, sampleRate),
                         gainDb * flatTiltShelves[(size_t) i].gainShare, unusedShelfQ, sampleRate);

    // Scaling one section's numerator scales the whole cascade. For g = 10 dB, this gives
    // 10^-0.4885 ≈ 0.325, which is -9.77 dB.
    const double floorGain = std::pow (10.0, -flatTiltFloorShare * gainDb / 20.0);
    auto& first = out.sections[0];
    first.b0 *= floorGain;
    first.b1 *= floorGain;
    first.b2 *= floorGain;

    return (int) flatTiltShelves.size();
}

} // namespace corvo::design
