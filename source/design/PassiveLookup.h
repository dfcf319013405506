#pragma once

/** Lookups into the passive-style section's fitted tables (PassiveTables.h). The page runs the same
    three functions on the same tables, so the processor, the FIR worker and the display agree.

    Threading: pure functions; call them from any thread.
*/
namespace corvo::design
{

/** Highest position of every passive-section knob; the lowest is 0. */
constexpr double plKnobMax = 10.0;

/** Reads a 21-row knob table (rows for knob 0, 0.5, ..., 10; `columns` choices per row).

    A knob that is not a number or is negative reads 0 and one above 10 reads 10; the result
    interpolates linearly between the two rows around the knob. A column outside [0, columns) is
    clamped into it. */
double plCol (const double* table, int columns, int column, double knob);

/** Reads an 11 x 11 table (rows: low boost knob x; columns: low atten knob y, both 0, 1, ..., 10) with
    bilinear interpolation. Each knob that is not a number reads 0 and is clamped to [0, 10]. */
double plBilinear11 (const double* table, double x, double y);

/** Reads a bandwidth-factor table (7 high choices x 4 boost knob points x 11 bandwidth steps).

    The boost knob is clamped to [2.5, 10] (not a number reads 0, hence 2.5): below the first knob
    point the factor is that point's. The bandwidth is clamped to [0, 10] (not a number reads the
    default 5). Each knob point's entry is interpolated along the bandwidth, then the result along
    the knob points 2.5, 5, 7.5 and 10. */
double plHighCorr (const double* table, int highChoice, double highBoost, double bandwidth);

} // namespace corvo::design
