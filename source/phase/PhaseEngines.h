#pragma once

#include "phase/KernelDesign.h"
#include "phase/NaturalPhaseEngine.h"
#include "phase/PartitionedEngine.h"
#include "phase/PhaseMode.h"
#include "phase/SpectralEngine.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvo::phase
{

/** What one block of a FIR mode's convolution tells the pipeline. */
struct ConvolutionStatus
{
    bool primed = false; ///< a kernel of the mode is in place and the engine has taken in enough input
    bool ready = false; ///< primed, and every sample just returned was convolved
    bool flat = false; ///< the newest kernel was designed with nothing to do
    bool current = false; ///< the newest kernel is the mode's, fully taken over, with its gains
};

/** The front door to the FIR phase modes: the three convolution engines, the kernel designer that
    feeds them and the hand-over flags between the FIR worker and the audio thread. The processor
    prepares and resets it, publishes kernels through designKernel on the worker, runs a block with
    process and calls invalidate when its kernels no longer match the settings; which engine a mode
    runs, the engines' generations and the flags stay in here.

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

    /** The kernels no longer match the settings (a restored state, a mode change, a new prepare):
        nothing counts as designed until the worker publishes again, and the spectral gains in use
        count as consumed so the worker may write the other bank. Audio thread, or prepare. */
    void invalidate() noexcept;

    /** Runs mode `mode`'s engines on one block of mid and side (`channels`, in place). `bypassed`:
        the host's bypass is fully engaged; `dryIfFlat`: the pipeline plays the aligned input in
        place of a current flat kernel's output from this block on. In either case, or before the
        engine is primed, the engines only take the input in and return it delayed. Audio thread. */
    ConvolutionStatus process (int mode, double* const* channels, int numChannels, int numSamples, bool bypassed,
                               bool dryIfFlat) noexcept;

    /** A kernel (and in cut/boost its gains) designed for `mode` has been published since the last
        invalidation. Any thread. */
    bool hasKernelFor (int mode) const noexcept;

    /** The bands the pipeline runs as IIR sections: in natural phase, once its kernel is in place,
        exactly those it was designed to correct; otherwise `bandsOn`. Audio thread. */
    std::uint32_t iirBandMask (int mode, std::uint32_t bandsOn) const noexcept;

    int rateMultiplier() const noexcept { return d; }

    /** The readiness threshold of the partitioned engine for a mode: its latency in whole blocks. */
    int readyThreshold (int mode) const noexcept;

    // What tools and tests read of the published kernels; the processor needs none of it.

    /** The metadata of the newest kernel published into the engine that convolves `mode`'s kernels
        (natural phase's, or the partitioned engine's for linear phase and cut/boost). */
    const KernelMetadata& publishedMetadata (PhaseMode mode) const noexcept;

    /** The taps of that kernel for a channel, rebuilt from the engine's spectra. Allocates. */
    std::vector<float> publishedTaps (PhaseMode mode, int channel) const;

    /** The newest generation published into `mode`'s engine, and the one every channel has taken over. */
    int publishedGeneration (PhaseMode mode) const noexcept;
    int consumedGeneration (PhaseMode mode) const noexcept;

    /** A kernel has been published since the last invalidation (kernelsReady), and spectral gains
        (gainsValid). */
    bool kernelsPublished() const noexcept { return kernelsReady.load(); }
    bool gainsPublished() const noexcept { return gainsValid.load(); }

    /** The cut/boost mode's spectral stage, whose gain banks the worker publishes. */
    const SpectralEngine& spectralStage() const noexcept { return spectral; }

private:
    /** Tests reach the hand-over flags through this (tests/phase/PhaseEnginesTestAccess.h). */
    friend struct PhaseEnginesTestAccess;

    /** Each block of a partitioned mode before the engines run. A kernel carrying spectral gains is
        taken over only in step with those gains. One published while the audio thread was
        invalidating the hand-over (a restore or mode change landing as the worker published) has
        gains that will never play here: it would wait for ever, and so would every later design,
        since none is made while the engine has not taken the last kernel over. Such a kernel is
        taken over at once; the invalidation has just reset the engine, so the switch falls where the
        audio starts afresh anyway. */
    void takeOverStrandedKernel (int mode) noexcept;

    /** Cut/boost: runs the spectral stage with the newest valid gains and schedules the matching
        kernel's takeover. False when no valid gains were used. */
    bool runSpectralStage (double* const* channels, int numChannels, int numSamples) noexcept;

    NaturalPhaseEngine natural;
    PartitionedEngine partitioned;
    SpectralEngine spectral;

    std::atomic<bool> kernelsReady { false };
    std::atomic<bool> gainsValid { false };

    KernelDesigner designer;
    KernelDesignResult result;
    std::atomic<bool> prepared { false };
    int d = 1;
};

} // namespace corvo::phase
