#pragma once

#include "phase/KernelDesign.h"
#include "phase/NaturalPhaseEngine.h"
#include "phase/PartitionedEngine.h"
#include "phase/SpectralEngine.h"

#include <atomic>
#include <functional>

namespace corvo::phase
{

/** The three convolution engines of the FIR phase modes, the kernel designer that feeds them and the
    hand-over flags between the FIR worker and the audio thread.

    designKernel is the one place a kernel is made and published: it refuses to run before the first
    prepare has completed (the engines do not exist yet), when the target engine has not taken the
    previous kernel over, or when the setting or the request count moved while it designed.

    Threading: prepare, designKernel and markPrepared under the design lock (host thread in prepare or
    the FIR worker); reset and everything the engines offer the audio thread on the audio thread.
    kernelsReady and gainsValid are atomics both sides touch.
*/
class PhaseEngines
{
public:
    /** Allocates the engines for the rate multiplier d; designs are refused until markPrepared. */
    void prepare (int rateMultiplier);

    /** The processor's prepare has finished: designs may run from now on. */
    void markPrepared() noexcept { prepared.store (true, std::memory_order_release); }

    /** Resets the three engines (audio thread, or prepare). `past` tells them whether the signal
        path restarts from silence with them or carries on (a phase-mode change). */
    void reset (PastSignal past = PastSignal::silent) noexcept;

    /** The engines take the kernels published since their reset over at once, without a crossfade.
        For the host thread in prepare, after the first design: the audio starts with the kernel, so
        a render is the same from its first sample whatever the block size. */
    void adoptPublishedKernels() noexcept;

    /** Designs mode 1, 2 or 3 for `settings` and publishes it into the mode's engine. `stillCurrent`
        is asked just before publishing (false: the design is dropped); `shouldStop` is asked during
        the design so a thread stop ends it promptly. Returns true when a kernel was published. */
    bool designKernel (int mode, const FirSettings& settings, const std::function<bool()>& stillCurrent,
                       const std::function<bool()>& shouldStop);

    /** Audio thread, each block of modes 2 and 3 before the engines run. A kernel carrying spectral
        gains is taken over only in step with those gains. One published while this thread was
        invalidating the hand-over (a restore or mode change landing as the worker published) has
        gains that will never play here: it would wait for ever, and so would every later design,
        since none is made while the engine has not taken the last kernel over. Such a kernel is
        taken over at once; the invalidation has just reset the engine, so the switch falls where the
        audio starts afresh anyway. */
    void takeOverStrandedKernel (int mode) noexcept;

    int rateMultiplier() const noexcept { return d; }

    /** The readiness threshold of the partitioned engine for a mode: its latency in whole blocks. */
    int readyThreshold (int mode) const noexcept;

    NaturalPhaseEngine natural;
    PartitionedEngine partitioned;
    SpectralEngine spectral;

    std::atomic<bool> kernelsReady { false };
    std::atomic<bool> gainsValid { false };

private:
    KernelDesigner designer;
    KernelDesignResult result;
    std::atomic<bool> prepared { false };
    int d = 1;
};

} // namespace corvo::phase
