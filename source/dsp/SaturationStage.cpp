#include "dsp/SaturationStage.h"

#include "design/BandTypes.h"
#include "dsp/BandSmoothing.h"
#include "dsp/BoostDifference.h"
#include "dsp/DoublePair.h"
#include "dsp/FiniteParameter.h"
#include "dsp/SaturationBandKernels.h"
#include "dsp/SaturationShaper.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace corvo
{

namespace
{
    constexpr int maxChannels = 2;
    constexpr int qualityCount = 3;
    /** The largest oversampling factor (quality 2, three 2x stages). */
    constexpr int maxOversampling = 8;

    constexpr double mixRampSeconds = 0.02;
    constexpr double percent = 100.0;

    /** Defaults a corrupt parameter value reads as. */
    constexpr float defaultGainDb = 0.0f;
    constexpr float defaultQ = 1.0f;
    constexpr float defaultMixPercent = 0.0f;
    constexpr float minFrequencyHz = 20.0f;
    constexpr float minQ = 0.1f;

    /** The band gain and Q the boost difference is designed with. */
    constexpr double maxGainDb = 12.0;
    constexpr double maxQ = 10.0;

    /** A band is active from this gain (dB) on. */
    constexpr double activeGainDb = 0.005;

    /** Time constant of the band fades and the global weight. */
    constexpr double fadeSeconds = 0.005;

    /** A weight fading towards 0 is set to 0 below this. */
    constexpr double fadeFloor = bandFadeFloor;

    /** Redesign thresholds: frequency (Hz), gain (dB), Q and processing rate (Hz). */
    constexpr double frequencyTolerance = 0.001;
    constexpr double gainTolerance = 1.0e-4;
    constexpr double qTolerance = 1.0e-4;
    constexpr double rateTolerance = 1.0;

    /** 2 pi x 15 Hz: the corner of the DC blocker on the bands' sum. */
    constexpr double dcBlockerRadians = 94.24777960769379;

    bool isFinite (const design::BiquadSection& s) noexcept
    {
        return std::isfinite (s.s1) && std::isfinite (s.s2);
    }

    /** True when a fade (or the global weight) moving towards `target` by `keep` per frame stays exactly
        where it is: settled at its target, or as close as rounding lets the step take it, and not about
        to snap to 0. Such a weight is constant over a whole block. */
    bool isSettled (double weight, double target, double keep) noexcept
    {
        const auto snaps = target == 0.0 && weight < fadeFloor && weight != 0.0;
        return target + (weight - target) * keep == weight && ! snaps;
    }

    // The sums are read and written a frame (two doubles) at a time with aligned moves.
    static_assert (__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 2 * sizeof (double));

} // namespace

void SaturationStage::Band::clearState() noexcept
{
    for (auto& f : filter)
        f.s1 = f.s2 = 0.0;
    silk = {};
    fade = 0.0;
}

void SaturationStage::prepare (double sampleRate, int newMaximumBlockSize, const ParameterPointers& params,
                               SimdPath path)
{
    simdPath = path;
    hostRate = sampleRate;
    maximumBlockSize = std::max (1, newMaximumBlockSize);
    oversampling.prepare (maximumBlockSize, path);

    sums.assign ((size_t) (maxChannels * maximumBlockSize * maxOversampling), 0.0);
    inputs.assign (sums.size(), 0.0);

    const auto ramp = bandRampSamples (sampleRate);
    for (int j = 0; j < NB; ++j)
    {
        auto& band = bands[(size_t) j];
        const auto& p = params.kas[(size_t) j];
        band.frequency.reset (ramp);
        band.gain.reset (ramp);
        band.q.reset (ramp);
        band.frequency.setCurrentAndTargetValue (
            std::max (readFinite (p.freq, defaultBandFrequencies[(size_t) j]), minFrequencyHz));
        band.gain.setCurrentAndTargetValue (readFinite (p.gain, defaultGainDb));
        band.q.setCurrentAndTargetValue (std::max (readFinite (p.q, defaultQ), minQ));
        band.designed = false;
    }

    mix.reset ((int) std::floor (sampleRate * mixRampSeconds));
    mix.setCurrentAndTargetValue (readFinite (params.satMix, defaultMixPercent));

    builtQuality = readChoice (params.satQuality, qualityCount);
    active = 0.0;
    busy = false;
    clearBandsAndBlockers();
    startFadesAtTheirTargets (params);
}

// The host set these bands before audio began, so the audio begins with them: a band that acts now
// starts fully faded in, and so does the layer's global weight, instead of fading in over the first
// milliseconds.
void SaturationStage::startFadesAtTheirTargets (const ParameterPointers& params) noexcept
{
    bool anyActive = false;
    for (int j = 0; j < NB; ++j)
    {
        auto& band = bands[(size_t) j];
        const auto& p = params.kas[(size_t) j];
        band.family = boostFamilyOf (readChoice (p.type, design::BandType::count));
        band.colour = readChoice (p.color, SatColour::count);
        const auto g = std::clamp ((double) band.gain.getCurrentValue(), 0.0, maxGainDb);
        const auto acts = readSwitch (p.on) && g > activeGainDb && band.family != BoostFamily::none;
        band.fade = acts ? 1.0 : 0.0;
        anyActive = anyActive || acts;
    }
    active = anyActive ? 1.0 : 0.0;
    busy = anyActive;
}

void SaturationStage::clearBandsAndBlockers() noexcept
{
    for (auto& band : bands)
        band.clearState();
    dcBlockers = {};
}

void SaturationStage::reset() noexcept
{
    clearBandsAndBlockers();
    oversampling.reset();
}

float SaturationStage::smoothedGainDb (int band) const noexcept
{
    return bands[(size_t) std::clamp (band, 0, NB - 1)].gain.getCurrentValue();
}

double SaturationStage::bandFade (int band) const noexcept
{
    return bands[(size_t) std::clamp (band, 0, NB - 1)].fade;
}

void SaturationStage::process (juce::AudioBuffer<float>& host, int numChannels, int numSamples, int quality,
                               const ParameterPointers& params) noexcept
{
    const auto channels = std::clamp (std::min (numChannels, host.getNumChannels()), 0, maxChannels);
    if (numSamples <= 0 || channels == 0 || maximumBlockSize == 0)
        return;

    quality = std::clamp (quality, 0, qualityCount - 1);
    if (quality != builtQuality)
    {
        // The state belongs to the other rate: start clean, and let the bands fade in again.
        reset();
        builtQuality = quality;
    }

    for (int start = 0; start < numSamples; start += maximumBlockSize)
        processPiece (host, start, channels, std::min (maximumBlockSize, numSamples - start), quality, params);
}

void SaturationStage::processPiece (juce::AudioBuffer<float>& host, int start, int numChannels, int numSamples,
                                    int quality, const ParameterPointers& params) noexcept
{
    float* channels[maxChannels] = { host.getWritePointer (0, start),
                                     host.getWritePointer (numChannels > 1 ? 1 : 0, start) };
    const Frames hostFrames { channels[0], channels[1], 1 };

    BlockContext block {};
    block.numChannels = numChannels;
    block.residueOnly = readSwitch (params.deEmph);
    block.depth = readChoice (params.satMode, satDepthCount);

    auto* chain = oversampling.chainFor (quality);
    if (chain == nullptr)
    {
        block.rate = hostRate;
        block.numSamples = numSamples;
        block.fadeKeep = std::exp (-1.0 / (block.rate * fadeSeconds));
        runAtRate (hostFrames, block, numSamples, params);
        return;
    }

    // The oversampled block comes as interleaved frames (left, right; a mono input fills both lanes).
    auto* up = chain->processUp (channels, numChannels, numSamples);
    const auto factor = chain->factor();

    block.rate = hostRate * factor;
    block.numSamples = numSamples * factor;
    block.fadeKeep = std::exp (-1.0 / (block.rate * fadeSeconds));
    runAtRate ({ up, up + 1, maxChannels }, block, numSamples, params);

    chain->processDown (channels, numChannels, numSamples);
}

bool SaturationStage::updateBand (int index, const KasBandParameters& p, double rate) noexcept
{
    auto& band = bands[(size_t) index];

    const auto family = boostFamilyOf (readChoice (p.type, design::BandType::count));
    const auto colour = readChoice (p.color, SatColour::count);
    const auto g = std::clamp ((double) band.gain.getCurrentValue(), 0.0, maxGainDb);
    const auto q = std::clamp ((double) band.q.getCurrentValue(), (double) minQ, maxQ);
    const auto frequency = (double) band.frequency.getCurrentValue();
    const auto isActive = readSwitch (p.on) && g > activeGainDb && family != BoostFamily::none;

    // A new family or character: fade the old one out, then clear the band and take the new one.
    if ((band.family != family || band.colour != colour) && band.fade < fadeFloor)
    {
        band.clearState();
        band.family = family;
        band.colour = colour;
    }

    const auto current = band.family == family && band.colour == colour;
    band.fadeTarget = isActive && current ? 1.0 : 0.0;

    const auto processed = band.family != BoostFamily::none && (band.fadeTarget > 0.0 || band.fade > 0.0);
    if (! processed)
        return isActive;

    if (! band.designed || std::abs (frequency - band.designFrequency) > frequencyTolerance ||
        std::abs (g - band.designGain) > gainTolerance || std::abs (q - band.designQ) > qTolerance ||
        std::abs (rate - band.designRate) > rateTolerance || band.family != band.designFamily)
    {
        const auto section = designBoostDifference (band.family, frequency, g, q, rate);
        for (auto& f : band.filter)
            design::copyCoefficients (section, f);

        band.designed = true;
        band.designFrequency = frequency;
        band.designGain = g;
        band.designQ = q;
        band.designRate = rate;
        band.designFamily = band.family;
    }

    for (auto& f : band.filter)
        if (! isFinite (f))
            f.s1 = f.s2 = 0.0;
    for (auto& s : band.silk)
        if (! s.isFinite())
            s = {};

    return isActive;
}

void SaturationStage::runAtRate (const Frames& io, const BlockContext& block, int hostSamples,
                                 const ParameterPointers& params) noexcept
{
    // Block smoothers step by the block's host-rate length, so their ramps last the same time at any
    // processing rate.
    const auto steps = std::max (1, hostSamples);

    mix.setTargetValue (readFinite (params.satMix, defaultMixPercent));
    mix.skip (steps);
    const auto n = std::clamp ((double) mix.getCurrentValue() / percent, 0.0, 1.0);
    const auto wet = std::min (2.0 * n, 1.0);
    const auto dry = std::min (2.0 * (1.0 - n), 1.0);

    bool anyActive = false;
    std::array<int, NB> processed {};
    int processedCount = 0;

    for (int j = 0; j < NB; ++j)
    {
        auto& band = bands[(size_t) j];
        const auto& p = params.kas[(size_t) j];

        band.frequency.setTargetValue (
            std::max (readFinite (p.freq, defaultBandFrequencies[(size_t) j]), minFrequencyHz));
        band.gain.setTargetValue (readFinite (p.gain, defaultGainDb));
        band.q.setTargetValue (std::max (readFinite (p.q, defaultQ), minQ));
        band.frequency.skip (steps);
        band.gain.skip (steps);
        band.q.skip (steps);

        anyActive = updateBand (j, p, block.rate) || anyActive;

        if (band.family != BoostFamily::none && (band.fadeTarget > 0.0 || band.fade > 0.0))
            processed[(size_t) processedCount++] = j;
    }

    const auto activeTarget = anyActive ? 1.0 : 0.0;

    if (processedCount == 0 && active == 0.0 && activeTarget == 0.0)
    {
        // Nothing to add and the layer is faded out: the input passes unchanged.
        dcBlockers = {};
        busy = false;
        return;
    }

    std::fill (sums.begin(), sums.begin() + maxChannels * block.numSamples, 0.0);

    // Every band reads the same input: converted to double frames once.
    auto* in = inputs.data();
    for (int k = 0; k < block.numSamples; ++k)
        DoublePair::of ((double) io.left[k * io.stride], (double) io.right[k * io.stride]).storeAligned (in + 2 * k);

    for (int i = 0; i < processedCount; ++i)
        runBand (bands[(size_t) processed[(size_t) i]], block);

    mixOut (io, block, wet, dry, activeTarget);

    bool anyFading = false;
    for (const auto& band : bands)
        anyFading = anyFading || band.fade > 0.0;

    busy = anyActive || anyFading || active > fadeFloor;
}

void SaturationStage::runBand (Band& band, const BlockContext& block) noexcept
{
    const auto& mode = satModeParams (block.depth);
    if (simdPath == SimdPath::avx2)
        runBandWide (band, block, mode);
    else
        runBandNarrow (band, block, mode);
}

void SaturationStage::runBandNarrow (Band& band, const BlockContext& block, const SatModeParams& mode) noexcept
{
    switch (band.colour)
    {
        case SatColour::clean:
        {
            const CleanShape shape (mode);
            accumulate (band, block, shape);
            break;
        }
        case SatColour::glow:
        {
            const GlowShape shape (mode);
            accumulate (band, block, shape);
            break;
        }
        case SatColour::silk:
        {
            const auto coefficients = SilkCoefficients::make (block.rate, mode);
            auto lanes = SilkLanes::load (band.silk, block.numChannels);
            accumulate (band, block,
                        [&lanes, &coefficients] (auto& filter, auto& add, int frames)
                        { lanes.runThrough (filter, add, frames, coefficients); });
            lanes.store (band.silk, block.numChannels);
            break;
        }
        default:
        {
            const TableShape shape { shaperTablesFor (band.colour, block.depth) };
            if (shape.tables.fine == nullptr)
                return;
            accumulate (band, block, shape);
            break;
        }
    }
}

void SaturationStage::runBandWide (Band& band, const BlockContext& block, const SatModeParams& mode) noexcept
{
    // Both channels' sections and memories in the lanes of the pass; in mono the right lane repeats the
    // left one and is not stored back.
    const auto stereo = block.numChannels > 1;
    auto& left = band.filter[0];
    auto& right = band.filter[stereo ? 1 : 0];

    BandPass pass {};
    pass.input = inputs.data();
    pass.sums = sums.data();
    pass.frames = block.numSamples;
    for (int lane = 0; lane < maxChannels; ++lane)
    {
        const auto& f = lane == 0 ? left : right;
        pass.b0[lane] = f.b0;
        pass.b1[lane] = f.b1;
        pass.b2[lane] = f.b2;
        pass.a1[lane] = f.a1;
        pass.a2[lane] = f.a2;
        pass.s1[lane] = f.s1;
        pass.s2[lane] = f.s2;
    }
    pass.residue = block.residueOnly ? 1.0 : 0.0;
    pass.fade = band.fade;
    pass.target = band.fadeTarget;
    pass.keep = block.fadeKeep;
    pass.settled = isSettled (band.fade, band.fadeTarget, block.fadeKeep);

    switch (band.colour)
    {
        case SatColour::clean:
            avx2Bands::clean (pass, CleanShape (mode));
            break;
        case SatColour::glow:
            avx2Bands::glow (pass, GlowShape (mode));
            break;
        case SatColour::silk:
        {
            SilkPass silk {};
            for (int lane = 0; lane < maxChannels; ++lane)
            {
                const auto& s = band.silk[(size_t) (lane == 0 || ! stereo ? 0 : 1)];
                silk.envelope[lane] = s.envelope;
                silk.s1[lane] = s.s1;
                silk.s2[lane] = s.s2;
                silk.previousLowpass[lane] = s.previousLowpass;
                silk.previousOutput[lane] = s.previousOutput;
            }
            avx2Bands::silk (pass, silk, SilkCoefficients::make (block.rate, mode));
            for (int lane = 0; lane < (stereo ? maxChannels : 1); ++lane)
                band.silk[(size_t) lane] = { silk.envelope[lane], silk.s1[lane], silk.s2[lane],
                                             silk.previousLowpass[lane], silk.previousOutput[lane] };
            break;
        }
        default:
        {
            const TableShape shape { shaperTablesFor (band.colour, block.depth) };
            if (shape.tables.fine == nullptr)
                return;
            avx2Bands::table (pass, shape);
            break;
        }
    }

    left.s1 = pass.s1[0];
    left.s2 = pass.s2[0];
    if (stereo)
    {
        right.s1 = pass.s1[1];
        right.s2 = pass.s2[1];
    }
    band.fade = pass.fade;
}

template <typename Shape>
void SaturationStage::accumulate (Band& band, const BlockContext& block, Shape&& shape) noexcept
{
    // Both channels run in the two lanes of DoublePairs, each lane doing exactly the scalar operations.
    // In mono the right lane repeats the left one and is not stored back.
    auto& left = band.filter[0];
    auto& right = band.filter[block.numChannels > 1 ? 1 : 0];
    const auto b0 = DoublePair::of (left.b0, right.b0), b1 = DoublePair::of (left.b1, right.b1),
               b2 = DoublePair::of (left.b2, right.b2), a1 = DoublePair::of (left.a1, right.a1),
               a2 = DoublePair::of (left.a2, right.a2);
    auto s1 = DoublePair::of (left.s1, right.s1), s2 = DoublePair::of (left.s2, right.s2);

    // u - 1 y is u - y and u - 0 y is u for the finite y the filter lets through.
    const auto residue = DoublePair::broadcast (block.residueOnly ? 1.0 : 0.0);
    const auto target = band.fadeTarget;
    const auto fadingOut = target == 0.0;
    auto fade = band.fade;

    // Transposed direct form II; a non-finite output clears the section. The states are worked out from
    // y as it is and cleared after, which keeps the finiteness test off the recursion.
    const auto* in = inputs.data();
    const auto filter = [&] (int k)
    {
        const auto x = DoublePair::loadAligned (in + 2 * k);
        const auto y = b0 * x + s1;
        const auto finite = isFinite (y);
        s1 = keepWhere (finite, b1 * x - a1 * y + s2);
        s2 = keepWhere (finite, b2 * x - a2 * y);
        return keepWhere (finite, y);
    };

    // A fade whose step leaves it where it is (settled) holds for the whole block.
    const auto settled = isSettled (fade, target, block.fadeKeep);
    auto* sum = sums.data();
    const auto add = [&] (int k, DoublePair y, DoublePair u)
    {
        (DoublePair::loadAligned (sum + 2 * k) + DoublePair::broadcast (fade) * (u - residue * y))
            .storeAligned (sum + 2 * k);
        if (! settled)
        {
            fade = target + (fade - target) * block.fadeKeep;
            if (fadingOut && fade < fadeFloor)
                fade = 0.0;
        }
    };

    if constexpr (std::is_invocable_r_v<TwoFrames, Shape, TwoFrames>)
    {
        // A memoryless shape works on each frame as it leaves the filter, two frames at a time (four where
        // the shape's maths is one long chain, as exp's is): their maths runs side by side and overlaps
        // the filter's recursion.
        int k = 0;
        if constexpr (std::is_invocable_r_v<FourFrames, Shape, FourFrames>)
            for (; k + 3 < block.numSamples; k += 4)
            {
                const DoublePair y[4] = { filter (k), filter (k + 1), filter (k + 2), filter (k + 3) };
                const auto u = shape (FourFrames { { y[0], y[1] }, { y[2], y[3] } });
                add (k, y[0], u.first.first);
                add (k + 1, y[1], u.first.second);
                add (k + 2, y[2], u.second.first);
                add (k + 3, y[3], u.second.second);
            }
        for (; k + 1 < block.numSamples; k += 2)
        {
            const auto first = filter (k);
            const auto second = filter (k + 1);
            const auto u = shape (TwoFrames { first, second });
            add (k, first, u.first);
            add (k + 1, second, u.second);
        }
        if (k < block.numSamples)
        {
            const auto y = filter (k);
            add (k, y, shape (y));
        }
    }
    else
    {
        // Silk has memory: it runs the whole block, taking each frame from the filter and handing it on
        // to the sum.
        shape (filter, add, block.numSamples);
    }

    left.s1 = s1.low();
    left.s2 = s2.low();
    if (block.numChannels > 1)
    {
        right.s1 = s1.high();
        right.s2 = s2.high();
    }
    band.fade = fade;
}

void SaturationStage::mixOut (const Frames& io, const BlockContext& block, double wet, double dry,
                              double activeTarget) noexcept
{
    const auto r = DoublePair::broadcast (std::exp (-dcBlockerRadians / block.rate));
    const auto activeStep = 1.0 - block.fadeKeep;
    const auto stereo = block.numChannels > 1;

    auto& left = dcBlockers[0];
    auto& right = dcBlockers[stereo ? 1 : 0];
    auto previousSum = DoublePair::of (left.previousSum, right.previousSum);
    auto previousOutput = DoublePair::of (left.previousOutput, right.previousOutput);
    const auto* sum = sums.data();
    const auto* in = inputs.data();
    const auto activeSettled = active + (activeTarget - active) * activeStep == active &&
                               ! (activeTarget == 0.0 && active < fadeFloor && active != 0.0);

    for (int k = 0; k < block.numSamples; ++k)
    {
        if (! activeSettled)
        {
            active += (activeTarget - active) * activeStep;
            if (activeTarget == 0.0 && active < fadeFloor)
                active = 0.0;
        }

        const auto wetWeight = DoublePair::broadcast (active * wet);
        const auto dryWeight = DoublePair::broadcast (active * dry + (1.0 - active));

        const auto frame = DoublePair::loadAligned (sum + 2 * k);
        const auto h = frame - previousSum + r * previousOutput;
        previousSum = frame;
        previousOutput = h;

        const auto out0 = wetWeight * h + dryWeight * DoublePair::loadAligned (in + 2 * k);
        const auto out = keepWhere (isFinite (out0), out0);
        io.left[k * io.stride] = (float) out.low();
        if (stereo)
            io.right[k * io.stride] = (float) out.high();
    }

    left.previousSum = previousSum.low();
    left.previousOutput = previousOutput.low();
    if (stereo)
    {
        right.previousSum = previousSum.high();
        right.previousOutput = previousOutput.high();
    }
}

} // namespace corvo
