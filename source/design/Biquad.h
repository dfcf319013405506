#pragma once

#include <array>
#include <complex>

/** Filter design: pure functions that turn band settings into second-order sections and analogue
    reference responses.

    Threading: nothing here keeps state; every function may run on any thread at any time, so the
    audio thread, the FIR worker and the tests all call the same code.
*/
namespace corvo::design
{

/** One second-order section, H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2), with the two
    state values of the transposed direct form II that runs it:
    y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y.

    A default-constructed section passes its input through unchanged and has cleared state. Designers
    write only the five coefficients, so a redesign never clicks by resetting the running filter.
*/
struct BiquadSection
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
};

/** The most sections one band design can produce. */
constexpr int maxCascadeSections = 16;

/** Sections run in series; designs fill the first `count` records and leave the rest alone. */
struct SectionCascade
{
    std::array<BiquadSection, maxCascadeSections> sections {};
    int count = 0;
};

/** Type codes that designBiquad designs itself; codes 6 to 20 give a pass-through section. */
namespace BiquadType
{
    constexpr int peak = 0;
    constexpr int lowShelf = 1;
    constexpr int highShelf = 2;
    constexpr int highpass = 3;
    constexpr int lowpass = 4;
    constexpr int notch = 5;
    constexpr int lastPassThrough = 20;
} // namespace BiquadType

/** Lowest frequency any band section is designed at. */
constexpr double minDesignFrequency = 20.0;

/** Highest design frequency as a fraction of the sample rate; keeps every section clear of Nyquist. */
constexpr double maxDesignFrequencyRatio = 0.49;

/** Bounds of the quality factor of a clamped section design. */
constexpr double minDesignQ = 0.1;
constexpr double maxDesignQ = 40.0;

/** Designs one section in place.

    - 0: peak, magnitude-matched (exactly gainDb at the frequency, 0 dB at 0 Hz, no cramping).
    - 1, 2: second-order low and high shelf, magnitude-matched; half the gain at the frequency; Q unused.
    - 3, 4: second-order highpass and lowpass, magnitude-matched; |H| = Q at the frequency; gain unused.
    - 5: notch, bilinear; gain unused.
    - 6 to 20: pass-through, and the state values are cleared too.
    - any other code: `out` is left exactly as it was.

    The inputs are not clamped: the caller keeps the frequency inside (0, fs/2) and Q positive (see
    designSectionAt for the clamped form).
*/
void designBiquad (int type, double frequency, double gainDb, double q, double sampleRate, BiquadSection& out);

/** A design frequency kept inside [20 Hz, 0.49 sampleRate]. */
double clampDesignFrequency (double frequency, double sampleRate);

/** Designs a section with the frequency clamped by clampDesignFrequency and Q clamped to [0.1, 40], then
    copies its five coefficients into `cascade.sections[slot]`. The slot's state values are kept, so a
    running filter is redesigned without a reset. A type code designBiquad does not know writes the
    coefficients of a pass-through section. */
void designSectionAt (SectionCascade& cascade, int slot, int type, double frequency, double gainDb, double q,
                      double sampleRate);

/** The inverse of a section, 1 / H(z): numerator and denominator swapped and renormalised so the
    leading denominator coefficient is 1 (state values cleared). Only meaningful when b0 is not 0; it
    is stable only when the section's zeros lie inside the unit circle. */
BiquadSection inverseSection (const BiquadSection& section);

/** Copies the five coefficients of `source` into `target`, keeping target's state values. */
void copyCoefficients (const BiquadSection& source, BiquadSection& target);

/** The complex response of the first `count` sections at a frequency: the product of every section's
    N(e^jw) / D(e^jw) with w = 2 pi frequencyHz / sampleRate, starting from 1 (so a count of 0 gives 1).
    A zero denominator gives NaN parts rather than an exception. */
std::complex<double> cascadeResponse (const SectionCascade& cascade, int count, double frequencyHz, double sampleRate);

/** The complex response of one section at the normalised angle w (radians per sample). */
std::complex<double> sectionResponse (const BiquadSection& section, double w);

} // namespace corvo::design
