/*
 * Builds the 4x chain from two half-band stages and the 8x chain from three, and records each
 * chain's latency rounded up to whole host samples. chainFor maps a quality index to its chain
 * once prepare has run.
 */
#include "dsp/SaturationOversampling.h"

#include <cmath>

namespace corvo
{

namespace
{
    constexpr int stagesAt4x = 2, stagesAt8x = 3;
} // namespace

void SaturationOversampling::prepare (int maximumBlockSize, SimdPath path)
{
    x4.prepare (stageSpecs (stagesAt4x), maximumBlockSize, true, path);
    x8.prepare (stageSpecs (stagesAt8x), maximumBlockSize, true, path);
    prepared = true;

    // Indexed by quality; quality 0 runs with no chain and adds no latency. A fractional latency
    // rounds up, so 3.25 host samples reports 4.
    latency = { 0, (int) std::ceil (x4.latency()), (int) std::ceil (x8.latency()) };
}

void SaturationOversampling::reset() noexcept
{
    x4.reset();
    x8.reset();
}

HalfBandChain<float>* SaturationOversampling::chainFor (int quality) noexcept
{
    if (! prepared || quality <= 0)
        return nullptr;
    // Any quality above 1 gets the 8x chain.
    return quality == 1 ? &x4 : &x8;
}

} // namespace corvo
