// The product sum (eight bins to a vector) and dot product (four doubles) on the AVX2 path,
// multiply-adds fused. This file alone is
// compiled with AVX2 and FMA enabled; it runs only where activeSimdPath() chose it.

#include "phase/SpectrumKernelLoops.h"
#include "phase/SpectrumKernels.h"

namespace corvo::phase
{

void spectrum::productSumAvx2 (const float* const* a, const float* const* b, int count, float* acc, int bins,
                               size_t binStride) noexcept
{
    productSum (a, b, count, acc, bins, binStride);
}

double spectrum::dotProductAvx2 (const double* h, const double* x, int n) noexcept
{
    return dotProduct (h, x, n);
}

} // namespace corvo::phase
