#pragma once

#include <complex>
#include <memory>

namespace corvo
{

/** A forward real-to-complex transform of one fixed size, computed by FFTW (single precision).

    The plan is made in the constructor with FFTW_ESTIMATE, so construction takes no measurements and
    no time worth speaking of; planning is serialised process-wide, because FFTW's planner is not
    thread-safe. Running the transform allocates nothing.

    Threading: construct and destroy on any thread that is not the audio thread; one object runs on
    one thread at a time.
*/
class RealFft
{
public:
    /** size must be even and at least 2. */
    explicit RealFft (int size);
    ~RealFft();

    RealFft (const RealFft&) = delete;
    RealFft& operator= (const RealFft&) = delete;

    int getSize() const noexcept { return size; }

    /** The name of the engine, for tools and tests that report which FFT runs. */
    static const char* engineName() noexcept;

    /** Transforms the size samples of `input` (which is read only) into magnitudes |X[k]| for
        k = 0..size/2; `magnitudes` must hold size/2 + 1 values. */
    void forwardMagnitudes (const float* input, float* magnitudes) noexcept;

private:
    struct Plan;
    int size;
    std::unique_ptr<Plan> plan;
};

} // namespace corvo
