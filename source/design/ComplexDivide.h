#pragma once

#include <cmath>
#include <complex>

namespace corvo::design
{

/** a / b with R. L. Smith's scaling ("Algorithm 116: Complex division", CACM 5(8), 1962): one ratio of
    b's parts keeps the intermediate products in range for any finite b, at the cost of a few real
    operations. The C runtime's complex division adds the full IEEE special-value handling of C99
    Annex G on top, which the response evaluations never need (they test their results for finiteness
    themselves) and which dominated the FIR designer's dense grids. b = 0 gives a non-finite result. */
inline std::complex<double> divide (std::complex<double> a, std::complex<double> b)
{
    if (std::abs (b.real()) >= std::abs (b.imag()))
    {
        const double r = b.imag() / b.real();
        const double d = b.real() + b.imag() * r;
        return { (a.real() + a.imag() * r) / d, (a.imag() - a.real() * r) / d };
    }
    const double r = b.real() / b.imag();
    const double d = b.real() * r + b.imag();
    return { (a.real() * r + a.imag()) / d, (a.imag() * r - a.real()) / d };
}

} // namespace corvo::design
