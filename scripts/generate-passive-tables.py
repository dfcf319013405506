#!/usr/bin/env python3
"""Generates the lookup tables of the passive-style section.

One fit, two outputs with identical values:
  source/design/PassiveTables.h, source/design/PassiveTables.cpp  (the processor)
  web/src/passiveTables.js                                         (the page)

Usage: python3 scripts/generate-passive-tables.py [--output-root DIR]
Without --output-root the files are written into this repository.

How the tables are made
-----------------------
Each table is pinned by a few anchor values (knob 0, 5 and 10 of its lowest and highest choice,
the corner values of the interaction tables, one row of the bandwidth tables). Everything else
comes from the rules below, so the tables are smooth, monotonic where the anchors allow it, and
reproducible from this file alone. Written values are rounded to 12 significant digits; the
anchors themselves come out exactly as given.

* Choices between the two anchored columns: each anchor is interpolated linearly in the logarithm
  of the choice's nominal frequency (levels as dB, corners and Qs as logarithms), then the column
  is fitted through its interpolated anchors.
* Levels along a knob are fitted in dB through (0, 0), (5, v5) and (10, v10). The low boost
  (20 log10 (1 + B)), the low cut (-20 log10 (1 - A)) and the peak gain use the quadratic
  c1 k + c2 k^2, which is monotonic on [0, 10] for all their columns (checked below). The high
  attenuation depth (-20 log10 (1 - a)) and the divider's lift (20 log10 (1 - a), a <= 0) use the
  power law v10 (k / 10)^p, because their quadratics would turn back near knob 0.
* The low band's corners follow the two anchors they share with the amount: the product of
  amount and corner (the level of the path's high-frequency skirt) is nearly constant in the
  anchors, so a corner is 1 / (1 / f0 + amount / P(k)), with f0 the knob-0 corner and P(k) linear
  in k through the values that put the corner on its knob-5 and knob-10 anchors.
* The attenuation shelf's corner falls geometrically towards a floor: ln f(k) = ln f_inf + D r^(k/5)
  through its three anchors.
* Peak centres (relative to the nominal frequency) are the quadratic through their three anchors;
  the anchors are not monotonic (the centre wanders by a fraction of a percent), so neither is
  the fit. The divider's corner is the peak centre: the fitted shelf turns over where the peak sits.
* Peak Q: the knob-0 entry is 5 (the gain is 0 there, so it only shapes the first half step);
  from knob 5 on, ln Q is linear in k through its anchors, and below knob 5 a weight
  (1 - k / 5)^3 blends towards ln 5, so the column is C2-smooth.
* Interaction factors: 1 + c s_b(boost) s_a(atten), where s is the path's amount normalised to 1 at
  knob 10 (averaged over the four low-frequency choices) and c puts the (10, 10) entry on its
  anchor. They are exactly 1 wherever a knob is 0 and monotonic along each knob.
* Bandwidth factors: one law for every choice and boost knob point. The normalised shape
  s(bw) = (1 - r^(bw/5)) / (1 - r^2) is fitted to the anchored gain row; the gain factor is
  1 - (1 - g10) s(bw); the Q factor equals the gain factor, so widening the peak keeps its
  dB-bandwidth area; the centre factor falls by at most CENTRE_SHIFT_AT_BROADEST.
"""

import math
import sys

from generated_files import literal, output_root, write

# ------------------------------------------------------------------------------------------------
# Shapes and anchors

KNOB_ROWS = 21  # knob 0, 0.5, ..., 10
KNOBS = [0.5 * i for i in range(KNOB_ROWS)]
GRID = 11  # knob 0, 1, ..., 10 of the interaction tables and the bandwidth steps
HC_POINTS = [2.5, 5.0, 7.5, 10.0]  # boost knob points of the bandwidth tables

LOW_CHOICES_HZ = [20.0, 30.0, 60.0, 100.0]
HIGH_CHOICES_HZ = [3000.0, 4000.0, 5000.0, 8000.0, 10000.0, 12000.0, 16000.0]
ATTEN_CHOICES_HZ = [5000.0, 10000.0, 20000.0]

PL_AMP_GAIN = 1.1406690713
PL_AMP_A = 0.0407951
PL_AMP_FC = 15041.9643

# Anchors: (knob 0, knob 5, knob 10) for the lowest and the highest choice.
LB_G = ((0.0, 1.466228, 5.803598), (0.0, 1.461435, 5.693064))
LB_F = ((6976.5, 48.6584, 12.365), (15911.7, 354.965, 91.5389))
LA_A = ((0.0, 0.6309382, 0.9043917), (0.0, 0.6301991, 0.9032383))
LA_F = ((5111.0, 267.686, 188.996), (20000.0, 1976.67, 1394.56))
HB_G = ((0.0, 5.183035, 19.87609), (0.0, 5.262421, 20.0695))
HB_F = ((2948.12, 2946.73, 2948.14), (15361.4, 15413.1, 15391.2))
HB_Q = ((5.0, 0.702543, 0.8173316), (5.0, 1.560806, 1.823267))
AX_A = ((0.0, -0.0098269, -0.0437803), (0.0, -0.0829396, -0.1377934))
HA_A = ((0.0, 0.3875368, 0.901231), (0.0, 0.3786641, 0.8533787))
HA_F = ((3078.35, 721.515, 607.801), (9474.94, 2779.17, 2367.47))

# Interaction factors at boost 10, atten 10.
IX_AT_FULL = {"BS": 1.059817, "BF": 0.9706347, "AS": 1.021678, "AF": 1.000631}

# Bandwidth gain factor at bandwidth 0, 5 and 10 (3 KCS, boost knob point 10).
HC_G_ANCHOR = (1.0, 0.684782, 0.547477)

# How far the broadest setting moves the peak centre down (a fraction of the centre).
CENTRE_SHIFT_AT_BROADEST = 0.04

Q_AT_ZERO_BOOST = 5.0
Q_BLEND_END = 5.0  # knob where the blend towards Q_AT_ZERO_BOOST has faded out

SIGNIFICANT_DIGITS = 12  # written values are rounded here, so every libm gives the same files


# ------------------------------------------------------------------------------------------------
# Fitting helpers


def position_between(freq, lo, hi):
    """Where freq lies between lo and hi on a logarithmic axis (0 at lo, 1 at hi)."""
    return math.log(freq / lo) / math.log(hi / lo)


def interpolate_anchors(lo, hi, t, transform, inverse):
    return tuple(inverse((1.0 - t) * transform(a) + t * transform(b)) for a, b in zip(lo, hi))


def quadratic_through(v5, v10):
    c2 = (v10 - 2.0 * v5) / 50.0
    c1 = (4.0 * v5 - v10) / 10.0
    return c1, c2


def quadratic_is_monotonic(v5, v10):
    """The derivative c1 + 2 c2 k is linear, so checking both ends of [0, 10] suffices."""
    c1, c2 = quadratic_through(v5, v10)
    ends = (c1, c1 + 20.0 * c2)
    return all(e > 0.0 for e in ends) or all(e < 0.0 for e in ends)


def level_shape(v5, v10, family):
    """A level (dB) along the knob, 0 at knob 0, through v5 and v10: "quadratic" or "power"."""
    if family == "quadratic":
        assert quadratic_is_monotonic(v5, v10), "quadratic fit would not be monotonic"
        c1, c2 = quadratic_through(v5, v10)
        return lambda k: c1 * k + c2 * k * k
    p = math.log(v10 / v5) / math.log(2.0)
    assert p > 0.0
    return lambda k: v10 * (k / 10.0) ** p


def lagrange_through(y0, y5, y10):
    return lambda k: (y0 * (k - 5.0) * (k - 10.0) / 50.0
                      - y5 * k * (k - 10.0) / 25.0
                      + y10 * k * (k - 5.0) / 50.0)


def db_boost(amount):
    return 20.0 * math.log10(1.0 + amount)


def db_cut(amount):
    return -20.0 * math.log10(1.0 - amount)


def amount_from_boost(db):
    return 10.0 ** (db / 20.0) - 1.0


def amount_from_cut(db):
    return 1.0 - 10.0 ** (-db / 20.0)


def column_anchors(anchors, choices, index, kind):
    """Anchors of one choice, interpolated between the two anchored columns."""
    t = position_between(choices[index], choices[0], choices[-1])
    lo, hi = anchors
    if kind == "linear":
        return interpolate_anchors(lo, hi, t, float, float)
    if kind == "log":
        return interpolate_anchors(lo, hi, t, math.log, math.exp)
    if kind == "boost":
        return interpolate_anchors(lo, hi, t, db_boost, amount_from_boost)
    if kind == "cut":
        return interpolate_anchors(lo, hi, t, db_cut, amount_from_cut)
    if kind == "relative":
        rel_lo = tuple(v / choices[0] for v in lo)
        rel_hi = tuple(v / choices[-1] for v in hi)
        return interpolate_anchors(rel_lo, rel_hi, t, math.log, math.exp)
    raise ValueError(kind)


# ------------------------------------------------------------------------------------------------
# Column fits (each returns a function of the knob)


def boost_amount(anchors, family):
    db = level_shape(db_boost(anchors[1]), db_boost(anchors[2]), family)
    return lambda k: amount_from_boost(db(k))


def cut_amount(anchors, family):
    db = level_shape(db_cut(anchors[1]), db_cut(anchors[2]), family)
    return lambda k: amount_from_cut(db(k))


def skirt_corner(amount, corners, amount_anchors):
    f0, f5, f10 = corners
    p5 = amount_anchors[1] / (1.0 / f5 - 1.0 / f0)
    p10 = amount_anchors[2] / (1.0 / f10 - 1.0 / f0)
    assert 2.0 * p5 - p10 > 0.0 and 2.0 * p10 - p5 > 0.0
    return lambda k: 1.0 / (1.0 / f0 + amount(k) / (p5 + (p10 - p5) * (k - 5.0) / 5.0))


def geometric_corner(corners):
    f0, f5, f10 = corners
    r = math.log(f5 / f10) / math.log(f0 / f5)
    assert 0.0 < r < 1.0
    depth = math.log(f0 / f5) / (1.0 - r)
    floor = math.log(f0) - depth
    return lambda k: math.exp(floor + depth * r ** (k / 5.0))


def peak_q(anchors):
    _, q5, q10 = anchors
    slope = (math.log(q10) - math.log(q5)) / 5.0

    def q(k):
        base = math.log(q5) + slope * (k - 5.0)
        weight = max(0.0, 1.0 - k / Q_BLEND_END) ** 3
        return math.exp(base + (math.log(Q_AT_ZERO_BOOST) - base) * weight)

    return q


# ------------------------------------------------------------------------------------------------
# Tables


def table_21(choices, column_fn):
    """21 knob rows x len(choices) columns, row-major."""
    columns = [column_fn(i) for i in range(len(choices))]
    return [columns[c](k) for k in KNOBS for c in range(len(choices))]


def low_tables():
    def anchors(i):
        return (column_anchors(LB_G, LOW_CHOICES_HZ, i, "boost"),
                column_anchors(LB_F, LOW_CHOICES_HZ, i, "log"),
                column_anchors(LA_A, LOW_CHOICES_HZ, i, "cut"),
                column_anchors(LA_F, LOW_CHOICES_HZ, i, "log"))

    def boost(i):
        g, _, _, _ = anchors(i)
        return boost_amount(g, "quadratic")

    def boost_corner(i):
        g, f, _, _ = anchors(i)
        return skirt_corner(boost(i), f, g)

    def atten(i):
        _, _, a, _ = anchors(i)
        return cut_amount(a, "quadratic")

    def atten_corner(i):
        _, _, a, f = anchors(i)
        return skirt_corner(atten(i), f, a)

    return {
        "PL_LB_G": table_21(LOW_CHOICES_HZ, boost),
        "PL_LB_F": table_21(LOW_CHOICES_HZ, boost_corner),
        "PL_LA_A": table_21(LOW_CHOICES_HZ, atten),
        "PL_LA_F": table_21(LOW_CHOICES_HZ, atten_corner),
    }


def high_tables():
    def gain(i):
        _, g5, g10 = column_anchors(HB_G, HIGH_CHOICES_HZ, i, "linear")
        return level_shape(g5, g10, "quadratic")

    def centre(i):
        shape = lagrange_through(*column_anchors(HB_F, HIGH_CHOICES_HZ, i, "relative"))
        return lambda k: HIGH_CHOICES_HZ[i] * shape(k)

    def q(i):
        return peak_q(column_anchors(HB_Q, HIGH_CHOICES_HZ, i, "log"))

    def shelf_amount(i):
        return cut_amount(column_anchors(AX_A, HIGH_CHOICES_HZ, i, "cut"), "power")

    return {
        "PL_HB_G": table_21(HIGH_CHOICES_HZ, gain),
        "PL_HB_Q": table_21(HIGH_CHOICES_HZ, q),
        "PL_HB_F": table_21(HIGH_CHOICES_HZ, centre),
        "PL_AX_A": table_21(HIGH_CHOICES_HZ, shelf_amount),
    }


def atten_tables():
    def amount(i):
        a = column_anchors(HA_A, ATTEN_CHOICES_HZ, i, "cut")
        return cut_amount(a, "power")

    def corner(i):
        return geometric_corner(column_anchors(HA_F, ATTEN_CHOICES_HZ, i, "log"))

    return {
        "PL_HA_A": table_21(ATTEN_CHOICES_HZ, amount),
        "PL_HA_F": table_21(ATTEN_CHOICES_HZ, corner),
    }


def normalised_amounts(table, columns):
    """The amount of each integer knob position divided by its knob-10 value, averaged over the
    choices (the 21-row tables hold knob k at row 2 k)."""
    result = []
    for k in range(GRID):
        ratios = [table[2 * k * columns + c] / table[2 * 10 * columns + c] for c in range(columns)]
        result.append(sum(ratios) / columns)
    return result


def interaction_tables(low):
    s_b = normalised_amounts(low["PL_LB_G"], len(LOW_CHOICES_HZ))
    s_a = normalised_amounts(low["PL_LA_A"], len(LOW_CHOICES_HZ))
    tables = {}
    for name, full in IX_AT_FULL.items():
        c = full - 1.0
        tables["PL_IX_" + name] = [1.0 + c * s_b[i] * s_a[j] for i in range(GRID) for j in range(GRID)]
    return tables


def bandwidth_shape():
    g0, g5, g10 = HC_G_ANCHOR
    assert g0 == 1.0
    r = (1.0 - g10) / (1.0 - g5) - 1.0  # s(5) = 1 / (1 + r)
    assert 0.0 < r < 1.0
    return lambda bw: (1.0 - r ** (bw / 5.0)) / (1.0 - r * r)


def bandwidth_tables():
    s = bandwidth_shape()
    depth = 1.0 - HC_G_ANCHOR[2]
    gain_row = [1.0 - depth * s(bw) for bw in range(GRID)]
    centre_row = [1.0 - CENTRE_SHIFT_AT_BROADEST * s(bw) for bw in range(GRID)]
    rows = len(HIGH_CHOICES_HZ) * len(HC_POINTS)
    return {
        "PL_HC_G": gain_row * rows,
        "PL_HC_Q": gain_row * rows,
        "PL_HC_F": centre_row * rows,
    }


# ------------------------------------------------------------------------------------------------
# Checks: the anchors land where they must and the shapes behave


def rounded(value):
    return float("%.*g" % (SIGNIFICANT_DIGITS, value))


def check(tables):
    def at(name, columns, knob, column):
        return tables[name][int(2 * knob) * columns + column]

    def close(a, b):
        return abs(a - b) <= 1e-9 * max(1.0, abs(b))

    anchored = [("PL_LB_G", LB_G, 4), ("PL_LB_F", LB_F, 4), ("PL_LA_A", LA_A, 4), ("PL_LA_F", LA_F, 4),
                ("PL_HB_G", HB_G, 7), ("PL_HB_F", HB_F, 7), ("PL_HB_Q", HB_Q, 7), ("PL_AX_A", AX_A, 7),
                ("PL_HA_A", HA_A, 3), ("PL_HA_F", HA_F, 3)]
    for name, (lo, hi), columns in anchored:
        for knob, expected_lo, expected_hi in zip((0, 5, 10), lo, hi):
            assert close(at(name, columns, knob, 0), expected_lo), (name, knob)
            assert close(at(name, columns, knob, columns - 1), expected_hi), (name, knob)

    non_monotonic = {"PL_HB_F", "PL_AX_F", "PL_HB_Q"}
    for name, columns in [("PL_LB_G", 4), ("PL_LB_F", 4), ("PL_LA_A", 4), ("PL_LA_F", 4), ("PL_HB_G", 7),
                          ("PL_HB_Q", 7), ("PL_HB_F", 7), ("PL_AX_A", 7), ("PL_AX_F", 7), ("PL_HA_A", 3),
                          ("PL_HA_F", 3)]:
        if name in non_monotonic:
            continue
        for c in range(columns):
            column = [at(name, columns, k, c) for k in KNOBS]
            steps = [b - a for a, b in zip(column, column[1:])]
            assert all(d > 0 for d in steps) or all(d < 0 for d in steps), (name, c)

    for name, full in IX_AT_FULL.items():
        table = tables["PL_IX_" + name]
        assert all(table[i] == 1.0 for i in range(GRID))  # boost 0
        assert all(table[i * GRID] == 1.0 for i in range(GRID))  # atten 0
        assert close(table[-1], full)
        sign = 1.0 if full > 1.0 else -1.0
        for i in range(1, GRID):
            for j in range(1, GRID):
                assert sign * (table[i * GRID + j] - table[(i - 1) * GRID + j]) > 0.0, name
                assert sign * (table[i * GRID + j] - table[i * GRID + j - 1]) > 0.0, name

    for name in ("PL_HC_G", "PL_HC_Q", "PL_HC_F"):
        table = tables[name]
        for row in range(len(table) // GRID):
            entries = table[row * GRID:(row + 1) * GRID]
            assert entries[0] == 1.0 and all(b < a for a, b in zip(entries, entries[1:])), name
    hc = tables["PL_HC_G"][3 * GRID:4 * GRID]  # 3 KCS, knob point 10
    assert all(close(hc[bw], v) for bw, v in zip((0, 5, 10), HC_G_ANCHOR))


def build_tables():
    low = low_tables()
    tables = {}
    tables.update(low)
    tables.update(interaction_tables(low))
    tables.update(high_tables())
    tables.update(bandwidth_tables())
    tables.update(atten_tables())
    check(tables)
    return {name: [rounded(v) for v in values] for name, values in tables.items()}


# ------------------------------------------------------------------------------------------------
# Output

SIZES = [
    ("PL_KNOB_ROWS", KNOB_ROWS, "Rows of a knob table: knob 0, 0.5, ..., 10."),
    ("PL_LOW_CHOICES", len(LOW_CHOICES_HZ), "Low-frequency choices: 20, 30, 60, 100 CPS."),
    ("PL_HIGH_CHOICES", len(HIGH_CHOICES_HZ), "High-frequency choices: 3, 4, 5, 8, 10, 12, 16 KCS."),
    ("PL_ATTEN_CHOICES", len(ATTEN_CHOICES_HZ), "Attenuation-frequency choices: 5, 10, 20 KCS."),
    ("PL_GRID", GRID, "Steps of the interaction and bandwidth tables: 0, 1, ..., 10."),
    ("PL_HC_POINTS", len(HC_POINTS), "Boost knob points of the bandwidth tables: 2.5, 5, 7.5, 10."),
]

CONSTANTS = [
    ("PL_AMP_GAIN", PL_AMP_GAIN, "Make-up gain of the output amplifier (linear, about +1.1433 dB)."),
    ("PL_AMP_A", PL_AMP_A, "Depth of the amplifier's top-end roll-off shelf (towards 20 log10 (1 - a), "
                           "about -0.3618 dB)."),
    ("PL_AMP_FC", PL_AMP_FC, "Corner of the amplifier's roll-off shelf in Hz."),
]

KNOB_BY_LOW = "21 knob rows x 4 low-frequency choices"
KNOB_BY_HIGH = "21 knob rows x 7 high-frequency choices"
KNOB_BY_ATTEN = "21 knob rows x 3 attenuation-frequency choices"
BOOST_BY_ATTEN = "11 low-boost rows x 11 low-atten columns"
BANDWIDTH = "(high choice x 4 + boost knob point) x 11 + bandwidth step"

TABLES = [
    ("PL_LB_G", "PL_KNOB_ROWS * PL_LOW_CHOICES", KNOB_BY_LOW, "Amount B of the low boost path (linear)."),
    ("PL_LB_F", "PL_KNOB_ROWS * PL_LOW_CHOICES", KNOB_BY_LOW, "Corner of the low boost path's lowpass in Hz."),
    ("PL_LA_A", "PL_KNOB_ROWS * PL_LOW_CHOICES", KNOB_BY_LOW, "Amount A of the low attenuation path (linear)."),
    ("PL_LA_F", "PL_KNOB_ROWS * PL_LOW_CHOICES", KNOB_BY_LOW,
     "Corner of the low attenuation path's lowpass in Hz."),
    ("PL_IX_BS", "PL_GRID * PL_GRID", BOOST_BY_ATTEN, "Interaction factor on B."),
    ("PL_IX_BF", "PL_GRID * PL_GRID", BOOST_BY_ATTEN, "Interaction factor on the boost corner."),
    ("PL_IX_AS", "PL_GRID * PL_GRID", BOOST_BY_ATTEN, "Interaction factor on A."),
    ("PL_IX_AF", "PL_GRID * PL_GRID", BOOST_BY_ATTEN, "Interaction factor on the attenuation corner."),
    ("PL_HB_G", "PL_KNOB_ROWS * PL_HIGH_CHOICES", KNOB_BY_HIGH, "Gain of the high boost peak in dB."),
    ("PL_HB_Q", "PL_KNOB_ROWS * PL_HIGH_CHOICES", KNOB_BY_HIGH, "Q of the high boost peak."),
    ("PL_HB_F", "PL_KNOB_ROWS * PL_HIGH_CHOICES", KNOB_BY_HIGH, "Centre of the high boost peak in Hz."),
    ("PL_AX_A", "PL_KNOB_ROWS * PL_HIGH_CHOICES", KNOB_BY_HIGH,
     "Amount a (0 or negative) of the fitted first-order high shelf that the divider takes out."),
    ("PL_AX_F", "PL_KNOB_ROWS * PL_HIGH_CHOICES", KNOB_BY_HIGH, "Corner of that fitted shelf in Hz."),
    ("PL_HC_G", "PL_HIGH_CHOICES * PL_HC_POINTS * PL_GRID", BANDWIDTH, "Bandwidth factor on the peak gain."),
    ("PL_HC_Q", "PL_HIGH_CHOICES * PL_HC_POINTS * PL_GRID", BANDWIDTH, "Bandwidth factor on the peak Q."),
    ("PL_HC_F", "PL_HIGH_CHOICES * PL_HC_POINTS * PL_GRID", BANDWIDTH, "Bandwidth factor on the peak centre."),
    ("PL_HA_A", "PL_KNOB_ROWS * PL_ATTEN_CHOICES", KNOB_BY_ATTEN,
     "Amount a of the high attenuation shelf (its top level is 1 - a)."),
    ("PL_HA_F", "PL_KNOB_ROWS * PL_ATTEN_CHOICES", KNOB_BY_ATTEN, "Corner of the high attenuation shelf in Hz."),
]

# Tables whose fit is another table's: the shelf the divider takes out has its corner at the peak's
# centre. They keep their own names (the design refers to them by name) and share the other's values.
ALIASES = {"PL_AX_F": "PL_HB_F"}

GENERATED_NOTE = "Generated by scripts/generate-passive-tables.py; edit the script and run it again, not this file."
HEADER_PATH = "source/design/PassiveTables.h"
SOURCE_PATH = "source/design/PassiveTables.cpp"
SCRIPT_PATH = "web/src/passiveTables.js"


def rows_of(name, values):
    """The table's values laid out one knob row (or one bandwidth row) per line."""
    width = GRID if name.startswith(("PL_IX_", "PL_HC_")) else len(values) // KNOB_ROWS
    return [values[i:i + width] for i in range(0, len(values), width)]


def cpp_header():
    lines = ["#pragma once", "", "// " + GENERATED_NOTE, "",
             "/** Fitted lookup tables of the passive-style section, row-major, 64-bit. The page carries the same",
             "    values under the same names (web/src/passiveTables.js). */",
             "namespace corvo::design", "{", ""]
    for name, value, doc in SIZES:
        lines += ["/** " + doc + " */", "constexpr int %s = %d;" % (name, value), ""]
    for name, value, doc in CONSTANTS:
        lines += ["/** " + doc + " */", "constexpr double %s = %s;" % (name, literal(value)), ""]
    for name, size, layout, doc in TABLES:
        if name in ALIASES:
            lines += ["/** %s The values of %s. Layout: %s. */" % (doc, ALIASES[name], layout),
                      "extern const double (&%s)[%s];" % (name, size), ""]
        else:
            lines += ["/** %s Layout: %s. */" % (doc, layout), "extern const double %s[%s];" % (name, size), ""]
    lines += ["} // namespace corvo::design", ""]
    return "\n".join(lines)


def cpp_source(tables):
    lines = ["// " + GENERATED_NOTE, "", '#include "PassiveTables.h"', "", "namespace corvo::design", "{",
             "", "// clang-format off"]
    for name, size, _, _ in TABLES:
        if name in ALIASES:
            lines += ["const double (&%s)[%s] = %s;" % (name, size, ALIASES[name]), ""]
            continue
        lines.append("const double %s[%s] = {" % (name, size))
        lines += ["    " + ", ".join(literal(v) for v in row) + "," for row in rows_of(name, tables[name])]
        lines += ["};", ""]
    lines[-1:] = ["// clang-format on", "", "} // namespace corvo::design", ""]
    return "\n".join(lines)


def js_module(tables):
    lines = ["// " + GENERATED_NOTE, "//",
             "// Fitted lookup tables of the passive-style section, row-major; the processor uses the same values",
             "// (source/design/PassiveTables.cpp).", ""]
    for name, value, doc in SIZES:
        lines += ["/** " + doc + " @type {number} */", "export const %s = %d;" % (name, value), ""]
    for name, value, doc in CONSTANTS:
        lines += ["/** " + doc + " @type {number} */", "export const %s = %s;" % (name, literal(value)), ""]
    for name, _, layout, doc in TABLES:
        if name in ALIASES:
            lines += ["/** %s The values of %s. @type {readonly number[]} */" % (doc, ALIASES[name]),
                      "export const %s = %s;" % (name, ALIASES[name]), ""]
            continue
        lines += ["/** %s Layout: %s. @type {readonly number[]} */" % (doc, layout),
                  "export const %s = Object.freeze([" % name]
        lines += ["    " + ", ".join(literal(v) for v in row) + "," for row in rows_of(name, tables[name])]
        lines += ["]);", ""]
    return "\n".join(lines)


def main():
    root = output_root(__doc__.split("\n")[0])

    tables = build_tables()
    dimensions = {name: value for name, value, _ in SIZES}
    for name, size, _, _ in TABLES:
        if name in ALIASES:
            continue
        assert len(tables[name]) == math.prod(dimensions[d.strip()] for d in size.split("*")), name
    write(root, HEADER_PATH, cpp_header())
    write(root, SOURCE_PATH, cpp_source(tables))
    write(root, SCRIPT_PATH, js_module(tables))
    total = sum(len(v) for v in tables.values())
    print("passive tables: %d values in %d tables -> %s, %s, %s" % (total, len(TABLES), HEADER_PATH, SOURCE_PATH,
                                                                    SCRIPT_PATH))


if __name__ == "__main__":
    sys.exit(main())
