// The passive-style ("PULTEC") section as the display draws it: the analogue form of the processor's
// model, with the amounts, corners, gains and Qs looked up in the same fitted tables
// (source/design/PassiveSection.cpp, PassiveLookup.cpp, PassiveAnalogue.cpp).

import { clamp } from "./constants.js";
import * as P from "./passiveTables.js";

/**
 * The section's controls: five knobs (0..10) and three choice indices.
 * @typedef {{ lowBoost: number, lowAtten: number, highBoost: number, bandwidth: number, highAtten: number,
 *             lowFreq: number, highFreq: number, attenSel: number, unity: boolean }} PassiveSettings
 */

const KNOB_MAX = 10;
/** Bounds of the peak's Q. */
const MIN_PEAK_Q = 0.1;
const MAX_PEAK_Q = 5;
/** Thresholds below which the low band, the high boost and the high attenuation do not count. */
const LOW_BAND_THRESHOLD = 1e-4;
const HIGH_BOOST_THRESHOLD_DB = 0.01;
const HIGH_ATTEN_THRESHOLD = 1e-4;

const knobOrZero = (/** @type {number} */ k) => (Number.isNaN(k) ? 0 : clamp(k, 0, KNOB_MAX));
const lerp = (/** @type {number} */ a, /** @type {number} */ b, /** @type {number} */ t) => a + (b - a) * t;
const lowerIndex = (/** @type {number} */ p, /** @type {number} */ last) => Math.min(Math.floor(p), last);

/** A 21-row knob table (knob 0, 0.5, ..., 10), interpolated between rows. */
function plCol(/** @type {readonly number[]} */ table, /** @type {number} */ columns, /** @type {number} */ column,
    /** @type {number} */ knob) {
    const p = 2 * knobOrZero(knob);
    const r = lowerIndex(p, P.PL_KNOB_ROWS - 2);
    const c = clamp(column, 0, columns - 1);
    return lerp(table[r * columns + c], table[(r + 1) * columns + c], p - r);
}

/** An 11 x 11 table over the low boost (rows) and low atten (columns) knobs, bilinear. */
function plBilinear11(/** @type {readonly number[]} */ table, /** @type {number} */ x, /** @type {number} */ y) {
    x = knobOrZero(x);
    y = knobOrZero(y);
    const i = lowerIndex(x, P.PL_GRID - 2);
    const j = lowerIndex(y, P.PL_GRID - 2);
    const e = (/** @type {number} */ r, /** @type {number} */ c) => table[r * P.PL_GRID + c];
    return lerp(lerp(e(i, j), e(i, j + 1), y - j), lerp(e(i + 1, j), e(i + 1, j + 1), y - j), x - i);
}

/** A bandwidth-factor table: 7 high choices x boost points 2.5, 5, 7.5, 10 x 11 bandwidth steps. */
function plHighCorr(/** @type {readonly number[]} */ table, /** @type {number} */ high, /** @type {number} */ boost,
    /** @type {number} */ bandwidth) {
    const b = Number.isNaN(boost) ? 2.5 : clamp(boost, 2.5, 10);
    const bw = Number.isNaN(bandwidth) ? 5 : clamp(bandwidth, 0, KNOB_MAX);
    const h = clamp(high, 0, P.PL_HIGH_CHOICES - 1);
    const j = lowerIndex(bw, P.PL_GRID - 2);
    const along = (/** @type {number} */ point) => {
        const o = (h * P.PL_HC_POINTS + point) * P.PL_GRID;
        return lerp(table[o + j], table[o + j + 1], bw - j);
    };
    const position = (b - 2.5) / 2.5;
    const k = lowerIndex(position, P.PL_HC_POINTS - 2);
    return lerp(along(k), along(k + 1), position - k);
}

/** Knob value as the section reads it: not a number reads `fallback`. */
const knob = (/** @type {number} */ v, /** @type {number} */ fallback) => (Number.isNaN(v) ? fallback : v);
const choice = (/** @type {number} */ v, /** @type {number} */ count) => clamp(Math.trunc(v) || 0, 0, count - 1);

/** What the tables give for one setting. */
export function passiveModel(/** @type {PassiveSettings} */ s) {
    const lb = knob(s.lowBoost, 0), la = knob(s.lowAtten, 0), hb = knob(s.highBoost, 0);
    const bw = knob(s.bandwidth, 5), ha = knob(s.highAtten, 0);
    const low = choice(s.lowFreq, P.PL_LOW_CHOICES);
    const high = choice(s.highFreq, P.PL_HIGH_CHOICES);
    const atten = choice(s.attenSel, P.PL_ATTEN_CHOICES);
    return {
        boostAmount: plCol(P.PL_LB_G, P.PL_LOW_CHOICES, low, lb) * plBilinear11(P.PL_IX_BS, lb, la),
        boostCornerHz: plCol(P.PL_LB_F, P.PL_LOW_CHOICES, low, lb) * plBilinear11(P.PL_IX_BF, lb, la),
        attenAmount: plCol(P.PL_LA_A, P.PL_LOW_CHOICES, low, la) * plBilinear11(P.PL_IX_AS, lb, la),
        attenCornerHz: plCol(P.PL_LA_F, P.PL_LOW_CHOICES, low, la) * plBilinear11(P.PL_IX_AF, lb, la),
        peakGainDb: plCol(P.PL_HB_G, P.PL_HIGH_CHOICES, high, hb) * plHighCorr(P.PL_HC_G, high, hb, bw),
        peakQ: plCol(P.PL_HB_Q, P.PL_HIGH_CHOICES, high, hb) * plHighCorr(P.PL_HC_Q, high, hb, bw),
        peakCentreHz: plCol(P.PL_HB_F, P.PL_HIGH_CHOICES, high, hb) * plHighCorr(P.PL_HC_F, high, hb, bw),
        dividerAmount: plCol(P.PL_AX_A, P.PL_HIGH_CHOICES, high, hb),
        dividerCornerHz: plCol(P.PL_AX_F, P.PL_HIGH_CHOICES, high, hb),
        highAttenAmount: plCol(P.PL_HA_A, P.PL_ATTEN_CHOICES, atten, ha),
        highAttenCornerHz: plCol(P.PL_HA_F, P.PL_ATTEN_CHOICES, atten, ha),
    };
}

/** @typedef {ReturnType<typeof passiveModel>} PassiveModel */

/** |1 - a s / (1 + s)|^2 at s = j f / fc: the first-order high cut. */
function shelf2(/** @type {number} */ f, /** @type {number} */ fc, /** @type {number} */ a) {
    const x = f / fc;
    // (1 + s - a s) / (1 + s)
    const re = 1, im = (1 - a) * x;
    return (re * re + im * im) / (1 + x * x);
}

/** |bell|^2 of the analogue bell (s^2 + s sqrt(G)/q + 1) / (s^2 + s/(q sqrt(G)) + 1) at s = j x. */
export function analogueBell2(/** @type {number} */ g, /** @type {number} */ q, /** @type {number} */ x) {
    const rg = Math.sqrt(Math.pow(10, g / 20));
    const a = 1 - x * x;
    return (a * a + ((x * rg) / q) ** 2) / (a * a + (x / (q * rg)) ** 2);
}

/**
 * Level of the analogue section in dB at f, with the amplifier's make-up gain unless unity is on.
 * @param {PassiveModel} m
 * @param {number} f
 * @param {boolean} unity
 */
export function passiveDb(m, f, unity) {
    let mag2 = 1;
    if (m.boostAmount > LOW_BAND_THRESHOLD || m.attenAmount > LOW_BAND_THRESHOLD) {
        // 1 + B / (1 + j xb) - A / (1 + j xa)
        const xb = f / m.boostCornerHz, xa = f / m.attenCornerHz;
        const db = 1 + xb * xb, da = 1 + xa * xa;
        const re = 1 + m.boostAmount / db - m.attenAmount / da;
        const im = (-m.boostAmount * xb) / db + (m.attenAmount * xa) / da;
        mag2 *= re * re + im * im;
    }
    mag2 *= shelf2(f, P.PL_AMP_FC, P.PL_AMP_A);
    if (m.peakGainDb > HIGH_BOOST_THRESHOLD_DB) {
        const q = clamp(m.peakQ, MIN_PEAK_Q, MAX_PEAK_Q);
        mag2 *= analogueBell2(m.peakGainDb, q, f / m.peakCentreHz) / shelf2(f, m.dividerCornerHz, m.dividerAmount);
    }
    if (m.highAttenAmount > HIGH_ATTEN_THRESHOLD) mag2 *= shelf2(f, m.highAttenCornerHz, m.highAttenAmount);
    const makeUp = unity ? 1 : P.PL_AMP_GAIN;
    return 20 * Math.log10(makeUp) + 10 * Math.log10(mag2);
}
