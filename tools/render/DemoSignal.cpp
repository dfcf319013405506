/*
 * Computes each sample of the three-part demo programme from channel, position, total length and
 * sample rate alone, so nothing is kept between calls. demoSample picks the part from the time,
 * and sweep, noiseBurst or chord then produce the sample with the part's own time starting at 0.
 * Every part is shaped by edgeGain's raised-cosine fades and held at or below demoPeak. The noise
 * comes from uniformNoise with a fixed seed, so the programme is the same on every run and for any
 * block size.
 */
#include "DemoSignal.h"

#include "GeneratedSignal.h"

#include <array>
#include <cmath>

namespace corvo::render
{

namespace
{
    constexpr double sweepLowHz = 40.0;
    constexpr double sweepHighHz = 16000.0;
    constexpr double edgeFadeSeconds = 0.01;

    // Each part holds four periods, and a burst fills the first 40 % of each: a 6 s programme has
    // 2 s parts, 0.5 s periods, 0.2 s of noise and then 0.3 s of silence.
    constexpr int noiseBursts = 4;
    constexpr double burstDutyCycle = 0.4;
    constexpr juce::uint32 demoNoiseSeed = 7;

    /** A2, E3, A3, C4, E4 in equal temperament, and where each sits between left (-1) and right (1). */
    constexpr std::array<double, 5> chordHz { 110.0, 164.81, 220.0, 261.63, 329.63 };
    constexpr std::array<double, 5> chordPan { 0.0, -0.6, 0.6, -0.3, 0.3 };
    constexpr int harmonics = 3;
    constexpr double chordAttackSeconds = 0.01;
    constexpr double chordDecayPerSecond = 1.5;

    /** The chord's worst-case peak is the sum of every partial's amplitude (1 + 1/2 + 1/3 per note). */
    double chordPartialScale()
    {
        double sum = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            sum += 1.0 / k;

        // 1 + 1/2 + 1/3 = 1.8333, times five notes gives 9.1667, so the scale is 0.25 / 9.1667 ≈
        // 0.0273; pan gains and the envelope never exceed 1, so the chord stays within demoPeak.
        return demoPeak / (sum * (double) chordHz.size());
    }

    /** 0 at both ends of [0, duration], rising to 1 over `fade` seconds along a raised cosine. */
    double edgeGain (double t, double duration, double fade)
    {
        const auto edge = juce::jmin (t, duration - t);
        if (edge >= fade)
            return 1.0;

        // With fade 0.01 s and edge 0.005 s: 0.5 - 0.5 cos(pi / 2) = 0.5. When fade is more than
        // half the duration, the gain never reaches 1.
        return edge <= 0.0 ? 0.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * edge / fade);
    }

    double sweep (double t, double duration)
    {
        const auto rate = std::log (sweepHighHz / sweepLowHz);
        const auto phase =
            juce::MathConstants<double>::twoPi * sweepLowHz * duration / rate * (std::exp (t * rate / duration) - 1.0);

        return demoPeak * edgeGain (t, duration, edgeFadeSeconds) * std::sin (phase);
    }

    double noiseBurst (int channel, juce::int64 position, double t, double duration)
    {
        const auto period = duration / noiseBursts;
        const auto inPeriod = std::fmod (t, period);
        const auto burstLength = period * burstDutyCycle;

        if (inPeriod >= burstLength)
            return 0.0;

        // The noise is indexed by the absolute position, not the time within the burst, so the
        // four bursts all differ.
        return demoPeak * edgeGain (inPeriod, burstLength, edgeFadeSeconds) *
               uniformNoise (demoNoiseSeed, channel, position);
    }

    double chord (int channel, int numChannels, double t)
    {
        const auto envelope = juce::jmin (1.0, t / chordAttackSeconds) * std::exp (-chordDecayPerSecond * t);
        const auto scale = chordPartialScale();
        double sum = 0.0;

        for (size_t note = 0; note < chordHz.size(); ++note)
        {
            // Constant-power pan (each channel's gain at most 1); mono takes every note in full.
            const auto angle = (chordPan[note] + 1.0) * juce::MathConstants<double>::pi * 0.25;
            // angle runs from 0 (pan -1) to pi / 2 (pan 1). Pan 0 gives 0.707 on both sides, and
            // cos² + sin² = 1 keeps each note's power the same wherever it sits. Channel 0 takes
            // the cosine; any other channel takes the sine.
            const auto gain = numChannels == 1 ? 1.0 : (channel == 0 ? std::cos (angle) : std::sin (angle));

            for (int k = 1; k <= harmonics; ++k)
                sum += gain / k * std::sin (juce::MathConstants<double>::twoPi * chordHz[note] * k * t);
        }

        return scale * envelope * sum;
    }
} // namespace

float demoSample (int channel, int numChannels, juce::int64 position, juce::int64 length, double sampleRate)
{
    if (position < 0 || position >= length)
        return 0.0f;

    const auto partLength = (double) length / 3.0 / sampleRate;
    const auto t = (double) position / sampleRate;
    const auto part = juce::jmin (2, (int) (t / partLength));
    const auto tInPart = t - part * partLength;

    switch (part)
    {
        case 0:
            return (float) sweep (tInPart, partLength);
        case 1:
            return (float) noiseBurst (channel, position, tInPart, partLength);
        default:
            // At the end of a 2 s part the chord has only decayed to exp(-1.5 x 2) ≈ 0.05, so the
            // edge fade also brings it to 0 at the very end instead of cutting it off; at the
            // start the fade combines with the attack.
            return (float) (chord (channel, numChannels, tInPart) * edgeGain (tInPart, partLength, edgeFadeSeconds));
    }
}

} // namespace corvo::render
