#pragma once

#include "design/Biquad.h"
#include "parameters/ParameterPointers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace corvo
{

/** The region a band acts on, as an audition filter: the band edges in Hz and how many sections. */
struct SoloRegion
{
    enum class Shape
    {
        lowpass, ///< what lies below the corner (low shelves and cuts that remove the lows)
        highpass, ///< what lies above the corner
        bandPass ///< between lowHz and highHz
    };

    Shape shape = Shape::bandPass;
    double lowHz = 20.0; ///< band-pass lower edge, or the corner of a highpass
    double highHz = 20000.0; ///< band-pass upper edge, or the corner of a lowpass
};

/** The audition region of a band type (0 to 20) at a frequency and Q (already smoothed). Low-side
    types listen below the corner, high-side types above it, everything else to a band of
    2 asinh(1 / 2q) / ln 2 octaves (the bandwidth of a second-order band of that Q; Flat Top from its
    own width; two octaves for the tilts and the allpass), held to 1/3 to 4 octaves. */
SoloRegion soloRegionFor (int type, double frequencyHz, double q, double sampleRate) noexcept;

/** Auditioning one band: while the editor holds a band, the output is replaced by the part of the
    spectrum the band works on, through fourth-order Butterworth edges (24 dB/oct).

    The audition fades in and out over 15 ms with an equal-power crossfade; moving the solo from one
    band to another switches the filter at once without a fade. Frequency and Q follow the band's
    controls through 15 ms ramps, and the filter is redesigned every block from them.

    Threading: prepare on the host thread while no audio runs; process and reset on the audio thread.
    Nothing here allocates.
*/
class BandSolo
{
public:
    static constexpr int maxSections = 4;

    /** Ramps of floor(0.015 fs) samples; no band held; weight 0; filter cleared. */
    void prepare (double sampleRate) noexcept;

    /** Clears the filter states; the band held, the weight and the smoothers stay. */
    void reset() noexcept;

    /** One block on the host's output, in place. `requestedBand` is the band to hear (0..23) or any
        other value for none. At most two channels are processed. */
    void process (float* const* channels, int numChannels, int numSamples, int requestedBand,
                  const ParameterPointers& params) noexcept;

    /** The band held (-1 for none). */
    int heldBand() const noexcept { return held; }

    /** The audition weight: 0 the full mix, 1 the band alone. */
    float weight() const noexcept { return soloWeight.getCurrentValue(); }

    int sectionCount() const noexcept { return count; }
    const design::BiquadSection& section (int channel, int index) const noexcept
    {
        return filters[(size_t) channel][(size_t) index];
    }

private:
    void design (int type) noexcept;
    void filterInPlace (float* samples, int channel, int numSamples) noexcept;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    std::array<std::array<design::BiquadSection, maxSections>, 2> filters {};
    int count = 0;
    int held = -1;
    Smoother soloWeight, frequency, quality;
    double sampleRate = 44100.0;
};

} // namespace corvo
