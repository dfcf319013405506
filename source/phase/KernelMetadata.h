#pragma once

#include <cstdint>

namespace corvo::phase
{

/** What a kernel bank holds besides the kernel: written by the FIR worker before it publishes the
    bank, read by the audio thread after it has seen the new generation. */
struct KernelMetadata
{
    int length = 0; ///< taps
    int partitions = 0;
    int readyThreshold = 1; ///< partitioned engine: input blocks to take in before convolving
    bool isFlat = false; ///< designed with nothing to do: the pipeline may play the aligned input
    std::uint32_t iirBandMask = 0; ///< natural phase: the bands that keep running as IIR sections
    int modeTag = -1; ///< the phase mode the kernel was designed for; -1 for an empty bank
    int delay = 0; ///< the kernel's own delay in taps (its centre for the symmetric kernels)
    int gainGeneration = -1; ///< cut/boost: the spectral gain generation published with the kernel
};

} // namespace corvo::phase
