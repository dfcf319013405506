#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvo::phase
{

/** Frees memory that came from the FFT library's allocator. */
struct FftMemoryDeleter
{
    void operator() (float* p) const noexcept;
};

/** Single-precision storage aligned the way the FFT library's fastest code paths expect. Every
    buffer a transform reads or writes comes from here, so any of them can be handed to any plan. */
using AlignedFloats = std::unique_ptr<float[], FftMemoryDeleter>;

/** Allocates `count` zeroed floats with the FFT library's alignment. Never call it on the audio thread. */
AlignedFloats allocateFloats (size_t count);

/** Rounds a float count up so consecutive blocks of that size keep the library's alignment. */
constexpr size_t alignedStride (size_t count) noexcept
{
    return (count + 15) & ~(size_t) 15;
}

/** The one lock around FFTW's single-precision planner, which keeps global state: only its execute
    functions are thread-safe. Everything of ours that makes or frees an fftwf plan takes it; where
    FFTW's threads library is linked, its first use also installs FFTW's planner lock for the whole
    process, so the host's and other plug-ins' plans are ordered with ours. */
std::mutex& fftwPlannerLock();

/** A real-only transform pair of one power-of-two size, on FFTW in single precision.

    forward: `size` real samples to size/2 + 1 complex bins, stored interleaved as size + 2 floats
    (re 0, im 0, re 1, im 1, ...). inverse: the reverse. The pair is unnormalised: a forward followed
    by an inverse multiplies by `size`; callers fold 1/size into their kernels or windows.

    Threading: construction and destruction make and free FFTW plans, which FFTW does not allow from
    two threads at once; both take one process-wide lock and so must never run on the audio thread.
    forward and inverse run the plans with FFTW's new-array interface, which neither allocates nor
    locks, from any one thread at a time per buffer; all buffers must come from allocateFloats.
*/
class RealFft
{
public:
    explicit RealFft (int size);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    /** `time` (size floats) to `spectrum` (size + 2 floats). `time` is left unchanged. */
    void forward (float* time, float* spectrum) const noexcept;

    /** `spectrum` (size + 2 floats, destroyed) to `time` (size floats), scaled by size. */
    void inverse (float* spectrum, float* time) const noexcept;

    int size() const noexcept { return length; }

    /** True when the pair runs the committed algorithm for its size (FFTW wisdom measured offline),
        false when it runs FFTW's estimated plan. */
    bool fromWisdom() const noexcept { return wisdomPlan; }

    /** Plans the transform pairs of `sizes` as this class does, with FFTW's patient planner from no
        wisdom, and returns the wisdom that makes them: what `tools/fftwisdom` commits. Takes a
        second or more per size and replaces FFTW's wisdom in this process; never in a plug-in. */
    static std::string measureWisdom (const std::vector<int>& sizes);

    /** The FFT in use, for tools and tests: "FFTW 3.3.10 (single precision)". */
    static const char* engineName();

private:
    struct Plans;
    std::unique_ptr<Plans> plans;
    int length = 0;
    bool wisdomPlan = false;
};

} // namespace corvo::phase
