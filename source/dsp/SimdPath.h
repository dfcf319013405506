#pragma once

namespace corvo
{

/** The instruction sets the vector kernels are built for. Every x86-64 has SSE2, the baseline; AVX2 with
    FMA is used where the processor and the operating system offer both.

    Threading: the choice is made once (the first call, normally from a prepare on the host thread) and
    read from any thread after that.
*/
enum class SimdPath
{
    baseline, ///< SSE2: 128-bit vectors
    avx2 ///< AVX2 and FMA: 256-bit vectors
};

/** The environment variable that forces the baseline path when set to "baseline" (or "sse2"), so that
    the baseline kernels can be run and tested on a machine with AVX2. */
constexpr const char* simdPathVariable = "SORREL_SIMD";

/** The path the kernels run on: AVX2 when the processor and operating system support AVX2 and FMA and
    the environment does not force the baseline, else the baseline. Worked out on the first call. */
SimdPath activeSimdPath() noexcept;

/** True when this processor and operating system can run the AVX2 path (the environment aside). */
bool avx2Available() noexcept;

/** "SSE2" or "AVX2+FMA", for summaries and logs. */
const char* simdPathName (SimdPath path) noexcept;

} // namespace corvo
