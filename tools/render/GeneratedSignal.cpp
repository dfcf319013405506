/*
 * Turns "gen:" text into test signals in two steps. parseGeneratorSettings reads the text into
 * GeneratorSettings and checks them against the SignalShape, throwing on any fault.
 * GeneratedSignal then serves those settings as a SignalSource. Each sample comes from sampleAt,
 * which uses only the channel and the position. read simply advances a cursor over sampleAt. Noise
 * is drawn from uniformNoise, and the demo programme is delegated to demoSample.
 */
#include "GeneratedSignal.h"

#include "DemoSignal.h"
#include "ParameterAssignment.h"
#include "RenderError.h"
#include "TextParsing.h"

#include <cmath>

namespace corvo::render
{

namespace
{
    /** Raised-cosine fade at both ends of the sweep, so it starts and stops without a click. */
    constexpr double sweepFadeSeconds = 0.01;

    [[noreturn]] void badSignal (const juce::String& message)
    {
        // Every parse failure ends the tool with the usage exit code.
        throw RenderError (ExitCode::usage, message.toStdString());
    }

    double nyquist (const SignalShape& shape)
    {
        return shape.sampleRate * 0.5;
    }
} // namespace

float uniformNoise (juce::uint32 seed, int channel, juce::int64 position) noexcept
{
    // SplitMix64 (Steele, Lea and Flood, 2014) applied to a counter built from the three inputs.
    auto z = ((juce::uint64) seed << 32) ^ ((juce::uint64) (juce::uint32) channel << 56) ^ (juce::uint64) position;
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;

    // The top 24 bits give a float in [0, 1) without rounding.
    constexpr auto mantissaScale = 1.0f / (float) (1 << 24);
    // z >> 40 keeps the top 24 bits, 0 to 2^24 - 1, which a float holds exactly. Times 2^-24 that
    // gives [0, 1), and doubled less 1 gives [-1, 1). All zero bits give exactly -1 and all one
    // bits give 1 - 2^-23, so 1 itself never appears.
    return (float) (z >> 40) * mantissaScale * 2.0f - 1.0f;
}

GeneratorSettings parseGeneratorSettings (const juce::String& text, const SignalShape& shape)
{
    // Only the "gen:" prefix is matched case-sensitively; text without it leaves an empty
    // remainder and ends in the unknown-signal error. The name is lowercased, so gen:Sweep is
    // accepted. A missing field reads as an empty string.
    auto parts = juce::StringArray::fromTokens (text.fromFirstOccurrenceOf ("gen:", false, false), ":", "");
    const auto name = parts[0].toLowerCase();
    const auto argument = parts[1];
    GeneratorSettings settings;

    // maximum counts the fields after the name: gen:sine:440:1 splits into three parts, more than
    // 1 + 1, and is rejected.
    const auto expectArguments = [&] (int maximum)
    {
        if (parts.size() > maximum + 1)
            badSignal ("too many ':' fields in '" + text + "'");
    };

    if (name == "impulse")
    {
        expectArguments (1);
        settings.waveform = Waveform::impulse;

        if (parts.size() > 1)
        {
            const auto at = parseNumber (argument);

            if (! at.has_value() || *at < 0.0 || *at >= shape.seconds)
                badSignal ("gen:impulse:AT needs AT in seconds from 0 to below the length (" +
                           formatNumber (shape.seconds) + " s), not '" + argument + "'");

            settings.impulseSeconds = *at;
        }
    }
    else if (name == "noise")
    {
        expectArguments (1);
        settings.waveform = Waveform::noise;

        if (parts.size() > 1)
        {
            const auto seed = parseInteger (argument);

            // The value is checked as a 64-bit number before the cast to juce::uint32, so
            // 4294967296 is refused instead of wrapping to 0.
            if (! seed.has_value() || *seed < 0 || *seed > (juce::int64) std::numeric_limits<juce::uint32>::max())
                badSignal ("gen:noise:SEED needs a whole number from 0 to 4294967295, not '" + argument + "'");

            settings.seed = (juce::uint32) *seed;
        }
    }
    else if (name == "sweep")
    {
        expectArguments (0);
        settings.waveform = Waveform::sweep;
    }
    else if (name == "sine")
    {
        expectArguments (1);
        settings.waveform = Waveform::sine;
        const auto frequency = parseNumber (argument);

        // Both bounds are exclusive: at 48 kHz, FREQ must be above 0 and below 24000 Hz.
        if (! frequency.has_value() || *frequency <= 0.0 || *frequency >= nyquist (shape))
            badSignal ("gen:sine:FREQ needs FREQ in Hz above 0 and below Nyquist (" + formatNumber (nyquist (shape)) +
                       " Hz), not '" + argument + "'");

        settings.frequency = *frequency;
    }
    else if (name == "demo")
    {
        expectArguments (0);
        settings.waveform = Waveform::demo;
    }
    else
    {
        badSignal ("unknown generated signal '" + text +
                   "'; use gen:impulse[:AT], gen:noise[:SEED], gen:sweep, gen:sine:FREQ or gen:demo");
    }

    return settings;
}

GeneratedSignal::GeneratedSignal (const GeneratorSettings& generatorSettings, const SignalShape& signalShape)
    : settings (generatorSettings), shape (signalShape)
{
    // Both values are rounded to the nearest sample: 5 s at 44100 Hz gives 220500 samples, and an
    // impulse at 0.5 ms at 48 kHz lands on sample 24.
    length = (juce::int64) std::llround (shape.seconds * shape.sampleRate);
    impulsePosition = (juce::int64) std::llround (settings.impulseSeconds * shape.sampleRate);
}

juce::String GeneratedSignal::getDescription() const
{
    switch (settings.waveform)
    {
        case Waveform::impulse:
            return "gen:impulse at " + formatNumber (settings.impulseSeconds) + " s";
        case Waveform::noise:
            return "gen:noise, seed " + juce::String (settings.seed);
        case Waveform::sweep:
            return "gen:sweep, " + formatNumber (sweepStartHz) + " Hz to " +
                   formatNumber (nyquist (shape) * sweepTopFractionOfNyquist) + " Hz";
        case Waveform::sine:
            return "gen:sine, " + formatNumber (settings.frequency) + " Hz";
        case Waveform::demo:
            return "gen:demo (sweep, noise bursts, chord)";
    }

    return "gen:";
}

float GeneratedSignal::sweepAt (juce::int64 position) const
{
    // Exponential sweep after A. Farina (2000): the instantaneous frequency rises from f1 to f2 by
    // the same ratio per second, phase = 2 pi f1 T / ln(f2 / f1) (exp(t ln(f2 / f1) / T) - 1).
    const auto f1 = sweepStartHz;
    // At 48 kHz the sweep ends at 21600 Hz, and rate = ln(21600 / 20) ≈ 6.98.
    const auto f2 = nyquist (shape) * sweepTopFractionOfNyquist;
    const auto duration = (double) length / shape.sampleRate;
    const auto t = (double) position / shape.sampleRate;
    const auto rate = std::log (f2 / f1);
    const auto phase =
        juce::MathConstants<double>::twoPi * f1 * duration / rate * (std::exp (t * rate / duration) - 1.0);

    // The fade is at most a quarter of the duration, so a short signal keeps a flat middle: a 20
    // ms signal fades over 5 ms at each end.
    const auto fade = juce::jmin (sweepFadeSeconds, duration * 0.25);
    const auto edge = juce::jmin (t, duration - t);
    // An edge of 0 gives 0.5 - 0.5 cos 0 = 0, so the first sample is silent.
    const auto gain = edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * edge / fade);

    return (float) (generatedPeak * gain * std::sin (phase));
}

float GeneratedSignal::sampleAt (int channel, juce::int64 position) const
{
    if (position < 0 || position >= length)
        return 0.0f;

    switch (settings.waveform)
    {
        case Waveform::impulse:
            return position == impulsePosition ? generatedPeak : 0.0f;

        case Waveform::noise:
            return generatedPeak * uniformNoise (settings.seed, channel, position);

        case Waveform::sweep:
            return sweepAt (position);

        case Waveform::sine:
        {
            // Whole cycles are dropped before the sine so long signals keep full phase precision.
            auto cycles = settings.frequency * (double) position / shape.sampleRate;
            // At 1000 Hz and 48 kHz, position 10^9 is 20833333.33 cycles. Keeping only the 0.33
            // leaves the sine a small argument that a double still resolves finely.
            cycles -= std::floor (cycles);
            return (float) (generatedPeak * std::sin (juce::MathConstants<double>::twoPi * cycles));
        }

        case Waveform::demo:
            // The demo receives the whole length, so its three parts stretch or shrink with it.
            return demoSample (channel, shape.channels, position, length, shape.sampleRate);
    }

    return 0.0f;
}

void GeneratedSignal::read (juce::AudioBuffer<float>& dest, int startSample, int numSamples)
{
    // dest must have at least shape.channels channels and room for numSamples from startSample.
    for (int channel = 0; channel < shape.channels; ++channel)
    {
        auto* samples = dest.getWritePointer (channel, startSample);

        for (int i = 0; i < numSamples; ++i)
            samples[i] = sampleAt (channel, readPosition + i);
    }

    // The cursor also moves on past the end; reads there fill silence, because sampleAt returns 0
    // beyond length.
    readPosition += numSamples;
}

} // namespace corvo::render
