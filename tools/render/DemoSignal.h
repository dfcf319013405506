#pragma once

#include <juce_core/juce_core.h>

namespace corvo::render
{

/** Default length of the demo programme, in seconds. */
constexpr double demoSeconds = 6.0;

/** Peak level of each part of the demo programme: -12 dBFS leaves room for the demo's boosts. */
constexpr float demoPeak = 0.25f;

/** One sample of the demo programme: three equal parts that each show something different about
    an equaliser -
    - an exponential sine sweep over the audible range (the magnitude response, heard),
    - four bursts of white noise (broadband colour and any ringing after each burst),
    - an A minor chord with a few harmonics and a plucked decay (a musical signal).
    In stereo the chord's notes sit at different places in the image, so mid/side bands act on
    something; in mono all of it is centred. */
float demoSample (int channel, int numChannels, juce::int64 position, juce::int64 length, double sampleRate);

} // namespace corvo::render
