#pragma once

#include "BenchOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace corvo::bench
{

/** What one timed run of a plug-in gave. */
struct Measurement
{
    std::vector<double> blockMicros; ///< wall-clock time of each measured processBlock call
    double threadCpuSeconds = 0.0; ///< CPU time of this thread over the measured blocks
    double inputEnergy = 0.0; ///< sum of squares of the noise fed in over the level blocks
    double outputEnergy = 0.0; ///< sum of squares of the main output over the level blocks
    int warmupBlocks = 0;
    int latencySamples = 0; ///< as the plug-in reports it after the warm-up
};

/** Runs `instance`, prepared at the options' rate and block size, as a host's audio callback would:
    blocks of noise (NoiseSource) on every main input channel, an empty MIDI buffer, denormals
    flushed to zero. The warm-up blocks are run first and not timed; then, for a moment, more blocks
    with the message loop running between them, so that the plug-in's reports (latency) reach the
    host; then each measured block's processBlock call is timed with a steady clock (the noise is
    copied in outside the timed call); then a few more blocks measure the levels in and out.
    Releases the plug-in's resources at the end.

    Threading: call on the message thread; the plug-in's audio runs on it too. */
Measurement timeBlocks (juce::AudioPluginInstance& instance, const BenchOptions& options);

} // namespace corvo::bench
