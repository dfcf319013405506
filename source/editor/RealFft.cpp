/*
 * Wraps one single-precision FFTW real-to-complex plan. The constructor allocates FFTW's own input
 * and output buffers and plans against them. forwardMagnitudes copies the caller's samples into
 * that fixed input buffer, runs the plan and turns each complex bin into its magnitude. The
 * destructor frees everything under the same planner lock.
 */
#include "editor/RealFft.h"

#include "phase/RealFft.h"

#include <fftw3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace corvo
{

struct RealFft::Plan
{
    float* input = nullptr;
    fftwf_complex* output = nullptr;
    fftwf_plan plan = nullptr;
};

RealFft::RealFft (int sizeToUse) : size (sizeToUse), plan (std::make_unique<Plan>())
{
    // Sizes 0, 1 and odd sizes throw here, before the lock is taken or anything is allocated.
    if (size < 2 || size % 2 != 0)
        throw std::invalid_argument ("RealFft: size must be even and at least 2");

    const std::lock_guard<std::mutex> lock (phase::fftwPlannerLock()); // shared with the phase engines
    plan->input = fftwf_alloc_real ((size_t) size);
    plan->output = fftwf_alloc_complex ((size_t) (size / 2 + 1));
    plan->plan = fftwf_plan_dft_r2c_1d (size, plan->input, plan->output, FFTW_ESTIMATE);
}

RealFft::~RealFft()
{
    const std::lock_guard<std::mutex> lock (phase::fftwPlannerLock()); // shared with the phase engines
    fftwf_destroy_plan (plan->plan);
    fftwf_free (plan->output);
    fftwf_free (plan->input);
}

const char* RealFft::engineName() noexcept
{
    return "FFTW3 (single precision)";
}

void RealFft::forwardMagnitudes (const float* input, float* magnitudes) noexcept
{
    std::memcpy (plan->input, input, sizeof (float) * (size_t) size);
    fftwf_execute (plan->plan);

    // For size 8 this writes five values, bins 0 to 4, so the caller's array needs size/2 + 1
    // slots.
    for (int k = 0; k <= size / 2; ++k)
        magnitudes[k] = std::hypot (plan->output[k][0], plan->output[k][1]);
}

} // namespace corvo
