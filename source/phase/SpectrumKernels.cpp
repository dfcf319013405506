// The product sum and dot product on the baseline path (SSE2, as the rest of the code is built), and
// the choice of path.

#include "phase/SpectrumKernels.h"

#include "phase/SpectrumKernelLoops.h"

namespace corvo::phase
{

void spectrum::productSumBaseline (const float* const* a, const float* const* b, int count, float* acc, int bins,
                                   size_t binStride) noexcept
{
    productSum (a, b, count, acc, bins, binStride);
}

void spectrum::dotProductBaseline (const double* h, const double* x, int n, double* y, int count) noexcept
{
    dotProducts (h, x, n, y, count);
}

DotProduct dotProductFor (SimdPath path) noexcept
{
    return path == SimdPath::avx2 ? &spectrum::dotProductAvx2 : &spectrum::dotProductBaseline;
}

ProductSum productSumFor (SimdPath path) noexcept
{
    return path == SimdPath::avx2 ? &spectrum::productSumAvx2 : &spectrum::productSumBaseline;
}

} // namespace corvo::phase
