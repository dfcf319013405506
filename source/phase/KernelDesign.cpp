/*
 * Designs per-channel FIR taps for a phase mode by sampling a target response on an M-point grid,
 * inverse-transforming it, rotating the impulse by the mode's delay and tapering it with a
 * mode-specific window. KernelDesigner keeps one transform per size, the last window and grow-only
 * scratch buffers between designs. For modes with a spectral stage it also fills per-bin gains. A
 * design polls a stop request while evaluating bins and returns whether it ran to completion.
 */
#include "phase/KernelDesign.h"
#include "design/MathConstants.h"
#include "phase/PhaseMode.h"

#include <cmath>

namespace corvo::phase
{
using corvo::design::pi;

namespace
{
    constexpr int fadeInAtUnitRate = 40;
    // Bins evaluated between two looks at the stop request: a design ends within a few milliseconds.
    constexpr int binsPerStopCheck = 2048;

    // Any mode other than natural and linear phase takes the Kaiser branch; with beta 0, which
    // design passes for every mode but cut/boost, each tap is I0(0) / I0(0) = 1.
    double window (PhaseMode mode, int n, int length, int rateMultiplier, double beta, double besselOfBeta)
    {
        if (mode == PhaseMode::naturalPhase)
        {
            // Natural phase: a short half-Hann fade-in, flat, then a half-Hann fade-out over the last eighth.
            const auto fadeIn = std::max (1, fadeInAtUnitRate * rateMultiplier);
            // Example: length 1024 gives fadeOutStart 896 and a 128-tap fade-out; at rate
            // multiplier 2 the fade-in spans 80 taps.
            const auto fadeOutStart = length - length / 8;
            if (n < fadeIn)
                return 0.5 - 0.5 * std::cos (pi * n / fadeIn);
            if (n < fadeOutStart)
                return 1.0;
            return 0.5 + 0.5 * std::cos (pi * (n - fadeOutStart) / (double) (length / 8));
        }

        // x runs from -1 at the first tap to 1 at the last, so both windows peak at the centre;
        // Hann ends reach 0, Kaiser ends 1 / I0(beta).
        const auto x = 2.0 * n / (double) (length - 1) - 1.0;
        if (mode == PhaseMode::linearPhase)
            return 0.5 + 0.5 * std::cos (pi * x);
        return besselI0 (beta * std::sqrt (std::max (0.0, 1.0 - x * x))) / besselOfBeta;
    }
} // namespace

KernelShape kernelShape (int mode, int d) noexcept
{
    // Any index but natural and linear phase designs the longest kernel, cut/boost's.
    const auto& traits = traitsOf (mode == indexOf (PhaseMode::naturalPhase) || mode == indexOf (PhaseMode::linearPhase)
                                       ? phaseModeFromIndex (mode)
                                       : PhaseMode::cutBoost);
    // The design size doubles per octave of rate multiplier: d of 1 keeps the unit-rate order, 2
    // or 3 add one, 4 and above add two.
    const auto octaves = d >= 4 ? 2 : d >= 2 ? 1 : 0;
    return { traits.kernelLength.at (d), traits.kernelDelay.at (d), 1 << (traits.designOrderAtUnitRate + octaves) };
}

double besselI0 (double x) noexcept
{
    // I0(x) = sum over k of ((x/2)^k / k!)^2
    double sum = 1.0, term = 1.0;
    const auto half = 0.5 * x;
    for (int k = 1; k < 64; ++k)
    {
        // Each term is the previous one times (x / 2k)^2; the loop stops once a term drops below
        // 1e-18 of the sum, or after 63 terms.
        term *= (half / k) * (half / k);
        sum += term;
        if (term < 1e-18 * sum)
            break;
    }
    return sum;
}

RealFft& KernelDesigner::transform (int size)
{
    auto& slot = transforms[size];
    if (slot == nullptr)
        slot = std::make_unique<RealFft> (size);
    return *slot;
}

const std::vector<double>& KernelDesigner::windowFor (int mode, int length, int d, double beta)
{
    // Recomputed only when mode, length, rate multiplier or beta change; the returned reference
    // stays valid until a call with different arguments.
    if (mode != windowMode || (int) windowTaps.size() != length || d != windowRate || beta != windowBeta)
    {
        windowTaps.resize ((size_t) length);
        const auto besselOfBeta = besselI0 (beta);
        for (int n = 0; n < length; ++n)
            windowTaps[(size_t) n] = window (phaseModeFromIndex (mode), n, length, d, beta, besselOfBeta);
        windowMode = mode;
        windowRate = d;
        windowBeta = beta;
    }
    return windowTaps;
}

bool KernelDesigner::design (const FirSettings& settings, int mode, int d, KernelDesignResult& out,
                             const std::function<bool()>& shouldStop)
{
    const auto fs = settings.sampleRate;
    const auto shape = kernelShape (mode, d);
    const auto kind = phaseModeFromIndex (mode);
    const auto M = shape.designSize;
    const auto spectralSize = spectralSizeAtUnitRate * d;

    // spectrum holds M/2 + 1 interleaved real/imaginary bins (M + 2 floats), impulse the M real
    // outputs.
    if (capacity < (size_t) M + 2)
    {
        spectrum = allocateFloats ((size_t) M + 2);
        impulse = allocateFloats ((size_t) M);
        capacity = (size_t) M + 2;
    }

    const TargetResponse target (settings, fs / M, fs / spectralSize);
    out.isFlat = isFlatSetting (settings);
    out.kaiserBeta = kind == PhaseMode::cutBoost ? target.kaiserBeta() : 0.0;

    const auto designMode = kind == PhaseMode::naturalPhase  ? DesignMode::correction
                            : kind == PhaseMode::linearPhase ? DesignMode::linear
                                                             : DesignMode::cutPart;
    const auto numChannels = target.channelsDiffer() ? 2 : 1;

    if (traitsOf (kind).spectralStage)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto& gains = out.gains[c];
            gains.assign ((size_t) (spectralSize / 2 + 1), 1.0f);
            // When both channels share a target, channel 1 copies channel 0's gains instead of
            // evaluating them again.
            if (c == 1 && numChannels == 1)
            {
                gains = out.gains[0];
                continue;
            }
            for (int k = 0; k <= spectralSize / 2; ++k)
            {
                const auto g = std::abs (target.evaluate (k * fs / spectralSize, DesignMode::boostPart, c));
                gains[(size_t) k] = std::isfinite (g) ? (float) g : 1.0f;
            }
        }
    }

    // FFTW's inverse is unnormalised: an all-ones spectrum gives M at time 0, so the scale is 1/M.
    const auto scale = 1.0 / (double) M;
    const auto shift = shape.delay;
    const auto& taper = windowFor (mode, shape.length, d, out.kaiserBeta);
    auto& fft = transform (M);

    for (int c = 0; c < 2; ++c)
    {
        auto& taps = out.taps[c];
        if (c == 1 && numChannels == 1)
        {
            taps = out.taps[0];
            break;
        }
        taps.assign ((size_t) shape.length, 0.0f);

        auto* bins = spectrum.get();
        for (int i = 0; i <= M / 2; ++i)
        {
            // Checking at i = 0 ends a design already asked to stop before any bin is evaluated;
            // on false, out is left partly written.
            if (i % binsPerStopCheck == 0 && shouldStop != nullptr && shouldStop())
                return false;

            // Natural phase keeps the complex response; the other modes keep only its magnitude, a
            // zero-phase spectrum whose impulse is symmetric about time 0 until shifted by the
            // delay.
            const auto h = target.evaluate (i * fs / M, designMode, c);
            if (kind == PhaseMode::naturalPhase)
            {
                const bool ok = std::isfinite (h.real()) && std::isfinite (h.imag());
                bins[2 * i] = ok ? (float) h.real() : 1.0f;
                bins[2 * i + 1] = ok ? (float) h.imag() : 0.0f;
            }
            else
            {
                const auto m = std::abs (h);
                bins[2 * i] = std::isfinite (m) ? (float) m : 1.0f;
                bins[2 * i + 1] = 0.0f;
            }
        }
        // A real signal's spectrum has real values at 0 Hz and Nyquist.
        bins[1] = 0.0f;
        bins[M + 1] = 0.0f;

        fft.inverse (bins, impulse.get());

        bool allFinite = true;
        for (int n = 0; n < shape.length; ++n)
        {
            // Reads the circular impulse starting shift samples before time 0: with M 8 and shift
            // 3, tap 0 reads index 5 and tap 3 reads index 0.
            const auto index = ((n - shift) % M + M) % M;
            const auto tap = (double) impulse[(size_t) index] * scale * taper[(size_t) n];
            taps[(size_t) n] = (float) tap;
            allFinite = allFinite && std::isfinite (tap);
        }

        // One non-finite tap replaces the whole channel with a unit impulse at the delay, a plain
        // delay with the mode's latency.
        if (! allFinite)
        {
            std::fill (taps.begin(), taps.end(), 0.0f);
            taps[(size_t) shape.delay] = 1.0f;
        }
    }

    // A stop requested during the last transform still reports failure.
    return ! (shouldStop != nullptr && shouldStop());
}

} // namespace corvo::phase
