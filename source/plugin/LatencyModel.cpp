#include "plugin/LatencyModel.h"

#include <algorithm>
#include <cmath>

namespace corvo
{

namespace
{
    // The tail beyond the reported latency at d = 1: the longest kernel's ring-out and the dynamic release.
    constexpr int tailSamples = 65536;

    int truncatedIndex (float rawValue, int count) noexcept
    {
        if (! std::isfinite (rawValue) || rawValue <= 0.0f)
            return 0;
        // Compared before the cast: a corrupt value beyond int's range must not reach it.
        if (rawValue >= (float) (count - 1))
            return count - 1;
        return (int) rawValue;
    }
} // namespace

int rateMultiplierFor (double sampleRate) noexcept
{
    if (sampleRate <= 50000.0)
        return 1;
    if (sampleRate <= 100000.0)
        return 2;
    return 4;
}

int phaseModeLatency (int mode, int d) noexcept
{
    return phase::traitsOf (phase::phaseModeFromIndex (mode)).latency (d);
}

int phaseModeIndex (float rawValue) noexcept
{
    return truncatedIndex (rawValue, 4);
}

int saturationQualityIndex (float rawValue) noexcept
{
    return truncatedIndex (rawValue, 3);
}

int totalLatency (int mode, int quality, int d, const std::array<int, 3>& oversamplingLatency) noexcept
{
    const auto os = quality >= 1 ? oversamplingLatency[(size_t) std::min (quality, 2)] : 0;
    return phaseModeLatency (mode, d) + os;
}

double tailLengthSeconds (int reportedLatency, int d, double sampleRate) noexcept
{
    if (! (sampleRate > 0.0))
        return 0.0;
    return (double) (reportedLatency + tailSamples * d) / sampleRate;
}

} // namespace corvo
