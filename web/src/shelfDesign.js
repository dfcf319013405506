// Exact digital mirrors of the processor's shelf designs, evaluated as biquads by the display.
// Every step follows the processor's design library (source/design/ShelfDesign.cpp and its candidates)
// so the drawn shelf is the one the processor runs at 48 kHz.

import { CUT_ORDERS, clamp, slopeIndex } from "./constants.js";

/**
 * One second-order section, H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
 * @typedef {{ b0: number, b1: number, b2: number, a1: number, a2: number }} Section
 */

/** @typedef {{ c0: number, c1: number, c2: number }} Quadratic */

const PI = Math.PI;

/** Section Q bounds and the frequency span of every design. */
export const MIN_DESIGN_Q = 0.1;
export const MAX_DESIGN_Q = 40;

/** Frequency kept inside [20 Hz, 0.49 fs]. */
export function clampDesignFrequency(/** @type {number} */ f, /** @type {number} */ fs) {
    return clamp(f, 20, 0.49 * fs);
}

/** Damping of the one-section shelf follows q as zeta = 1 / sqrt (2 q^0.939509). */
export const PRO_SHELF_DAMPING_EXPONENT = 0.939509;
/** K4 to E3 blend: from where the upper extreme sits at 0.861 of Nyquist, over 1 / 4.956 of it. */
export const PRO_SHELF_EDGE_SLOPE = 4.95572705688;
export const PRO_SHELF_EDGE_ORIGIN = 0.86104947895;
/** A smoothstep fade towards E3 from 0.94955 of Nyquist over 0.0008 of it. */
export const PRO_SHELF_EDGE_FADE_START = 0.94955;
export const PRO_SHELF_EDGE_FADE_WIDTH = 0.0008;

/** The general shelf's first-pair damping divisor: q^0.47 at order 2, q^0.46875 above. */
const SECOND_ORDER_Q_EXPONENT = 0.47;
const HIGHER_ORDER_Q_EXPONENT = 0.46875;
/** PT to MZ blend over q 2.75 .. 3.25 while MZ's upper radius stays below 0.45 .. 0.475 fs. */
const MZ_BLEND_START_Q = 2.75;
const MZ_BLEND_TOP_RATIO = 0.475;
const MZ_BLEND_WIDTH_RATIO = 0.025;
/** Matched-z pole angles stay just below pi. */
const MAX_POLE_ANGLE = 3.1258846903218442;

/** @returns {Section} */
export function passThrough() {
    return { b0: 1, b1: 0, b2: 0, a1: 0, a2: 0 };
}

/**
 * Gaussian elimination with partial pivoting; null when a pivot is below 1e-30 or not finite, or the
 * result is not finite.
 * @param {number[][]} m square matrix (copied)
 * @param {number[]} rhs
 * @returns {number[] | null}
 */
export function proSolve(m, rhs) {
    const n = rhs.length;
    const a = m.map((row) => row.slice());
    const b = rhs.slice();
    for (let col = 0; col < n; ++col) {
        let best = col;
        for (let row = col + 1; row < n; ++row) if (Math.abs(a[row][col]) > Math.abs(a[best][col])) best = row;
        [a[col], a[best]] = [a[best], a[col]];
        [b[col], b[best]] = [b[best], b[col]];
        const pivot = a[col][col];
        if (!Number.isFinite(pivot) || Math.abs(pivot) < 1e-30) return null;
        for (let row = col + 1; row < n; ++row) {
            const factor = a[row][col] / pivot;
            for (let k = col; k < n; ++k) a[row][k] -= factor * a[col][k];
            b[row] -= factor * b[col];
        }
    }
    const x = new Array(n).fill(0);
    for (let i = n - 1; i >= 0; --i) {
        let sum = b[i];
        for (let k = i + 1; k < n; ++k) sum -= a[i][k] * x[k];
        x[i] = sum / a[i][i];
    }
    return x.every(Number.isFinite) ? x : null;
}

/**
 * Factors a squared magnitude in phi form, P0 phi0 + P1 phi1 + P2 phi2 (phi0 = cos^2 (w/2),
 * phi1 = sin^2 (w/2), phi2 = 4 phi0 phi1), into c0 + c1 z^-1 + c2 z^-2 with its zeros inside the unit circle.
 * @returns {Quadratic | null}
 */
export function proFactorSpectrum(/** @type {number} */ P0, /** @type {number} */ P1, /** @type {number} */ P2) {
    if (P0 < 0 || P1 < 0) return null;
    const s0 = Math.sqrt(P0);
    const s1 = Math.sqrt(P1);
    const m = 0.5 * (s0 + s1);
    const radicand = m * m + P2;
    if (radicand < 0) return null;
    const c0 = 0.5 * (m + Math.sqrt(radicand));
    const c1 = 0.5 * (s0 - s1);
    const c2 = Math.abs(c0) <= 1e-20 ? 0 : -P2 / (4 * c0);
    if (!Number.isFinite(c0) || !Number.isFinite(c1) || !Number.isFinite(c2) || Math.abs(c0) <= 1e-30) return null;
    return { c0, c1, c2 };
}

/** The stability test every designed section must pass: finite, |a1| < 2, a2 < 1, a2 > |a1| - 1. */
export function validShelfBiquad(/** @type {Section} */ s) {
    const finite = [s.b0, s.b1, s.b2, s.a1, s.a2].every(Number.isFinite);
    return finite && Math.abs(s.a1) < 2 && s.a2 < 1 && s.a2 > Math.abs(s.a1) - 1;
}

/** @returns {Section} */
function normalised(/** @type {Quadratic} */ n, /** @type {Quadratic} */ d) {
    const k = 1 / d.c0;
    return { b0: n.c0 * k, b1: n.c1 * k, b2: n.c2 * k, a1: d.c1 * k, a2: d.c2 * k };
}

/**
 * Factors numerator (1, B1, B2) and denominator (1, A1, A2) phi forms into a section; null unless stable.
 * @returns {Section | null}
 */
export function proFactorBiquad(
    /** @type {number} */ B1, /** @type {number} */ B2, /** @type {number} */ A1, /** @type {number} */ A2,
) {
    const n = proFactorSpectrum(1, B1, B2);
    const d = proFactorSpectrum(1, A1, A2);
    if (!n || !d) return null;
    const s = normalised(n, d);
    return validShelfBiquad(s) ? s : null;
}

/** 1 / H(z): numerator and denominator swapped and renormalised by 1 / b0. */
export function inverseShelfBiquad(/** @type {Section} */ s) {
    const k = 1 / s.b0;
    return { b0: k, b1: s.a1 * k, b2: s.a2 * k, a1: s.b1 * k, a2: s.b2 * k };
}

/** @param {Section} s @param {number} G */
function lifted(s, G) {
    return { b0: s.b0 * G, b1: s.b1 * G, b2: s.b2 * G, a1: s.a1, a2: s.a2 };
}

/** @param {Section} a @param {Section} b @param {number} t */
function blend(a, b, t) {
    return {
        b0: a.b0 + t * (b.b0 - a.b0), b1: a.b1 + t * (b.b1 - a.b1), b2: a.b2 + t * (b.b2 - a.b2),
        a1: a.a1 + t * (b.a1 - a.a1), a2: a.a2 + t * (b.a2 - a.a2),
    };
}

/**
 * The analogue second-order shelf the one-section candidates match:
 * M(x) = A^4 ((1/A - x^2)^2 + 4 zeta^2 x^2 / A) / ((A - x^2)^2 + 4 zeta^2 A x^2), x = f / fc.
 */
class SecondOrderShelf {
    /** @param {boolean} high @param {number} fc @param {number} g @param {number} qc @param {number} fs */
    constructor(high, fc, g, qc, fs) {
        this.high = high;
        this.fc = fc;
        this.fs = fs;
        this.w = (2 * PI * fc) / fs;
        this.g = g;
        this.qc = qc;
        this.A = Math.pow(10, (high ? g : -g) / 40);
        this.zeta = 1 / Math.sqrt(2 * Math.pow(qc, PRO_SHELF_DAMPING_EXPONENT));
        this.y = 4 * this.zeta * this.zeta - 2;
    }

    /** @param {number} x */
    mag2(x) {
        const A = this.A;
        const x2 = x * x;
        const z4 = 4 * this.zeta * this.zeta;
        const num = (1 / A - x2) * (1 / A - x2) + (z4 * x2) / A;
        const den = Math.max((A - x2) * (A - x2) + z4 * A * x2, 1e-300);
        return (A * A * A * A * num) / den;
    }

    /** @param {Section | null} s */
    finish(s) {
        if (!s) return null;
        const out = this.high ? s : lifted(s, Math.pow(10, this.g / 20));
        return validShelfBiquad(out) ? out : null;
    }
}

/** The overshoot and undershoot of a peaked shelf as x = f / fc, or null for a monotonic one. */
function shelfExtremes(/** @type {SecondOrderShelf} */ sh) {
    const A = sh.A;
    const P = sh.y * (A - 1 / A);
    const Qx = 2 * (A * A - 1 / (A * A));
    const disc = Qx * Qx - 4 * P * P;
    if (!(Math.abs(P) > 1e-30) || !(disc > 0)) return null;
    const root = Math.sqrt(disc);
    const r1 = (-Qx + root) / (2 * P);
    const r2 = (-Qx - root) / (2 * P);
    if (!(r1 > 0) || !(r2 > 0)) return null;
    return { xa: Math.sqrt(Math.min(r1, r2)), xb: Math.sqrt(Math.max(r1, r2)) };
}

/** Phi-form terms of |H|^2 at x and their derivatives in x, with the target there. */
function matchPoint(/** @type {SecondOrderShelf} */ sh, /** @type {number} */ x) {
    const sinHalf = Math.sin(0.5 * x * sh.w);
    const s = sinHalf * sinHalf;
    const ds = Math.sin(x * sh.w) * 0.5 * sh.w;
    const t = 4 * s * (1 - s);
    const dt = 4 * (1 - 2 * s) * ds;
    return { s, ds, t, dt, V: sh.mag2(x) };
}

/** K4: value and zero slope at both extremes. */
function candidateK4(/** @type {SecondOrderShelf} */ sh, /** @type {{xa: number, xb: number}} */ ex) {
    /** @type {number[][]} */ const m = [];
    /** @type {number[]} */ const rhs = [];
    for (const x of [ex.xa, ex.xb]) {
        const p = matchPoint(sh, x);
        m.push([p.s, p.t, -p.V * p.s, -p.V * p.t]);
        rhs.push((p.V - 1) * (1 - p.s));
        m.push([p.ds, p.dt, -p.V * p.ds, -p.V * p.dt]);
        rhs.push(-(p.V - 1) * p.ds);
    }
    const X = proSolve(m, rhs);
    if (!X) return null;
    return sh.finish(factorPair(X[0], X[1], X[2], X[3]));
}

/** E3: the Nyquist level, value and zero slope at the lower extreme, curvature at 0 Hz. */
function candidateE3(/** @type {SecondOrderShelf} */ sh, /** @type {{xa: number, xb: number}} */ ex) {
    const w2 = sh.w * sh.w;
    const MN = sh.mag2(PI / sh.w);
    const p = matchPoint(sh, ex.xa);
    const X = proSolve(
        [
            [p.t, (MN - p.V) * p.s, -p.V * p.t],
            [p.dt, (MN - p.V) * p.ds, -p.V * p.dt],
            [w2, (w2 * (MN - 1)) / 4, -w2],
        ],
        [(p.V - 1) * (1 - p.s), -(p.V - 1) * p.ds, sh.y * (sh.A - 1 / sh.A)],
    );
    if (!X) return null;
    return sh.finish(factorPair(X[1] * MN, X[0], X[1], X[2]));
}

/** The section of two phi forms, before any lift or stability test. */
function factorPair(/** @type {number} */ n1, /** @type {number} */ n2, /** @type {number} */ d1, /** @type {number} */ d2) {
    const n = proFactorSpectrum(1, n1, n2);
    const d = proFactorSpectrum(1, d1, d2);
    return n && d ? normalised(n, d) : null;
}

/**
 * The peaked one-section shelf: K4 and E3, blended towards E3 as the upper extreme nears Nyquist.
 * Undefined when the shape is monotonic (no extremes); null when both candidates fail.
 * @returns {Section | null | undefined}
 */
export function proExtremaShelf(/** @type {SecondOrderShelf} */ sh) {
    const ex = shelfExtremes(sh);
    if (!ex) return undefined;
    const k4 = candidateK4(sh, ex);
    const e3 = candidateE3(sh, ex);
    if (k4 && e3) {
        const u = (sh.fc * ex.xb) / (0.5 * sh.fs);
        const aq = clamp((u - PRO_SHELF_EDGE_ORIGIN) * PRO_SHELF_EDGE_SLOPE, 0, 1);
        const i = clamp((u - PRO_SHELF_EDGE_FADE_START) / PRO_SHELF_EDGE_FADE_WIDTH, 0, 1);
        const J = (3 - 2 * i) * i * i * (1 - aq) + aq;
        return blend(k4, e3, J);
    }
    return k4 || e3;
}

/** (e1, e2) of the matched-z pair of damping zeta at radius k fc, or null for a real pair. */
function matchedZPair(/** @type {number} */ zeta, /** @type {number} */ k, /** @type {number} */ w) {
    const angle = Math.sqrt(1 - zeta * zeta) * k * w;
    if (!Number.isFinite(angle)) return null;
    const r = Math.exp(-zeta * k * w);
    return [-2 * r * Math.cos(Math.min(MAX_POLE_ANGLE, angle)), r * r];
}

/** MZ: the matched-z shelf with zeros and poles at radii 10^(-g/80) and 10^(g/80) times fc. */
function candidateMZ(/** @type {SecondOrderShelf} */ sh) {
    const lower = Math.pow(10, -sh.g / 80);
    const upper = Math.pow(10, sh.g / 80);
    const zeros = matchedZPair(sh.zeta, sh.high ? lower : upper, sh.w);
    const poles = matchedZPair(sh.zeta, sh.high ? upper : lower, sh.w);
    if (!zeros || !poles) return null;
    const zeroDc = 1 + zeros[0] + zeros[1];
    const poleDc = 1 + poles[0] + poles[1];
    if (!(Math.abs(zeroDc) > 1e-300) || !(Math.abs(poleDc) > 1e-300)) return null;
    const r = sh.high ? 1 : Math.pow(10, sh.g / 20);
    const S = (r * poleDc) / zeroDc;
    const s = { b0: S, b1: S * zeros[0], b2: S * zeros[1], a1: poles[0], a2: poles[1] };
    return validShelfBiquad(s) ? s : null;
}

/** PT: values at (1 - 2^-q) fc, fc and Nyquist and the curvature at 0 Hz, in closed form. */
function candidatePT(/** @type {SecondOrderShelf} */ sh) {
    const A = sh.A;
    const x = (2 * sh.fc) / sh.fs;
    const MN = sh.mag2(1 / x);
    const below = 1 - Math.pow(2, -sh.qc);
    const wq = Math.sin(0.5 * PI * below * x) ** 2;
    const v = sh.mag2(below);
    const tc = Math.sin(0.5 * PI * x) ** 2;
    const o = sh.mag2(1);
    const D0 = (4 * sh.y * (A - 1 / A)) / (PI * PI * x * x);
    const ah = (MN - v) * wq * wq;
    const Wr = (v - 1) * (1 - wq) - wq * D0 * (1 - wq);
    const vp = (1 - v) * wq * (1 - wq);
    const mr = (MN - o) * tc * tc;
    const ag = (1 - o) * tc * (1 - tc);
    const det = vp * mr - ah * ag;
    if (!(Math.abs(det) > 1e-20)) return null;
    const op = (o - 1) * (1 - tc) - tc * D0 * (1 - tc);
    const X1 = (vp * op - Wr * ag) / det;
    const up = MN * X1;
    if (!(X1 > 0) || !(up > 0)) return null;
    const mp = (mr * Wr - ah * op) / det;
    const Sd = (mp - X1) / 4;
    const Dd = (D0 + mp - up) / 4;
    const Ud = (Math.sqrt(X1) + 1) / 2;
    const Zd = Ud * Ud + Sd;
    const aO = (Math.sqrt(up) + 1) / 2;
    const aP = aO * aO + Dd;
    if (!(Zd > 0) || !(aP > 0)) return null;
    const aS = (Math.sqrt(aP) + aO) / 2;
    const Vd = (Math.sqrt(Zd) + Ud) / 2;
    return sh.finish({ b0: aS / Vd, b1: (1 - aO) / Vd, b2: -Dd / (4 * aS * Vd), a1: (1 - Ud) / Vd, a2: -Sd / (4 * Vd * Vd) });
}

/** The one-section second-order shelf, or null when every candidate fails. */
function secondOrderShelf(/** @type {SecondOrderShelf} */ sh) {
    const peaked = proExtremaShelf(sh);
    if (peaked) return peaked;
    const mz = candidateMZ(sh);
    const pt = candidatePT(sh);
    if (mz && pt) {
        const upperRadius = Math.pow(10, Math.abs(sh.g) / 80) * sh.fc;
        const J = clamp(2 * (sh.qc - MZ_BLEND_START_Q), 0, 1) *
            clamp((MZ_BLEND_TOP_RATIO * sh.fs - upperRadius) / (MZ_BLEND_WIDTH_RATIO * sh.fs), 0, 1);
        return blend(pt, mz, J);
    }
    return mz || pt;
}

/** Real parts of (-(z1 + z2), z1 z2) for z = exp (r radius w), r the analogue roots of damping zeta. */
function matchedPair(/** @type {number} */ zeta, /** @type {number} */ radius, /** @type {number} */ w) {
    const d = zeta * zeta - 1;
    if (d >= 0) {
        const sp = Math.sqrt(d);
        const z1 = Math.exp((-zeta + sp) * radius * w);
        const z2 = Math.exp((-zeta - sp) * radius * w);
        return [-(z1 + z2), z1 * z2];
    }
    const r = Math.exp(-zeta * radius * w);
    const im = Math.sqrt(-d) * radius * w;
    return [-2 * r * Math.cos(im), r * r];
}

/**
 * The general shelf of any order: a first-order section for odd orders, then matched-z pairs at radii
 * G^(1/2N) and G^(-1/2N), the first pair's damping set by q.
 * @returns {Section[]}
 */
function generalShelf(
    /** @type {boolean} */ high, /** @type {number} */ order, /** @type {number} */ w, /** @type {number} */ g,
    /** @type {number} */ qc,
) {
    const G = Math.pow(10, g / 20);
    const gz = Math.pow(G, 1 / (2 * order));
    const gp = Math.pow(G, -1 / (2 * order));
    const ratio = gz / gp;
    /** @type {Section[]} */ const out = [];
    if (order % 2 === 1) {
        const O = Math.exp(-gz * w);
        const P = Math.exp(-gp * w);
        const Qs = (ratio * (1 - P)) / (1 - O);
        out.push(high ? { b0: 1 / Qs, b1: -P / Qs, b2: 0, a1: -O, a2: 0 } : { b0: Qs, b1: -Qs * O, b2: 0, a1: -P, a2: 0 });
    }
    const firstScale = Math.pow(qc, order === 2 ? SECOND_ORDER_Q_EXPONENT : HIGHER_ORDER_Q_EXPONENT);
    for (let j = 0; j < Math.floor(order / 2); ++j) {
        const zeta = Math.sin(((2 * j + 1) * PI) / (2 * order)) / (j === 0 ? firstScale : 1);
        const [nA, nB] = matchedPair(zeta, gz, w);
        const [dA, dB] = matchedPair(zeta, gp, w);
        const R = ((1 + dA + dB) * ratio * ratio) / (1 + nA + nB);
        out.push(high ? { b0: 1 / R, b1: dA / R, b2: dB / R, a1: nA, a2: nB } : { b0: R, b1: R * nA, b2: R * nB, a1: dA, a2: dB });
    }
    if (high) out[0] = lifted(out[0], G);
    return out;
}

/**
 * Designs a low or high shelf exactly as the processor does.
 * @param {boolean} high
 * @param {number} f frequency in Hz
 * @param {number} g gain in dB
 * @param {number} q
 * @param {number} slope slope code
 * @param {number} fs sample rate
 * @returns {Section[]}
 */
export function makeProShelfCoeffs(high, f, g, q, slope, fs) {
    const order = CUT_ORDERS[slopeIndex(slope)];
    const qc = clamp(q, MIN_DESIGN_Q, MAX_DESIGN_Q);
    const fc = clampDesignFrequency(f, fs);
    const w = (2 * PI * fc) / fs;
    if (Math.abs(g) < 1e-12) return [passThrough()];
    if (order === 2) {
        const s = secondOrderShelf(new SecondOrderShelf(high, fc, g, qc, fs));
        if (s) return [s];
    }
    return generalShelf(high, order, w, g, qc);
}

/**
 * Level of one section in dB at f for the rate fs.
 * @param {Section} s
 * @param {number} f
 * @param {number} fs
 */
export function shelfBiquadDb(s, f, fs) {
    const w = (2 * PI * f) / fs;
    const c1 = Math.cos(w), s1 = Math.sin(w), c2 = Math.cos(2 * w), s2 = Math.sin(2 * w);
    const nr = s.b0 + s.b1 * c1 + s.b2 * c2;
    const ni = -(s.b1 * s1 + s.b2 * s2);
    const dr = 1 + s.a1 * c1 + s.a2 * c2;
    const di = -(s.a1 * s1 + s.a2 * s2);
    return 10 * Math.log10(Math.max(nr * nr + ni * ni, 1e-300) / Math.max(dr * dr + di * di, 1e-300));
}

/** Sum of the sections' levels in dB. */
export function sectionsDb(/** @type {Section[]} */ sections, /** @type {number} */ f, /** @type {number} */ fs) {
    // The same as summing shelfBiquadDb over the sections, with the unit-circle point computed once.
    const w = (2 * PI * f) / fs;
    const c1 = Math.cos(w), s1 = Math.sin(w), c2 = 2 * c1 * c1 - 1, s2 = 2 * s1 * c1;
    let db = 0;
    for (const s of sections) {
        const nr = s.b0 + s.b1 * c1 + s.b2 * c2;
        const ni = -(s.b1 * s1 + s.b2 * s2);
        const dr = 1 + s.a1 * c1 + s.a2 * c2;
        const di = -(s.a1 * s1 + s.a2 * s2);
        db += 10 * Math.log10(Math.max(nr * nr + ni * ni, 1e-300) / Math.max(dr * dr + di * di, 1e-300));
    }
    return db;
}
