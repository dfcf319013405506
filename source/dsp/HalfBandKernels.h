#pragma once

#include "dsp/SimdPath.h"

namespace corvo
{

/** The inner loops of a half-band 2x stage in polyphase form, on two channels interleaved frame by frame
    (left, right, left, right, ...), both channels and several frames in the lanes of one vector.

    A half-band lowpass of order 4m + 2 has taps h[0] .. h[4m + 2] symmetric about the centre tap
    h[2m + 1], and every other tap beside the centre is zero. Only the m + 1 distinct non-zero outer taps
    c[j] = h[2j] (j = 0 .. m) and the centre are stored; with span = 2m + 1:

    - up (x the input already doubled, as zero-stuffing halves the level):
      out[2i] = sum over j of c[j] (x[i - span + j] + x[i - j]),  out[2i + 1] = x[i - m] centre;
    - down (e and o the even and odd frames of the 2x input):
      out[i] = sum over j of c[j] (e[i - span + j] + e[i - j]) + o[i - m - 1] centre.

    The sums run from j = 0 upwards, one rounding per operation and no fused multiply-add, so every lane
    gives bit for bit what a plain scalar loop in the same order gives, on every path.

    Threading: plain functions without state; run on the audio thread.
*/
template <typename T>
struct HalfBandKernels
{
    /** The up stage over `frames` input frames.

        @param taps    c[0] .. c[pairs - 1]
        @param x       frame 0 of the doubled input; the `2 pairs - 1` frames before it are its history
        @param out     2 frames out per frame in
        @param scale   multiplies every output (1, or 2 where the next up stage doubles its input anyway;
                       exact either way)
    */
    void (*up) (const T* taps, int pairs, T centre, const T* x, int frames, T* out, T scale) noexcept;

    /** The down stage for `frames` output frames.

        @param even  frame 0 of the even input frames, `2 pairs - 1` frames of history before it
        @param odd   frame 0 of the odd input frames, `pairs` frames of history before it
    */
    void (*down) (const T* taps, int pairs, T centre, const T* even, const T* odd, int frames, T* out) noexcept;
};

/** The kernels of a path. */
template <typename T>
const HalfBandKernels<T>& halfBandKernels (SimdPath path) noexcept;

/** The kernel tables each instruction-set file defines. */
namespace halfband
{
    const HalfBandKernels<float>& baselineFloat() noexcept;
    const HalfBandKernels<double>& baselineDouble() noexcept;
    const HalfBandKernels<float>& avx2Float() noexcept;
    const HalfBandKernels<double>& avx2Double() noexcept;
} // namespace halfband

} // namespace corvo
