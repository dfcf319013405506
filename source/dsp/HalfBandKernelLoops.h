#pragma once

// The half-band loops of HalfBandKernels.h, written once over a vector type and compiled once per
// instruction set (HalfBandKernelsSse2.cpp, HalfBandKernelsAvx2.cpp). Include it only there: everything
// here sits in an unnamed namespace, so that no function built for AVX2 can stand in for one built for
// the baseline at link time.

namespace corvo::halfband
{
namespace
{
    /** The remaining frames (fewer than a vector holds), one lane at a time in the vector loop's order. */
    template <typename T>
    void upTail (const T* c, int pairs, T centre, const T* x, int from, int frames, T* out, T scale) noexcept
    {
        const auto span = 2 * pairs - 1;
        const auto m = pairs - 1;
        for (int i = from; i < frames; ++i)
            for (int lane = 0; lane < 2; ++lane)
            {
                T sum = 0;
                for (int j = 0; j < pairs; ++j)
                    sum = sum + (x[2 * (i - span + j) + lane] + x[2 * (i - j) + lane]) * c[j];
                out[4 * i + lane] = sum * scale;
                out[4 * i + 2 + lane] = x[2 * (i - m) + lane] * centre * scale;
            }
    }

    template <typename T>
    void downTail (const T* c, int pairs, T centre, const T* e, const T* o, int from, int frames, T* out) noexcept
    {
        const auto span = 2 * pairs - 1;
        for (int i = from; i < frames; ++i)
            for (int lane = 0; lane < 2; ++lane)
            {
                T sum = 0;
                for (int j = 0; j < pairs; ++j)
                    sum = sum + (e[2 * (i - span + j) + lane] + e[2 * (i - j) + lane]) * c[j];
                out[2 * i + lane] = sum + o[2 * (i - pairs) + lane] * centre;
            }
    }

    /** Two vectors of frames per pass, so that two independent sums hide the adder's latency. */
    template <typename V>
    void upLoop (const typename V::T* c, int pairs, typename V::T centre, const typename V::T* x, int frames,
                 typename V::T* out, typename V::T scale) noexcept
    {
        constexpr int w = V::frames;
        const auto span = 2 * pairs - 1;
        const auto m = pairs - 1;
        const auto centreTap = V::broadcast (centre);
        const auto scaleBy = V::broadcast (scale);

        int i = 0;
        for (; i + 2 * w <= frames; i += 2 * w)
        {
            auto sum0 = V::zero(), sum1 = V::zero();
            const auto* older = x + 2 * (i - span);
            const auto* newer = x + 2 * i;
            for (int j = 0; j < pairs; ++j)
            {
                const auto tap = V::broadcast (c[j]);
                const auto pair0 = V::add (V::load (older + 2 * j), V::load (newer - 2 * j));
                const auto pair1 = V::add (V::load (older + 2 * (j + w)), V::load (newer + 2 * (w - j)));
                sum0 = V::add (sum0, V::mul (pair0, tap));
                sum1 = V::add (sum1, V::mul (pair1, tap));
            }
            const auto* middle = x + 2 * (i - m);
            V::storeInterleaved (V::mul (sum0, scaleBy), V::mul (V::mul (V::load (middle), centreTap), scaleBy),
                                 out + 4 * i);
            V::storeInterleaved (V::mul (sum1, scaleBy), V::mul (V::mul (V::load (middle + 2 * w), centreTap), scaleBy),
                                 out + 4 * (i + w));
        }
        upTail (c, pairs, centre, x, i, frames, out, scale);
    }

    template <typename V>
    void downLoop (const typename V::T* c, int pairs, typename V::T centre, const typename V::T* e,
                   const typename V::T* o, int frames, typename V::T* out) noexcept
    {
        constexpr int w = V::frames;
        const auto span = 2 * pairs - 1;
        const auto centreTap = V::broadcast (centre);

        int i = 0;
        for (; i + 2 * w <= frames; i += 2 * w)
        {
            auto sum0 = V::zero(), sum1 = V::zero();
            const auto* older = e + 2 * (i - span);
            const auto* newer = e + 2 * i;
            for (int j = 0; j < pairs; ++j)
            {
                const auto tap = V::broadcast (c[j]);
                const auto pair0 = V::add (V::load (older + 2 * j), V::load (newer - 2 * j));
                const auto pair1 = V::add (V::load (older + 2 * (j + w)), V::load (newer + 2 * (w - j)));
                sum0 = V::add (sum0, V::mul (pair0, tap));
                sum1 = V::add (sum1, V::mul (pair1, tap));
            }
            const auto* middle = o + 2 * (i - pairs);
            V::store (V::add (sum0, V::mul (V::load (middle), centreTap)), out + 2 * i);
            V::store (V::add (sum1, V::mul (V::load (middle + 2 * w), centreTap)), out + 2 * (i + w));
        }
        downTail (c, pairs, centre, e, o, i, frames, out);
    }
} // namespace
} // namespace corvo::halfband
