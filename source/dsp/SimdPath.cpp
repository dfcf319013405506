#include "dsp/SimdPath.h"

#include <cstdlib>
#include <cstring>

namespace corvo
{

bool avx2Available() noexcept
{
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && ! defined(_WIN32)
    // libgcc's feature bits include the operating system's consent (XGETBV) for the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    // Windows builds stay on the baseline: MinGW does not align the stack for 32-byte spills.
    return false;
#endif
}

namespace
{
    SimdPath choosePath() noexcept
    {
        if (const auto* forced = std::getenv (simdPathVariable))
            if (std::strcmp (forced, "baseline") == 0 || std::strcmp (forced, "sse2") == 0)
                return SimdPath::baseline;

        return avx2Available() ? SimdPath::avx2 : SimdPath::baseline;
    }
} // namespace

SimdPath activeSimdPath() noexcept
{
    static const auto path = choosePath();
    return path;
}

const char* simdPathName (SimdPath path) noexcept
{
    return path == SimdPath::avx2 ? "AVX2+FMA" : "SSE2";
}

} // namespace corvo
