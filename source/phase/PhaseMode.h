#pragma once

#include "parameters/PhaseMode.h"

#include <algorithm>

namespace corvo
{

namespace phase
{

    /** The engine that convolves a mode's kernel. */
    enum class ConvolutionEngine
    {
        none, ///< zero latency: the IIR bands alone
        natural, ///< a direct head and a partitioned tail, no latency of its own
        partitioned ///< one block of latency, long kernels (behind the spectral stage in cut/boost)
    };

    /** A length that scales with the rate multiplier d: perUnitRate x d + offset. */
    struct ScaledLength
    {
        int perUnitRate = 0;
        int offset = 0;

        constexpr int at (int rateMultiplier) const noexcept { return perUnitRate * rateMultiplier + offset; }
    };

    /** Everything that differs between the phase modes, in one row per mode: what the latency model,
        the kernel designer and the engines read, so none of them restates a length or a latency.

        The latency is the engines' own delay plus the kernel's: the natural-phase kernel's 320 d taps
        of correction delay with no engine delay; the symmetric kernels' centres behind the
        partitioned engine's block of 512 d (and, in cut/boost, the spectral stage's 4096 d). */
    struct PhaseModeTraits
    {
        PhaseMode mode;
        ConvolutionEngine engine;
        ScaledLength kernelLength; ///< taps
        ScaledLength kernelDelay; ///< taps up to the kernel's centre (its correction delay in natural phase)
        ScaledLength engineDelay; ///< samples of delay of the engines before the kernel
        int designOrderAtUnitRate; ///< log2 of the kernel design grid at d = 1; +1 per doubling of d
        bool spectralStage; ///< runs the spectral engine in front (cut/boost)
        bool bandsAsIir; ///< the switched-on bands run as IIR sections (the kernel corrects them in natural phase)
        bool tiltAsIir; ///< the tilt runs as IIR sections (otherwise it lives in the kernel)
        bool passiveAsIir; ///< the passive section runs as IIR sections (otherwise it lives in the kernel)

        /** The latency the mode adds, in samples at rate multiplier d. */
        constexpr int latency (int d) const noexcept
        {
            return engine == ConvolutionEngine::none ? 0 : engineDelay.at (d) + kernelDelay.at (d);
        }
    };

    /** At d = 1: the partitioned engine's block, the natural-phase engine's head (its length at every
        rate) and crossfade (128 d samples), and the spectral stage's transform size. */
    constexpr int partitionedBlockAtUnitRate = 512;
    constexpr int naturalHeadAtUnitRate = 128;
    constexpr int spectralSizeAtUnitRate = 4096;

    inline constexpr PhaseModeTraits phaseModeTable[] = {
        { PhaseMode::zeroLatency, ConvolutionEngine::none, {}, {}, {}, 0, false, true, true, true },
        { PhaseMode::naturalPhase,
          ConvolutionEngine::natural,
          { 1536, 0 },
          { 320, 0 },
          { 0, 0 },
          17,
          false,
          true,
          false,
          true },
        { PhaseMode::linearPhase,
          ConvolutionEngine::partitioned,
          { 32768, -1 },
          { 16384, -1 },
          { partitionedBlockAtUnitRate, 0 },
          15,
          false,
          false,
          false,
          false },
        { PhaseMode::cutBoost,
          ConvolutionEngine::partitioned,
          { 65024, -1 },
          { 32512, -1 },
          { spectralSizeAtUnitRate + partitionedBlockAtUnitRate, 0 },
          17,
          true,
          false,
          false,
          false },
    };

    /** The row of a mode. */
    constexpr const PhaseModeTraits& traitsOf (PhaseMode mode) noexcept
    {
        return phaseModeTable[std::clamp ((int) mode, 0, 3)];
    }

    /** A mode from its choice index, clamped to the modes that exist (0 or below: zero latency). */
    constexpr PhaseMode phaseModeFromIndex (int index) noexcept
    {
        return (PhaseMode) std::clamp (index, 0, 3);
    }

    /** The choice index of a mode, for the parameter and the kernel banks' mode tags. */
    constexpr int indexOf (PhaseMode mode) noexcept
    {
        return (int) mode;
    }

    /** True for the modes that convolve (all but zero latency). */
    constexpr bool convolves (PhaseMode mode) noexcept
    {
        return traitsOf (mode).engine != ConvolutionEngine::none;
    }

    /** True for the modes whose kernel the partitioned engine convolves. */
    constexpr bool usesPartitionedEngine (PhaseMode mode) noexcept
    {
        return traitsOf (mode).engine == ConvolutionEngine::partitioned;
    }

    /** The partitioned engine's readiness threshold for a mode: its latency in whole blocks of 512 d,
        at least 1 and at most the 128 blocks the engine holds. */
    constexpr int readyThresholdOf (PhaseMode mode, int d) noexcept
    {
        const auto block = partitionedBlockAtUnitRate * d;
        return std::clamp ((traitsOf (mode).latency (d) + block - 1) / block, 1, 128);
    }

} // namespace phase
} // namespace corvo
