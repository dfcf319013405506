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

double spectrum::dotProductBaseline (const double* h, const double* x, int n) noexcept
{
    return dotProduct (h, x, n);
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
