#pragma once

#include "phase/FirSettings.h"
#include "phase/RealFft.h"
#include "phase/TargetResponse.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace corvo::phase
{

/** The shape of one phase mode's kernel at a rate multiplier d. */
struct KernelShape
{
    int length = 0; ///< taps: 1536 d, 32768 d - 1, 65024 d - 1
    int delay = 0; ///< 320 d, or the centre of the symmetric kernels
    int designSize = 0; ///< design transform: 131072 d, 32768 d, 131072 d
};

/** Kernel shape of mode 1, 2 or 3 at rate multiplier d. */
KernelShape kernelShape (int mode, int rateMultiplier) noexcept;

/** The modified Bessel function of the first kind, order 0, summed as its power series until a term
    falls below 1e-18 of the sum (at most 64 terms). */
double besselI0 (double x) noexcept;

/** One design's result: the taps of both channels and, in cut/boost mode, the spectral gains. */
struct KernelDesignResult
{
    std::vector<float> taps[2];
    std::vector<float> gains[2]; ///< cut/boost: bins 0 .. N/2 of the spectral engine
    bool isFlat = false;
    double kaiserBeta = 0.0;
};

/** Turns a setting into a kernel: samples the target on the design grid, transforms it to an impulse
    response, shifts it by the kernel's delay and windows it (frequency-sampling design, as in
    L. R. Rabiner and B. Gold, "Theory and Application of Digital Signal Processing", 1975, with a Hann,
    Kaiser or fade window).

    Threading: one instance per owner, used by one thread at a time (the FIR worker or prepare, both
    under the design lock). It keeps its transforms and work buffers between designs.
*/
class KernelDesigner
{
public:
    /** Designs mode 1, 2 or 3 at the settings' sample rate. Returns false, with `out` unspecified,
        when `shouldStop` says so during the design. */
    bool design (const FirSettings& settings, int mode, int rateMultiplier, KernelDesignResult& out,
                 const std::function<bool()>& shouldStop);

private:
    RealFft& transform (int size);
    /** The window of this mode and shape, computed again only when mode, length, d or beta change
        (the Kaiser window's Bessel series per tap cost as much as the rest of a cut/boost design). */
    const std::vector<double>& windowFor (int mode, int length, int rateMultiplier, double beta);

    std::map<int, std::unique_ptr<RealFft>> transforms;
    AlignedFloats spectrum, impulse;
    size_t capacity = 0;
    std::vector<double> windowTaps;
    int windowMode = 0, windowRate = 0;
    double windowBeta = 0.0;
};

} // namespace corvo::phase
