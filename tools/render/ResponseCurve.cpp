/*
 * Computes the processor's magnitude response on a fixed log-spaced frequency grid, for the Mid
 * and Side signals, by evaluating the designs the processor currently runs. At each frequency it
 * multiplies complex responses: the band cascades routed to Mid, Side or both; in FIR modes the
 * published kernel and, with a spectral stage, its interpolated bin gains; then one factor shared
 * by both signals (amplifier and output gain, tilt, passive section, air). When bypass is on, both
 * signals stay at unity. It also names phase modes, lists what a curve leaves out, and formats
 * curves as CSV with fixed rounding.
 */
#include "ResponseCurve.h"

#include "design/Biquad.h"
#include "design/PassiveSection.h"
#include "dsp/AirStage.h"
#include "dsp/OutputGain.h"
#include "parameters/ParameterCatalogue.h"
#include "phase/PhaseMode.h"

#include <cmath>
#include <complex>
#include <limits>

namespace corvo::render
{

namespace
{
    using Complex = std::complex<double>;

    // Grid frequencies are 1 kHz x 10^(k / responsePointsPerDecade), so each decade boundary falls
    // on a whole multiple of responsePointsPerDecade.
    constexpr double anchorHz = 1000.0;

    /** Indices of the `chan` choice. */
    constexpr int routeStereo = 0;
    constexpr int routeMid = 1;
    constexpr int routeSide = 2;

    double toDb (Complex h)
    {
        const auto magnitude = std::abs (h);
        // A zero magnitude maps to -infinity dB instead of taking the log of zero; formatDb and
        // the plot both handle that value.
        return magnitude > 0.0 ? 20.0 * std::log10 (magnitude) : -std::numeric_limits<double>::infinity();
    }

    constexpr double csvDbScale = 10000.0; ///< four decimals

    juce::String formatDb (double db)
    {
        // Non-finite levels get a fixed word instead of the library's number text, so the same
        // curve always gives the same bytes.
        if (! std::isfinite (db))
            return db > 0.0 ? "inf" : "-inf";

        // Rounded first, and + 0.0 turns a rounded -0 into 0, so a flat curve reads 0.0000.
        return juce::String (std::round (db * csvDbScale) / csvDbScale + 0.0, 4);
    }
} // namespace

std::vector<double> responseFrequencies (double sampleRate)
{
    // At 44.1 kHz the top is 21609 Hz, above 20 kHz, so every point stays; at 32 kHz it is 15680
    // Hz and the grid stops below that.
    const auto top = responseTopRatio * sampleRate;
    // Worked: log10(20/1000) x 170 = -288.8, so first = -288 (about 20.2 Hz); log10(20) x 170 =
    // 221.2, so last = 221 (about 19.95 kHz). That gives 510 grid points, and the two ends make
    // 512.
    const auto first = (int) std::ceil (std::log10 (responseLowHz / anchorHz) * responsePointsPerDecade);
    const auto last = (int) std::floor (std::log10 (responseHighHz / anchorHz) * responsePointsPerDecade);

    std::vector<double> frequencies;
    const auto addBelowTop = [&frequencies, top] (double f)
    {
        // Keeps the list strictly rising and below the top, so an end point is never repeated or
        // out of order, and every frequency at or above the top is dropped.
        if (f < top && (frequencies.empty() || f > frequencies.back()))
            frequencies.push_back (f);
    };

    addBelowTop (responseLowHz);

    for (int k = first; k <= last; ++k)
        addBelowTop (anchorHz * std::pow (10.0, (double) k / responsePointsPerDecade));

    addBelowTop (responseHighHz);
    return frequencies;
}

namespace
{
    /** The response of a FIR kernel at a frequency (its delay is left in; only magnitudes are drawn). */
    Complex kernelResponse (const std::vector<float>& taps, double f, double sampleRate)
    {
        // The rotation is e^(-j 2 pi f / fs), so the loop sums h[n] e^(-j w n), the kernel's DTFT
        // at f, with one complex multiply per tap instead of a sin and cos per tap.
        const auto rotation = std::polar (1.0, -juce::MathConstants<double>::twoPi * f / sampleRate);
        Complex phasor (1.0), sum (0.0);
        for (size_t n = 0; n < taps.size(); ++n)
        {
            sum += (double) taps[n] * phasor;
            phasor *= rotation;
            if ((n & 1023) == 1023)
                phasor /= std::abs (phasor); // keeps the rotation on the unit circle over long kernels
        }
        return sum;
    }

    /** The spectral engine's real gains at a frequency, read linearly between its bins. */
    double spectralGain (const float* gains, int bins, double f, double binHz)
    {
        // Clamps to the first and last bin and interpolates linearly; below is capped at bins - 2
        // so that below + 1 stays in range, which needs at least two bins. Example: with binHz
        // 46.875, 1 kHz is position 21.33 and mixes bins 21 and 22 in the ratio 0.67 to 0.33.
        const auto position = juce::jlimit (0.0, (double) (bins - 1), f / binHz);
        const auto below = juce::jmin ((int) position, bins - 2);
        const auto t = position - below;
        return (1.0 - t) * gains[below] + t * gains[below + 1];
    }

    /** What the FIR stages of the mode in effect do, per channel (0 mid, 1 side), measured from the
        published kernel and gains; empty when the mode has no kernel in place yet. */
    struct FirStages
    {
        std::vector<float> taps[2];
        // Point into the spectral stage's gain banks and are not owned; they stay null when the
        // mode has no spectral stage.
        const float* gains[2] { nullptr, nullptr };
        int gainBins = 0;
        double gainBinHz = 1.0;
        // Bit j set means band j belongs to the kernel's IIR set.
        std::uint32_t iirBandMask = 0;
        bool present = false;
    };

    FirStages publishedFirStages (const CorvoEQAudioProcessor& processor, int mode, double sampleRate)
    {
        FirStages stages;
        const auto& engines = processor.getPhaseEngines();
        const auto kind = corvo::phase::phaseModeFromIndex (mode);
        const auto& metadata = engines.publishedMetadata (kind);
        // Both checks stop a kernel built for another mode from being read; the stages then stay
        // absent and the FIR part of the curve is flat.
        if (! engines.kernelsPublished() || metadata.modeTag != mode)
            return stages;

        for (int c = 0; c < 2; ++c)
            stages.taps[c] = engines.publishedTaps (kind, c);
        stages.iirBandMask = metadata.iirBandMask;

        if (corvo::phase::traitsOf (kind).spectralStage)
        {
            const auto& spectral = engines.spectralStage();
            // The low bit of the gain generation picks the bank, and that bank's mode tag must
            // also match.
            const auto bank = spectral.gainGeneration() & 1;
            if (! engines.gainsPublished() || spectral.gainModeTag (bank) != mode)
                return stages;
            for (int c = 0; c < 2; ++c)
                stages.gains[c] = spectral.gainBank (bank, c);
            stages.gainBins = spectral.bins();
            // The bin spacing is the sample rate divided by the transform size.
            stages.gainBinHz = sampleRate / spectral.size();
        }
        // Reached only when every part the mode needs was found; a spectral mode without matching
        // gains returns earlier with present still false, so its taps go unused.
        stages.present = true;
        return stages;
    }
} // namespace

ResponseCurve computeResponse (const CorvoEQAudioProcessor& processor)
{
    const auto& params = processor.getParameterPointers();
    const auto& bands = processor.getBandFilters();
    const auto& tilt = processor.getTiltFilter();
    const auto& passive = processor.getPassiveFilter();
    // The band filters' sample rate serves as the rate for the whole curve.
    const auto sampleRate = bands.getSampleRate();

    ResponseCurve curve;
    curve.sampleRate = sampleRate;
    curve.phaseMode = processor.getModeInEffect();
    curve.bypassed = readSwitch (params.bypass);
    curve.autoGainOn = readSwitch (params.autoGain);

    const auto mode = curve.phaseMode;
    const auto& traits = corvo::phase::traitsOf (corvo::phase::phaseModeFromIndex (mode));
    // Only convolving modes read published stages; every other mode gets an empty FirStages whose
    // present flag is false.
    const auto fir =
        corvo::phase::convolves (traits.mode) ? publishedFirStages (processor, mode, sampleRate) : FirStages {};
    // Natural phase's kernel corrects exactly the bands it was designed for: only those run as sections.
    const bool bandsCorrected = traits.engine == corvo::phase::ConvolutionEngine::natural;
    curve.kernelInPlace = fir.present;

    const auto air =
        AirStage::equivalentSection (readValue (params.airLevel), readChoice (params.airTone, 3), sampleRate);
    // The amplifier's current gain is read rather than a target, so the value depends on the
    // processor having settled.
    const auto amplifierGain = (double) processor.getAmplifierStage().getCurrentGain();
    const auto outputGain = (double) OutputGain::toGain (readValue (params.output));

    for (const auto f : responseFrequencies (sampleRate))
    {
        Complex mid (1.0), side (1.0);

        if (! curve.bypassed)
        {
            // The band sections run in zero latency, and in natural phase for the kernel's IIR set.
            for (int j = 0; j < NB && traits.bandsAsIir; ++j)
            {
                const auto count = bands.sectionCount (j);
                // Bands without sections are skipped, and in natural phase so are bands whose bit
                // is clear in the kernel's IIR mask.
                if (count < 1 || (bandsCorrected && (fir.iirBandMask >> j & 1u) == 0))
                    continue;

                // Only the channel-0 cascade is evaluated, and that one h multiplies whichever
                // signals the band's route names.
                const auto h = design::cascadeResponse (bands.cascade (j, 0), count, f, sampleRate);
                const auto route = readChoice (params.bands[(size_t) j].chan, 3);

                if (route == routeStereo || route == routeMid)
                    mid *= h;
                if (route == routeStereo || route == routeSide)
                    side *= h;
            }

            if (fir.present)
            {
                mid *= kernelResponse (fir.taps[0], f, sampleRate);
                side *= kernelResponse (fir.taps[1], f, sampleRate);
                if (fir.gains[0] != nullptr)
                {
                    mid *= spectralGain (fir.gains[0], fir.gainBins, f, fir.gainBinHz);
                    side *= spectralGain (fir.gains[1], fir.gainBins, f, fir.gainBinHz);
                }
            }

            // Everything after the bands acts on each channel alike, so on Mid and Side alike.
            Complex common (amplifierGain * outputGain);

            // Tilt and passive enter the shared factor only when the mode runs them as IIR
            // sections.
            if (tilt.isActive() && traits.tiltAsIir)
                common *= design::cascadeResponse (tilt.cascade (0), tilt.cascade (0).count, f, sampleRate);

            if (passive.isEngaged() && traits.passiveAsIir)
                common *= design::passiveSectionResponse (passive.section(), f, sampleRate);

            // The air stage's equivalent section is evaluated at the normalised angular frequency
            // 2 pi f / fs.
            common *= design::sectionResponse (air, juce::MathConstants<double>::twoPi * f / sampleRate);
            mid *= common;
            side *= common;
        }

        // Levels are stored in dB, so an exact null becomes -inf in both the CSV and the plot.
        curve.points.push_back ({ f, toDb (mid), toDb (side) });
    }

    return curve;
}

juce::String phaseModeName (int phaseMode)
{
    const auto index = findParameterIndex ("phaseMode");
    const auto& choices = parameterCatalogue()[(size_t) index].choices;
    // Choice names come from the parameter catalogue; an index outside them gives a generic label
    // such as "phase mode 7".
    return juce::isPositiveAndBelow (phaseMode, choices.size()) ? choices[phaseMode]
                                                                : "phase mode " + juce::String (phaseMode);
}

juce::StringArray describeResponseLimits (const ResponseCurve& curve, int numChannels)
{
    juce::StringArray notes;

    // Mode 0 is the only mode this note never applies to, since its curve does not depend on a
    // kernel being in place.
    if (curve.phaseMode != 0 && ! curve.kernelInPlace)
        notes.add (
            phaseModeName (curve.phaseMode) +
            " has no kernel in place yet, so the response is flat: this mode passes the input through until then");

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
    // Reserves about 32 bytes per point, close to one row's width, so appending rows seldom
    // regrows the string.
    text.preallocateBytes (curve.points.size() * 32);

    for (const auto& point : curve.points)
        text << juce::String (point.frequencyHz, 3) << ',' << formatDb (point.midDb) << ',' << formatDb (point.sideDb)
             << '\n';

    return text;
}

} // namespace corvo::render
