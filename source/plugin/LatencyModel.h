#pragma once

#include "phase/PhaseMode.h"

#include <array>

namespace corvo
{

/** Rate multiplier d: 1 up to 50 kHz, 2 up to 100 kHz, 4 above (both bounds inclusive). It scales
    latencies, kernel lengths, partitions and FFT sizes so they cover the same time at high rates. */
int rateMultiplierFor (double sampleRate) noexcept;

/** Latency in samples of a phase mode (0 or below: zero latency, 3 or above: cut/boost): 0, the
    natural-phase correction delay 320 d, or the linear-phase kernels' delay 16896 d - 1 and
    37120 d - 1. */
int phaseModeLatency (int mode, int rateMultiplier) noexcept;

/** Phase mode from a raw parameter value: truncated, then clamped to 0..3. */
int phaseModeIndex (float rawValue) noexcept;

/** Saturation quality from a raw parameter value: truncated, then clamped to 0..2. */
int saturationQualityIndex (float rawValue) noexcept;

/** The latency the plug-in reports: the phase mode's plus the saturation oversampler's.
    oversamplingLatency is indexed by quality (0 "Normal" is always 0). */
int totalLatency (int mode, int quality, int rateMultiplier, const std::array<int, 3>& oversamplingLatency) noexcept;

/** Tail in seconds: the reported latency plus 65536 d samples (the longest kernel's ring-out and
    the dynamic release), or 0 before a valid sample rate is known. */
double tailLengthSeconds (int reportedLatency, int rateMultiplier, double sampleRate) noexcept;

} // namespace corvo
