// The real transform pair against a plain DFT at the sizes the engines use, whichever plan each size
// gets, and the committed wisdom against the sizes it must cover.

#include "phase/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using namespace corvo::phase;

/** Sizes with an estimated plan (64, 65536) and sizes the committed wisdom covers (256 to 32768). */
const int sizesToCheck[] = { 64, 256, 1024, 8192, 32768, 65536 };

/** Bin k of the DFT of `x`, in double precision. */
std::complex<double> directBin (const std::vector<double>& x, int k)
{
    const auto n = (double) x.size();
    std::complex<double> sum;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const auto angle = -2.0 * M_PI * (double) k * (double) i / n;
        sum += x[i] * std::complex<double> (std::cos (angle), std::sin (angle));
    }
    return sum;
}

TEST (RealFft, ForwardMatchesDirectDftAndInverseUndoesIt)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<double> uniform (-1.0, 1.0);
    for (const auto size : sizesToCheck)
    {
        SCOPED_TRACE (size);
        RealFft fft (size);
        std::vector<double> x ((size_t) size);
        for (auto& v : x)
            v = uniform (random);

        auto time = allocateFloats ((size_t) size);
        auto spectrum = allocateFloats ((size_t) size + 2);
        for (int i = 0; i < size; ++i)
            time[(size_t) i] = (float) x[(size_t) i];
        fft.forward (time.get(), spectrum.get());

        // Single precision: errors grow about as sqrt(size) times the float step of the bins' size.
        const auto binTolerance = 2e-5 * std::sqrt ((double) size);
        for (const auto k : { 0, 1, 7, size / 4 + 3, size / 2 - 1, size / 2 })
        {
            const auto expected = directBin (x, k);
            EXPECT_NEAR (spectrum[(size_t) (2 * k)], expected.real(), binTolerance) << "bin " << k;
            EXPECT_NEAR (spectrum[(size_t) (2 * k + 1)], expected.imag(), binTolerance) << "bin " << k;
        }

        auto back = allocateFloats ((size_t) size);
        fft.inverse (spectrum.get(), back.get());
        double worst = 0.0;
        for (int i = 0; i < size; ++i)
            worst = std::max (worst, std::abs ((double) back[(size_t) i] / size - x[(size_t) i]));
        EXPECT_LT (worst, 1e-5);
    }
}

TEST (RealFft, EngineSizesRunTheCommittedAlgorithms)
{
    // The wisdom names FFTW 3.3.10's codelets, some of them AVX: elsewhere every size falls back to
    // an estimated plan, which the test above covers.
    if (std::strncmp (RealFft::engineName(), "FFTW 3.3.10 ", 12) != 0 || ! __builtin_cpu_supports ("avx"))
        GTEST_SKIP() << "the committed wisdom was measured with FFTW 3.3.10 on a CPU with AVX";

    for (int size = 256; size <= 32768; size *= 2)
        EXPECT_TRUE (RealFft (size).fromWisdom()) << size;
    EXPECT_FALSE (RealFft (128).fromWisdom());
    EXPECT_FALSE (RealFft (65536).fromWisdom());
}
} // namespace
