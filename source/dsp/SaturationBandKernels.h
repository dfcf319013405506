#pragma once

namespace corvo
{

struct CleanShape;
struct GlowShape;
struct TableShape;
struct SilkCoefficients;

/** One saturation band's pass over a block, in plain data, for the band loops built for a wider
    instruction set than the rest of the stage (SaturationBandKernelsAvx2.cpp).

    A pass filters each frame of `input` through the band's boost difference section (transposed direct
    form II, a non-finite output clearing the section), shapes it, and adds fade x (u - residue y) to the
    frame's sums, the fade moving towards its target by `keep` per frame unless `settled` (and snapping
    to 0 below `fadeFloor` on its way out), as SaturationStage does on the baseline path.

    Threading: filled and used on the audio thread, within one block.
*/
struct BandPass
{
    const double* input; ///< frames, left and right interleaved
    double* sums; ///< frames, interleaved like the input
    int frames;

    /** The section per channel (lane): coefficients, then the state, read and written back. */
    double b0[2], b1[2], b2[2], a1[2], a2[2];
    double s1[2], s2[2];

    double residue; ///< 1 with de-emphasis (add u - y), 0 without (add u)
    double fade, target, keep;
    bool settled; ///< the fade stays where it is for the whole block
};

/** A Silk band's memories per channel (lane), read and written back by a pass. */
struct SilkPass
{
    double envelope[2], s1[2], s2[2], previousLowpass[2], previousOutput[2];
};

/** A weight fading towards 0 is set to 0 below this. */
constexpr double bandFadeFloor = 0.001;

/** The band loops on the AVX2 path: two frames (both channels each) in the four lanes of one 256-bit
    vector for the shapes, with fused multiply-adds. Results agree with the baseline path to rounding;
    call them only where activeSimdPath() is SimdPath::avx2. */
namespace avx2Bands
{
    void clean (BandPass& pass, const CleanShape& shape) noexcept;
    void glow (BandPass& pass, const GlowShape& shape) noexcept;
    void table (BandPass& pass, const TableShape& shape) noexcept;
    void silk (BandPass& pass, SilkPass& silk, const SilkCoefficients& coefficients) noexcept;
} // namespace avx2Bands

} // namespace corvo
