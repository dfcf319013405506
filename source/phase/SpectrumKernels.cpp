// The product sum on the baseline path (SSE2, as the rest of the code is built), and the choice of
// path.

#include "phase/SpectrumKernels.h"

#include "phase/SpectrumKernelLoops.h"

namespace corvo::phase
{

void spectrum::productSumBaseline (const float* const* a, const float* const* b, int count, float* acc, int bins,
                                   size_t binStride) noexcept
{
    productSum (a, b, count, acc, bins, binStride);
}

ProductSum productSumFor (SimdPath path) noexcept
{
    return path == SimdPath::avx2 ? &spectrum::productSumAvx2 : &spectrum::productSumBaseline;
}

} // namespace corvo::phase
