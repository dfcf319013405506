#!/usr/bin/env python3
"""Generates the shaper tables of the "Warm", "Grit" and "Edge" saturation characters.

Output: source/dsp/SaturationTables.h, source/dsp/SaturationTables.cpp

Usage: python3 scripts/generate-saturation-tables.py [--output-root DIR]
Without --output-root the files are written into this repository.

What the tables are
-------------------
For each character and each depth ("Soft", "Mid", "Deep") there are two tables of 257 values on an
even grid: a fine one over [-0.125, 0.125] and a coarse one over [-1.25, 1.25] (entry i at
-range + i range / 128). The shaper reads the fine table for small inputs and the coarse one for
large inputs and blends the two in between. Each table is pinned by three telling entries (index 0,
129 and 256, in TELLING below) and is 0 at index 128.

How the curves are made
-----------------------
Both tables of a character and depth are samples of one curve F, so they agree wherever the shaper
blends them. F is defined by its slope:

    F(x) = integral from 0 to x of exp(s(t)) dt

The slope exp(s) is positive everywhere, so F is strictly increasing and infinitely smooth by
construction, and F(0) = 0. The log-slope s is a weighted sum of six bounded shapes:

    s(x) = c0 + c1 n(x, 0.004) + c2 n(x, 0.03) + c3 n(x, 0.6) + d1 o(x, 0.02) + d2 o(x, 1.0)
    n(x, w) = x^2 / (x^2 + w^2)          even: 0 at x = 0, rising to 1 beyond |x| = w
    o(x, v) = x / sqrt(x^2 + v^2)        odd: -1 far left, 0 at x = 0, +1 far right

c0 sets the small-signal slope. The even shapes make the slope change with level at three scales:
0.004 carries the small rise of slope between the near-zero entries of the two tables, 0.03 the knee
inside the fine range and 0.6 the compression (or, for "Grit", the expansion) across the coarse range.
The odd shapes tilt the curve, making one side rise faster than the other: strongly for "Edge", and by
the last digits of the telling entries for "Warm" and "Grit", which stay odd-symmetric to within the
fourth digit. Because every shape is bounded, the slope stays finite and positive across the coarse
range however the weights come out.

The six weights are solved by a damped Newton iteration (derivatives by the same quadrature) so that F
passes through the six telling values of the pair: the two near-zero entries and the four ends.
Integrals use 8-point Gauss-Legendre quadrature on pieces no longer than a quarter of (the narrowest
width + |x|), which is exact to rounding for these smooth integrands.

The widths were chosen among a small grid so that, away from the near-zero region (|x| > 0.02), the
slope of every curve turns at most once on each side: "Warm" and "Edge" flatten steadily towards
their ends, "Grit" steepens first (its soft and mid depths then level off, its deep depth keeps
steepening to the end of the coarse range). The generator checks this, together with monotonicity,
the telling entries (exactly, after rounding), the zero at the middle entry and the symmetry, and
fails loudly when any of them does not hold.

Values are written rounded to 12 significant digits, which hides last-digit differences between
platforms' exp(); the telling entries come out exactly as given.
"""

import math
import sys

from generated_files import literal, output_root, write

# ------------------------------------------------------------------------------------------------
# Grid and telling entries

TABLE_SIZE = 257
MIDDLE = 128
FINE_RANGE = 0.125
COARSE_RANGE = 1.25

COLOURS = ["Warm", "Grit", "Edge"]
DEPTHS = ["Soft", "Mid", "Deep"]
SYMMETRIC = {"Warm": True, "Grit": True, "Edge": False}

# (entry 0, entry 129, entry 256) by colour, table and depth.
TELLING = {
    ("Warm", "fine"): [(-0.2031149, 0.0016483, 0.2031855), (-0.2276973, 0.002072, 0.2277829),
                       (-0.2019396, 0.0021158, 0.2020209)],
    ("Warm", "coarse"): [(-0.7216816, 0.0165743, 0.7215762), (-0.4927505, 0.0208272, 0.4926863),
                         (-0.3436837, 0.0212514, 0.343641)],
    ("Grit", "fine"): [(-0.2088292, 0.0014541, 0.2089024), (-0.1682349, 0.0010915, 0.1682922),
                       (-0.1248417, 0.0007286, 0.1248825)],
    ("Grit", "coarse"): [(-1.6256816, 0.0147334, 1.6254372), (-1.6549598, 0.0111081, 1.6547036),
                         (-1.6946818, 0.0074659, 1.6944075)],
    ("Edge", "fine"): [(-0.1111926, 0.001336, 0.1799963), (-0.0959948, 0.0015536, 0.1937156),
                       (-0.0766724, 0.0015305, 0.1688178)],
    ("Edge", "coarse"): [(-0.8446527, 0.0145692, 0.7590239), (-0.5784366, 0.0176285, 0.5373297),
                         (-0.4006003, 0.0178114, 0.3823568)],
}

# ------------------------------------------------------------------------------------------------
# The curve model

EVEN_WIDTHS = [0.004, 0.03, 0.6]
ODD_WIDTHS = [0.02, 1.0]
NUM_WEIGHTS = 1 + len(EVEN_WIDTHS) + len(ODD_WIDTHS)

# |x| beyond which the slope may turn at most once per side (0 times for Warm and Edge).
SHAPE_CHECK_FROM = 0.02
MAX_TURNS = {"Warm": 0, "Grit": 1, "Edge": 0}

# Warm and Grit: |F(x) + F(-x)| <= this x |F(x)| everywhere, F(x) and -F(-x) agreeing to within a unit in
# the fourth significant digit (the telling entries themselves differ by up to 4e-4 of their size).
SYMMETRY_TOLERANCE = 1e-3
# Edge: somewhere in each table |F(x) + F(-x)| is at least this fraction of max(|F(x)|, |F(-x)|).
MIN_EDGE_ASYMMETRY = 0.1

SIGNIFICANT_DIGITS = 12



def gauss_legendre(order):
    """Nodes and weights of Gauss-Legendre quadrature on [-1, 1] (Newton's method on the Legendre
    polynomial from the usual cosine first guesses)."""
    nodes, weights = [], []
    for i in range(order):
        x = math.cos(math.pi * (i + 0.75) / (order + 0.5))
        for _ in range(100):
            p_previous, p = 1.0, x
            for k in range(2, order + 1):
                p_previous, p = p, ((2 * k - 1) * x * p - (k - 1) * p_previous) / k
            derivative = order * (x * p - p_previous) / (x * x - 1.0)
            step = p / derivative
            x -= step
            if abs(step) < 1e-16:
                break
        nodes.append(x)
        weights.append(2.0 / ((1.0 - x * x) * derivative * derivative))
    return nodes, weights


GAUSS_NODES, GAUSS_WEIGHTS = gauss_legendre(8)


def shapes(x):
    """The six shapes of the log-slope at x, in weight order."""
    return ([1.0] + [x * x / (x * x + w * w) for w in EVEN_WIDTHS]
            + [x / math.sqrt(x * x + v * v) for v in ODD_WIDTHS])


def log_slope(weights, x):
    return sum(c * s for c, s in zip(weights, shapes(x)))


def piece_ends(a, b):
    """Splits [a, b] into pieces no longer than a quarter of (narrowest width + |t|): short where the
    narrow shape bends, longer further out where every shape is slow."""
    ends = [a]
    direction = 1.0 if b >= a else -1.0
    while direction * (b - ends[-1]) > 0.0:
        t = ends[-1]
        length = (EVEN_WIDTHS[0] + min(abs(t), abs(t + direction * EVEN_WIDTHS[0]))) / 4
        ends.append(b if direction * (b - t) <= length else t + direction * length)
    return ends


def integrate(weights, a, b):
    """The integral of exp(s) from a to b, and of exp(s) times each shape (the weights' derivatives)."""
    value = 0.0
    gradient = [0.0] * NUM_WEIGHTS
    ends = piece_ends(a, b)
    for left, right in zip(ends, ends[1:]):
        middle, half = 0.5 * (left + right), 0.5 * (right - left)
        for node, weight in zip(GAUSS_NODES, GAUSS_WEIGHTS):
            basis = shapes(middle + half * node)
            slope = math.exp(sum(c * s for c, s in zip(weights, basis)))
            value += half * weight * slope
            for k in range(NUM_WEIGHTS):
                gradient[k] += half * weight * slope * basis[k]
    return value, gradient


def solve_linear(matrix, rhs):
    """Gaussian elimination with partial pivoting."""
    n = len(rhs)
    rows = [list(row) + [r] for row, r in zip(matrix, rhs)]
    for i in range(n):
        pivot = max(range(i, n), key=lambda r: abs(rows[r][i]))
        rows[i], rows[pivot] = rows[pivot], rows[i]
        assert rows[i][i] != 0.0, "singular system"
        for r in range(i + 1, n):
            f = rows[r][i] / rows[i][i]
            for k in range(i, n + 1):
                rows[r][k] -= f * rows[i][k]
    x = [0.0] * n
    for i in reversed(range(n)):
        x[i] = (rows[i][n] - sum(rows[i][k] * x[k] for k in range(i + 1, n))) / rows[i][i]
    return x


def targets(fine, coarse):
    """(x, F(x)) the curve must pass through: both tables' telling entries."""
    result = []
    for (low, near, high), span in ((fine, FINE_RANGE), (coarse, COARSE_RANGE)):
        result += [(-span, low), (span / MIDDLE, near), (span, high)]
    return result


def fit_weights(fine, coarse):
    points = targets(fine, coarse)
    weights = [math.log(fine[1] / (FINE_RANGE / MIDDLE))] + [0.0] * (NUM_WEIGHTS - 1)

    def residuals(w):
        return [integrate(w, 0.0, x)[0] - v for x, v in points]

    current = residuals(weights)
    for _ in range(200):
        jacobian = [integrate(weights, 0.0, x)[1] for x, _ in points]
        step = solve_linear(jacobian, [-r for r in current])
        damping = 1.0
        while True:
            trial = [w + damping * s for w, s in zip(weights, step)]
            trial_residuals = residuals(trial)
            if sum(r * r for r in trial_residuals) < sum(r * r for r in current) or damping < 1e-9:
                break
            damping *= 0.5
        weights, current = trial, trial_residuals
        if max(abs(r) for r in current) < 1e-15:
            break
    assert max(abs(r) for r in current) < 1e-13, ("no fit", fine, coarse, current)
    return weights


def sample(weights, span):
    """F on the table grid over [-span, span], integrated outwards from the middle entry."""
    step = span / MIDDLE
    table = [0.0] * TABLE_SIZE
    for direction in (1, -1):
        total = 0.0
        for i in range(1, MIDDLE + 1):
            total += integrate(weights, direction * (i - 1) * step, direction * i * step)[0]
            table[MIDDLE + direction * i] = total
    return table


def rounded(value):
    return float("%.*g" % (SIGNIFICANT_DIGITS, value))


# ------------------------------------------------------------------------------------------------
# Checks

def slope_turns(weights, side):
    """How often the slope changes direction on one side of zero beyond SHAPE_CHECK_FROM."""
    xs = [side * (SHAPE_CHECK_FROM + (COARSE_RANGE - SHAPE_CHECK_FROM) * i / 2000) for i in range(2001)]
    s = [log_slope(weights, x) for x in xs]
    signs = [1 if b > a else -1 for a, b in zip(s, s[1:]) if abs(b - a) > 1e-12]
    return sum(1 for a, b in zip(signs, signs[1:]) if a != b)


def check(colour, depth, kind, table, weights):
    name = "%s %s %s" % (colour, depth, kind)
    low, near, high = TELLING[(colour, kind)][DEPTHS.index(depth)]
    assert len(table) == TABLE_SIZE, name
    assert table[MIDDLE] == 0.0, (name, "middle entry", table[MIDDLE])
    assert (table[0], table[MIDDLE + 1], table[-1]) == (low, near, high), (name, "telling entries",
                                                                         table[0], table[MIDDLE + 1], table[-1])
    assert all(b > a for a, b in zip(table, table[1:])), (name, "not strictly increasing")

    if SYMMETRIC[colour]:
        for i in range(1, MIDDLE + 1):
            up, down = table[MIDDLE + i], table[MIDDLE - i]
            assert abs(up + down) <= SYMMETRY_TOLERANCE * abs(up), (name, "not odd-symmetric at", i)
    else:
        largest = max(abs(table[MIDDLE + i] + table[MIDDLE - i]) / max(table[MIDDLE + i], -table[MIDDLE - i])
                      for i in range(1, MIDDLE + 1))
        assert largest >= MIN_EDGE_ASYMMETRY, (name, "not asymmetric")

    for side in (1, -1):
        turns = slope_turns(weights, side)
        assert turns <= MAX_TURNS[colour], (name, "slope turns %d times on side %d" % (turns, side))


def build_tables():
    tables = {}
    for colour in COLOURS:
        for d, depth in enumerate(DEPTHS):
            fine = TELLING[(colour, "fine")][d]
            coarse = TELLING[(colour, "coarse")][d]
            weights = fit_weights(fine, coarse)
            for kind, span in (("fine", FINE_RANGE), ("coarse", COARSE_RANGE)):
                table = [rounded(v) for v in sample(weights, span)]
                check(colour, depth, kind, table, weights)
                tables[(colour, kind, d)] = table
    return tables


# ------------------------------------------------------------------------------------------------
# Output

GENERATED_NOTE = ("Generated by scripts/generate-saturation-tables.py; edit the script and run it again, "
                  "not this file.")
HEADER_PATH = "source/dsp/SaturationTables.h"
SOURCE_PATH = "source/dsp/SaturationTables.cpp"
VALUES_PER_LINE = 6


def array_name(colour, kind):
    return "%s%sTables" % (colour.lower(), kind.capitalize())


def cpp_header():
    lines = [
        "#pragma once", "", "// " + GENERATED_NOTE, "", "namespace corvo", "{", "",
        "/** Entries in one shaper table; entry 128 is the middle (input 0). */",
        "constexpr int shaperTableSize = %d;" % TABLE_SIZE, "",
        "/** Half the input span of a fine shaper table: it covers [-0.125, 0.125]. */",
        "constexpr double fineTableRange = %s;" % literal(FINE_RANGE), "",
        "/** Half the input span of a coarse shaper table: it covers [-1.25, 1.25]. */",
        "constexpr double coarseTableRange = %s;" % literal(COARSE_RANGE), "",
        "/** Depths a table set holds: \"Soft\", \"Mid\", \"Deep\". */",
        "constexpr int shaperTableDepths = %d;" % len(DEPTHS), "",
    ]
    descriptions = {
        "Warm": "\"Warm\": odd-symmetric, flattening steadily with level (odd harmonics), harder at greater depth.",
        "Grit": "\"Grit\": odd-symmetric; it steepens with level, pushing louder parts, before it levels off.",
        "Edge": "\"Edge\": asymmetric; its two halves bend by different amounts (even and odd harmonics).",
    }
    for colour in COLOURS:
        for kind, span in (("fine", FINE_RANGE), ("coarse", COARSE_RANGE)):
            lines += ["/** %s" % descriptions[colour],
                      "    %s table over [-%s, %s]; layout: depth x %d entries. */"
                      % (kind.capitalize(), literal(span), literal(span), TABLE_SIZE),
                      "extern const double %s[shaperTableDepths][shaperTableSize];" % array_name(colour, kind), ""]
    lines += ["} // namespace corvo", ""]
    return "\n".join(lines)


def cpp_source(tables):
    lines = ["// " + GENERATED_NOTE, "", '#include "dsp/SaturationTables.h"', "", "namespace corvo", "{", "",
             "// clang-format off"]
    for colour in COLOURS:
        for kind in ("fine", "coarse"):
            lines.append("const double %s[shaperTableDepths][shaperTableSize] = {" % array_name(colour, kind))
            for d, depth in enumerate(DEPTHS):
                values = tables[(colour, kind, d)]
                lines.append("    { // %s" % depth)
                for i in range(0, TABLE_SIZE, VALUES_PER_LINE):
                    lines.append("        " + ", ".join(literal(v) for v in values[i:i + VALUES_PER_LINE]) + ",")
                lines.append("    },")
            lines += ["};", ""]
    lines[-1:] = ["// clang-format on", "", "} // namespace corvo", ""]
    return "\n".join(lines)


def main():
    root = output_root(__doc__.split("\n")[0])

    tables = build_tables()
    write(root, HEADER_PATH, cpp_header())
    write(root, SOURCE_PATH, cpp_source(tables))
    print("saturation tables: %d tables of %d values -> %s, %s" % (len(tables), TABLE_SIZE, HEADER_PATH,
                                                                    SOURCE_PATH))


if __name__ == "__main__":
    sys.exit(main())
