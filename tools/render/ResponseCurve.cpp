#include "ResponseCurve.h"

#include "design/Biquad.h"
#include "design/PassiveSection.h"
#include "dsp/AirStage.h"
#include "dsp/OutputGain.h"
#include "parameters/ParameterCatalogue.h"

#include <cmath>
#include <complex>
#include <limits>

namespace corvo::render
{

namespace
{
    using Complex = std::complex<double>;

    constexpr double anchorHz = 1000.0;

    /** Indices of the `chan` choice. */
    constexpr int routeStereo = 0;
    constexpr int routeMid = 1;
    constexpr int routeSide = 2;

    double toDb (Complex h)
    {
        const auto magnitude = std::abs (h);
        return magnitude > 0.0 ? 20.0 * std::log10 (magnitude) : -std::numeric_limits<double>::infinity();
    }

    constexpr double csvDbScale = 10000.0; ///< four decimals

    juce::String formatDb (double db)
    {
        if (! std::isfinite (db))
            return db > 0.0 ? "inf" : "-inf";

        // Rounded first, and + 0.0 turns a rounded -0 into 0, so a flat curve reads 0.0000.
        return juce::String (std::round (db * csvDbScale) / csvDbScale + 0.0, 4);
    }
} // namespace

std::vector<double> responseFrequencies (double sampleRate)
{
    const auto top = responseTopRatio * sampleRate;
    const auto first = (int) std::ceil (std::log10 (responseLowHz / anchorHz) * responsePointsPerDecade);
    const auto last = (int) std::floor (std::log10 (responseHighHz / anchorHz) * responsePointsPerDecade);

    std::vector<double> frequencies;
    const auto addBelowTop = [&frequencies, top] (double f)
    {
        if (f < top && (frequencies.empty() || f > frequencies.back()))
            frequencies.push_back (f);
    };

    addBelowTop (responseLowHz);

    for (int k = first; k <= last; ++k)
        addBelowTop (anchorHz * std::pow (10.0, (double) k / responsePointsPerDecade));

    addBelowTop (responseHighHz);
    return frequencies;
}

ResponseCurve computeResponse (const CorvoEQAudioProcessor& processor)
{
    const auto& params = processor.getParameterPointers();
    const auto& bands = processor.getBandFilters();
    const auto& tilt = processor.getTiltFilter();
    const auto& passive = processor.getPassiveFilter();
    const auto sampleRate = bands.getSampleRate();

    ResponseCurve curve;
    curve.sampleRate = sampleRate;
    curve.phaseMode = processor.getModeInEffect();
    curve.bypassed = readSwitch (params.bypass);
    curve.autoGainOn = readSwitch (params.autoGain);

    const auto air =
        AirStage::equivalentSection (readValue (params.airLevel), readChoice (params.airTone, 3), sampleRate);
    const auto amplifierGain = (double) processor.getAmplifierStage().getCurrentGain();
    const auto outputGain = (double) OutputGain::toGain (readValue (params.output));

    for (const auto f : responseFrequencies (sampleRate))
    {
        Complex mid (1.0), side (1.0);

        if (! curve.bypassed)
        {
            for (int j = 0; j < NB; ++j)
            {
                const auto count = bands.sectionCount (j);
                if (count < 1)
                    continue;

                const auto h = design::cascadeResponse (bands.cascade (j, 0), count, f, sampleRate);
                const auto route = readChoice (params.bands[(size_t) j].chan, 3);

                if (route == routeStereo || route == routeMid)
                    mid *= h;
                if (route == routeStereo || route == routeSide)
                    side *= h;
            }

            // Everything after the bands acts on each channel alike, so on Mid and Side alike.
            Complex common (amplifierGain * outputGain);

            if (tilt.isActive())
                common *= design::cascadeResponse (tilt.cascade (0), tilt.cascade (0).count, f, sampleRate);

            if (passive.isEngaged())
                common *= design::passiveSectionResponse (passive.section(), f, sampleRate);

            common *= design::sectionResponse (air, juce::MathConstants<double>::twoPi * f / sampleRate);
            mid *= common;
            side *= common;
        }

        curve.points.push_back ({ f, toDb (mid), toDb (side) });
    }

    return curve;
}

juce::String phaseModeName (int phaseMode)
{
    const auto index = findParameterIndex ("phaseMode");
    const auto& choices = parameterCatalogue()[(size_t) index].choices;
    return juce::isPositiveAndBelow (phaseMode, choices.size()) ? choices[phaseMode]
                                                                : "phase mode " + juce::String (phaseMode);
}

juce::StringArray describeResponseLimits (const ResponseCurve& curve, int numChannels)
{
    juce::StringArray notes;

    if (curve.phaseMode != 0)
        notes.add ("the response shows the IIR design only: " + phaseModeName (curve.phaseMode) +
                   " has no FIR kernel yet (it will follow), and until then this mode passes the input through");

    if (curve.bypassed)
        notes.add ("bypass is on, so the response is flat: the input is what is heard");

    if (curve.autoGainOn)
        notes.add ("the response leaves out auto gain, which follows the signal");

    if (numChannels < 2)
        notes.add ("the input is mono: only the mid_db column applies (Side bands have nothing to act on)");

    return notes;
}

juce::String formatResponseCsv (const ResponseCurve& curve)
{
    juce::String text ("frequency_hz,mid_db,side_db\n");
    text.preallocateBytes (curve.points.size() * 32);

    for (const auto& point : curve.points)
        text << juce::String (point.frequencyHz, 3) << ',' << formatDb (point.midDb) << ',' << formatDb (point.sideDb)
             << '\n';

    return text;
}

} // namespace corvo::render
