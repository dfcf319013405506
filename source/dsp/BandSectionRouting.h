#pragma once

#include "dsp/BandFilterBank.h"
#include "dsp/CascadeRunner.h"

#include <cstdint>

namespace corvo
{

/** Runs the EQ bands' sections on the work channels with their channel routing.

    Stereo bands run each channel's own sections; a Mid band runs on (L + R) / 2 and a Side band on
    (L - R) / 2, per sample, with the other component passed through. Mid and Side bands act in band
    order as they come; the Stereo bands are collected and run afterwards, each section over the
    whole block, which keeps the state in registers. With one channel a Side band has nothing to
    act on and every other band runs on the single channel.

    In natural-phase mode only the bands in `iirBandMask` run here; the kernel carries the rest.

    Threading: audio thread. Allocates nothing; `stereoBands` is scratch space owned by the caller.
*/
void runEqBandSections (BandFilterBank& bank, const ParameterPointers& params, double* const* work, int numChannels,
                        int numSamples, PhaseMode phaseMode, std::uint32_t iirBandMask,
                        StereoCascadeList& stereoBands) noexcept;

} // namespace corvo
