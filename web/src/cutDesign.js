// Exact digital mirror of the processor's high cut ("High Cut" at every slope), evaluated as biquads
// by the display. Follows the processor's design library (source/design/CutDesign.cpp, LowpassPair.cpp).

import { CUT_ORDERS, clamp, slopeIndex } from "./constants.js";
import {
    MAX_DESIGN_Q, MIN_DESIGN_Q, clampDesignFrequency, proFactorSpectrum, validShelfBiquad,
} from "./shelfDesign.js";

/** @typedef {import("./shelfDesign.js").Section} Section */

const PI = Math.PI;

/** Highest quality a cut pair is designed with (20 sqrt 2). */
export const PRO_MAX_SECTION_Q = 28.2842712474619;

// The odd section's fixed numerators: NL = 1 + 0.75819986 z^-1 + 0.060735929158960006 z^-2 (zeros at
// -0.66716386 and -0.091036) and NH = (1 - z^-1)(1 + 0.58571093 z^-1), with their phi forms.
const LOW_P0 = 1.81893578915896 * 1.81893578915896;
const LOW_P1 = 0.3025360691589599 * 0.3025360691589599;
const LOW_P2 = -0.24294371663584002;
const HIGH_P1 = 0.8285781400000002 * 0.8285781400000002;
const HIGH_P2 = 2.34284372;
const LOW_B1 = 0.75819986;
const LOW_B2 = 0.060735929158960006;

/** Quality above which the bilinear pair's analogue target peaks (a hair above 1 / sqrt 2). */
const PEAKED_QUALITY = 0.7071067812865476;
/** The first-order fallback matches the analogue level at 0.6 fc and fc. */
const FALLBACK_MATCH_RATIO = 0.6;

/** Squared magnitude of the analogue lowpass pair at x = f / fc. */
function lowpassTarget(/** @type {number} */ x, /** @type {number} */ q) {
    const a = 1 - x * x;
    const b = x / q;
    return 1 / (a * a + b * b);
}

const sin2 = (/** @type {number} */ x) => Math.sin(x) ** 2;

/** @param {number[]} n @param {number[]} d @returns {Section | null} */
function fromPhiForms(n, d) {
    const N = proFactorSpectrum(n[0], n[1], n[2]);
    const D = proFactorSpectrum(d[0], d[1], d[2]);
    if (!N || !D) return null;
    const k = 1 / D.c0;
    const s = { b0: N.c0 * k, b1: N.c1 * k, b2: N.c2 * k, a1: D.c1 * k, a2: D.c2 * k };
    return validShelfBiquad(s) ? s : null;
}

/** @param {number[][]} m */
function det3(m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
        m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

/**
 * The odd-order section of the high cut: fixed zeros and the denominator shared with its
 * power-complementary highpass, -3.01 dB at fc.
 * @returns {Section}
 */
export function proComplementaryCut(/** @type {number} */ w) {
    const s = sin2(0.5 * w);
    const s4 = 4 * s * (1 - s);
    const C2 = ((1 - s) * LOW_P0 + s * LOW_P1 + s4 * LOW_P2) / (s * HIGH_P1 + s4 * HIGH_P2);
    const D = proFactorSpectrum(LOW_P0, LOW_P1 + C2 * HIGH_P1, C2 * HIGH_P2 + LOW_P2);
    if (!D) {
        // Bilinear first-order lowpass; unreachable for fc inside [20 Hz, 0.49 fs].
        const m = Math.tan(0.5 * w);
        const b0 = m / (1 + m);
        return { b0, b1: b0, b2: 0, a1: (m - 1) / (m + 1), a2: 0 };
    }
    const k = 1 / D.c0;
    return { b0: k, b1: LOW_B1 * k, b2: LOW_B2 * k, a1: D.c1 * k, a2: D.c2 * k };
}

/** LP-A: matched at 0 Hz, Nyquist and three interior points. @returns {Section | null} */
export function proExactLowpass(/** @type {number} */ w, /** @type {number} */ q) {
    const TN = lowpassTarget(PI / w, q);
    const d = Math.sqrt(Math.max(1 - 1 / (2 * q * q), 0));
    const x1 = 0.5 * Math.max(d, 0.5);
    const points = [x1, 2 * x1, 1];
    /** @type {number[][]} */ const m = [];
    /** @type {number[]} */ const rhs = [];
    points.forEach((p, k) => {
        const s = sin2(0.5 * p * w);
        const Tk = k === 2 ? q * q : lowpassTarget(p, q);
        const s4 = 4 * s * (1 - s);
        m.push([s4, (TN - Tk) * s, -Tk * s4]);
        rhs.push((Tk - 1) * (1 - s));
    });
    const det = det3(m);
    if (!(Math.abs(det) >= 1e-30)) return null;
    const X = [0, 0, 0];
    for (let col = 0; col < 3; ++col) {
        const r = m.map((row, i) => row.map((v, j) => (j === col ? rhs[i] : v)));
        X[col] = det3(r) / det;
        if (!Number.isFinite(X[col])) return null;
    }
    return fromPhiForms([1, X[1] * TN, X[0]], [1, X[1], X[2]]);
}

/** LP-B: first order in phi1, matched at 0.6 fc and fc. @returns {Section | null} */
export function proCancelledLowpass(/** @type {number} */ w, /** @type {number} */ q) {
    const sa = sin2(0.5 * FALLBACK_MATCH_RATIO * w);
    const Ta = lowpassTarget(FALLBACK_MATCH_RATIO, q);
    const sb = sin2(0.5 * w);
    const Tb = q * q;
    const det = sa * sb * (Ta - Tb);
    if (!(Math.abs(det) >= 1e-30)) return null;
    const ga = (1 - sa) * (Ta - 1);
    const hb = (1 - sb) * (Tb - 1);
    const N1 = (Ta * sa * hb - Tb * sb * ga) / det;
    const D1 = (sa * hb - sb * ga) / det;
    return fromPhiForms([1, N1, 0], [1, D1, 0]);
}

/** LP-C: bilinear pair keeping the analogue peak (or knee) and Nyquist level. @returns {Section | null} */
function bilinearPeakLowpass(/** @type {number} */ w, /** @type {number} */ q) {
    const c = PI / w;
    const v = 1 / Math.sqrt((1 - c * c) * (1 - c * c) + (c / q) * (c / q));
    const vv = v * v;
    const q2 = q * q;
    let x;
    if (q > PEAKED_QUALITY) {
        const m = (2 * q2) / Math.sqrt(4 * q2 - 1);
        x = Math.tan(Math.sqrt(1 - 1 / (2 * q2)) * 0.5 * w) * Math.pow((m * m - vv) / (m * m - 1), 0.25);
    } else {
        const l = (1 - 4 * q2) / (4 * q2 * q2) + 1 / v;
        const r = Math.sqrt(Math.max(Math.sqrt(Math.max(l, 0)) + 1 - 1 / (2 * q2), 0));
        x = Math.min(Math.tan(r * 0.5 * w), Math.pow(Math.max(1 - vv, 0), 0.25) * 0.5 * w);
    }
    if (!(x > 0)) return null;
    const hv = Math.sqrt(v);
    const ta = lowpassTarget((2 * Math.atan(x / hv)) / w, q);
    const tb = Math.sqrt(lowpassTarget((2 * Math.atan(x)) / w, q));
    const V = tb * tb - ta;
    const Wq = (v - 1) * (v - 1);
    if (!(V > 0) || !(Wq > 0)) return null;
    const Bq = (vv * V) / (ta * (tb * tb + v) * Wq);
    const Aq = (V * v) / (Wq * (ta + v));
    if (!(Bq > 0) || !(Aq > 0)) return null;
    const Cx = x * x;
    const zeroTerm = (hv * x) / Math.sqrt(Bq);
    const poleTerm = x / Math.sqrt(Aq);
    const Dx = poleTerm + Cx + 1;
    const s = {
        b0: (zeroTerm + Cx + v) / Dx, b1: (2 * (Cx - v)) / Dx, b2: (Cx - zeroTerm + v) / Dx,
        a1: (2 * (Cx - 1)) / Dx, a2: (Cx - poleTerm + 1) / Dx,
    };
    return validShelfBiquad(s) ? s : null;
}

/** The lowpass pair: the first of LP-A, LP-B, LP-C that is stable, else a one-pole lowpass. */
function lowpassPair(/** @type {number} */ w, /** @type {number} */ q) {
    const p = Math.exp(-w);
    return proExactLowpass(w, q) || proCancelledLowpass(w, q) || bilinearPeakLowpass(w, q) ||
        { b0: 1 - p, b1: 0, b2: 0, a1: -p, a2: 0 };
}

/** Quality of pair k of an order-N Butterworth cut, the first pair's times qc, capped. */
export function cutPairQuality(/** @type {number} */ order, /** @type {number} */ k, /** @type {number} */ qc) {
    let quality = 1 / (2 * Math.sin(((2 * k + 1) * PI) / (2 * order)));
    if (k === 0) quality *= qc;
    return Math.min(quality, PRO_MAX_SECTION_Q);
}

/**
 * Designs the high cut exactly as the processor does.
 * @returns {Section[]}
 */
export function makeProHighCutCoeffs(
    /** @type {number} */ f, /** @type {number} */ q, /** @type {number} */ slope, /** @type {number} */ fs,
) {
    const order = CUT_ORDERS[slopeIndex(slope)];
    const qc = clamp(q, MIN_DESIGN_Q, MAX_DESIGN_Q);
    const w = (2 * PI * clampDesignFrequency(f, fs)) / fs;
    /** @type {Section[]} */ const out = [];
    if (order % 2 === 1) out.push(proComplementaryCut(w));
    for (let k = 0; k < Math.floor(order / 2); ++k) out.push(lowpassPair(w, cutPairQuality(order, k, qc)));
    return out;
}
