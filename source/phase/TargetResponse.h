#pragma once

#include "design/Biquad.h"
#include "design/PassiveSection.h"
#include "design/SlopedAnalogueResponse.h"
#include "design/SlopedMagnitude.h"
#include "phase/FirSettings.h"

#include <array>
#include <complex>

namespace corvo::phase
{

/** What a kernel is asked to hold. */
enum class DesignMode
{
    linear, ///< the product of every analogue band, passive and tilt response
    cutPart, ///< cut/boost mode's FIR share: cuts, narrow boosts, the passive section's cuts
    boostPart, ///< cut/boost mode's spectral share: broad boosts, the passive boosts, the tilt
    correction ///< natural phase: analogue reference over the digital sections that run as IIR
};

/** The target response of the FIR kernels for one setting, evaluated bin by bin by the designer.

    Every band's values are held once, at construction: type clamped to 0..20, frequency to
    [20 Hz, 0.49 fs], gain (times the amount for gain types) to +/-24 dB, q to [0.1, 80], slope to
    0..9. In correction mode each band's digital cascade, and the passive section's digital design,
    are designed once here too, so the per-bin cost is evaluation only.

    Cut/boost split: a boost of a Bell, Low Shelf or High Shelf is shared between the FIR (exponent s)
    and the spectral gains (exponent 1 - s). The share s follows how many spectral bins the band spans:
    the bandwidth measure fb / K is compared with the spectral engine's bin width fs / N (N = 4096 d),
    which is the same at every sample rate, so the split of a band does not depend on the rate.

    Threading: an instance belongs to the thread that made it (the FIR worker or prepare).
*/
class TargetResponse
{
public:
    /** `designBinHz` is fs / M of the design transform (where 0 Hz responses of high-passes are
        read instead); `spectralBinHz` is fs / N of the spectral engine. */
    TargetResponse (const FirSettings& settings, double designBinHz, double spectralBinHz);

    /** The target at `frequencyHz` (floored at 1e-6 Hz) for channel 0 (mid) or 1 (side). */
    std::complex<double> evaluate (double frequencyHz, DesignMode mode, int channel) const;

    /** True when some band acts on mid or side only, so the two channels' targets differ. */
    bool channelsDiffer() const noexcept { return midSideDiffer; }

    /** FIR share of band j in cut/boost mode (1 for cuts, 0 for boosts that are not split). */
    double firShare (int band) const noexcept { return bands[(size_t) band].share; }

    /** 1 when some band is an audible high-Q bell (q 6 or more), which the Kaiser window of cut/boost
        mode keeps sharper with the smaller beta; 2 otherwise. */
    double kaiserBeta() const noexcept { return beta; }

private:
    struct Band
    {
        bool on = false;
        int channelMode = 0; // 0 stereo, 1 mid, 2 side
        int type = 0;
        double frequency = 1000.0, gainDb = 0.0, q = 1.0;
        int slope = 0;
        bool isCut = false, isBoost = false, isSplit = false;
        double share = 1.0;
        design::SectionCascade digital {};
        int digitalCount = 0;

        // Per-band constants of the responses sampled at every bin, worked out once per setting.
        design::SlopedAnalogueShape analogue; ///< types 0..4: the analogue reference
        design::SlopedMagnitudeShape cutMagnitude; ///< types 0..4 as a cut: the warped sloped magnitude
        design::BellMagnitude boostBell; ///< a bell boost: its second-order part
        design::HigherOrderBellMagnitude boostBellRest; ///< and, at steeper slopes, the rest
        design::ShelfMagnitude boostShelf; ///< a shelf boost
        double boostLift = 1.0; ///< low shelf boost: 10^(g/20) ahead of the shelf it inverts
        double bellHalfOrder = 1.0;
    };

    /** What every band at one frequency shares: the frequency, its warped angle (magnitude modes)
        and e^(-jw) with its square (correction mode). */
    struct Bin
    {
        double f = 0.0;
        double warped = 0.0;
        std::complex<double> z1, z2;
    };

    Bin binAt (double f, DesignMode mode) const;
    std::complex<double> correction (const Band& band, const Bin& bin) const;
    std::complex<double> bandResponse (const Band& band, const Bin& bin, DesignMode mode) const;
    double partMagnitude (const Band& band, const Bin& bin, DesignMode mode) const;
    std::complex<double> passiveResponse (double f, DesignMode mode) const;

    std::array<Band, NB> bands {};
    double sampleRate = 44100.0;
    double designBin = 1.0;
    bool midSideDiffer = false;
    double beta = 2.0;

    bool pultecOn = false;
    design::PassiveModel passive {};
    design::PassiveSection passiveDigital {};
    double tiltDb = 0.0;
    bool tiltOn = false;
};

} // namespace corvo::phase
