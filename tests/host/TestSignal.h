#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace sorrel::hosttest
{

/** How far output may stray from input where the plug-in should pass audio through (default
    settings: no band on, zero-latency mode). The 64-bit pipeline may round; anything a listener or a
    null test would notice is orders of magnitude larger. */
constexpr float passthroughTolerance = 1.0e-6f;

/** A deterministic test signal: a 997 Hz sine at -6 dBFS on channel 0 and seeded white noise at
    -12 dBFS on every further channel. 997 Hz is prime to every common block size, and the channels
    differ, so a swapped, dropped or shifted channel shows. */
juce::AudioBuffer<float> makeTestSignal (int numChannels, int numSamples, double sampleRate);

/** Runs `input` through a prepared processor in blocks of `blockSize` samples (the last one may be
    shorter) and returns what came out. With `emptyBlockBefore` every block is preceded by a block of
    zero samples, which hosts send to deliver parameter changes without audio. */
juce::AudioBuffer<float> processInBlocks (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          int blockSize, bool emptyBlockBefore);

/** The largest absolute sample difference between two buffers of the same shape. */
float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** How many samples are NaN or infinite. */
int countNonFinite (const juce::AudioBuffer<float>& buffer);

} // namespace sorrel::hosttest
