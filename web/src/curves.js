// Response-curve math of the display: every band's, lane's and layer's level in dB, recomputed in the
// page from the parameter values with formulas that mirror the processor's designs. Closed-form analogue
// magnitudes for most types; the processor's exact shelf and high-cut designs at 48 kHz; in the cut/boost
// phase mode the analogue targets of the FIR worker; saturation bands as cookbook sections at the host
// rate times their oversampling. Pure: every setting besides the bands comes in a curve context built by
// curveContext, whose owner (the display) keeps it; importable in Node for tests.

import { CUT_ORDERS, FMAX, FMIN, KFAM, SLOPE_L, clamp, isGainType, slopeIndex } from "./constants.js";
import { makeProHighCutCoeffs, PRO_MAX_SECTION_Q } from "./cutDesign.js";
import { passiveDb, passiveModel } from "./passive.js";
import { makeProShelfCoeffs, sectionsDb } from "./shelfDesign.js";

export { PRO_MAX_SECTION_Q };
export {
    PRO_SHELF_DAMPING_EXPONENT, PRO_SHELF_EDGE_FADE_START, PRO_SHELF_EDGE_FADE_WIDTH, PRO_SHELF_EDGE_ORIGIN,
    PRO_SHELF_EDGE_SLOPE,
} from "./shelfDesign.js";

/**
 * A band as the display sees it (24 EQ bands, then 24 saturation bands).
 * @typedef {{ kas: boolean, on: boolean, type: number, f: number, g: number, q: number, slope: number,
 *             color: number, chan: number }} BandView
 */

/** @typedef {"all" | "eq" | "kas"} Layer */

/** Rate at which the exact digital mirrors are evaluated, whatever the host rate. */
export const DESIGN_FS = 48000;
/** Sword bands are drawn with their Q times this in the cut/boost mode. */
const COMBINED_Q_SCALE = 0.857;
/** Gains below this (dB) count as flat. */
const FLAT_DB = 0.005;
/** Oversampling factor of each saturation quality. */
const OVERSAMPLING = [1, 4, 8];
/** Centre frequency of the global tilt's shelves (Hz). */
const TILT_CENTRE_HZ = 650;
/** Air band corners of the air tones (Hz), and the highest the display uses. */
const AIR_CORNERS = [12000, 20000, 32000];
const AIR_CORNER_MAX = 21600;
/** Entries a design cache holds before it is emptied. */
export const CACHE_LIMIT = 128;

/**
 * Raw parameter values the curves depend on besides the bands, as the page reads them (anything may be
 * out of range or not a number; curveContext guards each).
 * @typedef {{ phaseMode?: number, amount?: number, tilt?: number, airLevel?: number, airTone?: number,
 *           pultec?: import("./passive.js").PassiveSettings | null, satQuality?: number, hostFs?: number,
 *           satTab?: boolean }} CurveSettings
 */

/**
 * Everything besides the bands that the curves depend on, guarded, with the passive section's model
 * worked out once for its setting (passiveKey names that setting). combined is true in the cut/boost
 * phase mode; amt is the global amount as a factor (0..2).
 * @typedef {{ combined: boolean, amt: number, tilt: number, airLevel: number, airTone: number,
 *             pultec: import("./passive.js").PassiveSettings | null,
 *             passiveModel: import("./passive.js").PassiveModel | null, passiveKey: string, satQuality: number,
 *             hostFs: number, satTab: boolean }} CurveContextFields
 */

/**
 * A curve context as curveContext returns it: frozen, so contexts used side by side cannot disturb
 * each other.
 * @typedef {Readonly<CurveContextFields>} CurveContext
 */

/** The neutral context: not the cut/boost mode, amount 100 %, no tilt, air or passive section, 48 kHz. */
export const NEUTRAL_CURVES = /** @type {CurveContext} */ (Object.freeze({
    combined: false, amt: 1, tilt: 0, airLevel: 0, airTone: 1, pultec: null, passiveModel: null, passiveKey: "",
    satQuality: 0, hostFs: 48000, satTab: false,
}));

/**
 * A context from raw parameter values: each value given replaces the one of `previous` (guarded here:
 * the page passes what it reads), each one left out keeps it, and a host rate that is not a positive
 * finite number is ignored. The passive model of `previous` is reused while the setting is the same.
 * @param {CurveSettings} v
 * @param {CurveContext} [previous]
 * @returns {CurveContext}
 */
export function curveContext(v, previous = NEUTRAL_CURVES) {
    const c = /** @type {CurveContextFields} */ ({ ...previous });
    if (v.phaseMode !== undefined) c.combined = clamp(Math.trunc(v.phaseMode) || 0, 0, 3) === 3;
    if (v.amount !== undefined) c.amt = Number.isNaN(v.amount) ? 1 : clamp(v.amount, 0, 200) / 100;
    if (v.tilt !== undefined) c.tilt = Number.isFinite(v.tilt) ? v.tilt : 0;
    if (v.airLevel !== undefined) c.airLevel = Number.isFinite(v.airLevel) ? v.airLevel : 0;
    if (v.airTone !== undefined) c.airTone = clamp(Math.trunc(v.airTone) || 0, 0, 2);
    if (v.satQuality !== undefined) c.satQuality = clamp(Math.trunc(v.satQuality) || 0, 0, 2);
    if (v.hostFs !== undefined && Number.isFinite(v.hostFs) && v.hostFs > 0) c.hostFs = v.hostFs;
    if (v.satTab !== undefined) c.satTab = v.satTab;
    if (v.pultec !== undefined) {
        c.pultec = v.pultec;
        const key = v.pultec ? JSON.stringify(v.pultec) : "";
        if (key !== previous.passiveKey) {
            c.passiveKey = key;
            c.passiveModel = v.pultec ? passiveModel(v.pultec) : null;
        }
    }
    return Object.freeze(c);
}

// ---------------------------------------------------------------------------------------------------
// Analogue building blocks (w = f / f0, a = 1 - w^2, G = 10^(g/20))

/** Analogue bell of gain g and quality q. */
export function bellDb(/** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ g, /** @type {number} */ q) {
    const w = f / f0, a = 1 - w * w, rg = Math.sqrt(Math.pow(10, g / 20));
    return 10 * Math.log10((a * a + ((rg * w) / q) ** 2) / (a * a + (w / (rg * q)) ** 2));
}

/** Bell with steeper skirts per slope: g at f0, 0 dB far away. */
export function bellSlopeDb(
    /** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ g, /** @type {number} */ q,
    /** @type {number} */ slope,
) {
    const A = Math.pow(10, g / 20);
    const W = Math.abs((f / f0 - f0 / f) * q);
    const x = Math.pow(W, 2 * SLOPE_L[slopeIndex(slope)]);
    return 10 * Math.log10((A * A + A * x) / (1 + A * x));
}

/** Second-order analogue shelf with Butterworth damping; the low shelf runs from g to 0 dB. */
export function shelfDb(/** @type {boolean} */ high, /** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ g) {
    const w = f / f0, G = Math.pow(10, g / 20);
    const k = high ? Math.pow(G, 0.25) : Math.pow(G, -0.25);
    const k2 = k * k, w2 = w * w;
    const db = 10 * Math.log10(((1 - k2 * w2) ** 2 + 2 * k2 * w2) / ((1 - w2 / k2) ** 2 + (2 * w2) / k2));
    return high ? db : db + g;
}

/** Second-order analogue highpass of quality q. */
export function lcDb(/** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ q) {
    const w = f / f0, a = 1 - w * w;
    return 10 * Math.log10(w ** 4 / (a * a + (w / q) ** 2));
}

/** Second-order analogue lowpass of quality q. */
export function hcDb(/** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ q) {
    const w = f / f0, a = 1 - w * w;
    return -10 * Math.log10(a * a + (w / q) ** 2);
}

/** First-order analogue highpass. */
export function lc1Db(/** @type {number} */ f, /** @type {number} */ f0) {
    const w = f / f0;
    return 10 * Math.log10(Math.max(w * w, 1e-30) / (1 + w * w));
}

/** First-order analogue lowpass. */
export function hc1Db(/** @type {number} */ f, /** @type {number} */ f0) {
    const w = f / f0;
    return -10 * Math.log10(1 + w * w);
}

/**
 * "Flat Tilt" as a straight line in log frequency: 0 dB at f0, g per half of the display's span,
 * held within +/- |g|. (The processor approximates the same line with four shelves.)
 */
export function flatTiltDb(/** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ g) {
    const h = 0.5 * Math.log2(FMAX / FMIN);
    const raw = (g / h) * Math.log2(clamp(f, FMIN, FMAX) / f0);
    return clamp(raw, -Math.abs(g), Math.abs(g));
}

// ---------------------------------------------------------------------------------------------------
// Exact digital mirrors, cached per set of design inputs

/** @type {Map<string, import("./shelfDesign.js").Section[]>} */
export const PRO_SHELF_CACHE = new Map();
/** @type {Map<string, import("./shelfDesign.js").Section[]>} */
export const PRO_CUT_CACHE = new Map();

/**
 * @param {Map<string, import("./shelfDesign.js").Section[]>} cache
 * @param {string} key
 * @param {() => import("./shelfDesign.js").Section[]} design
 */
function cached(cache, key, design) {
    let sections = cache.get(key);
    if (!sections) {
        if (cache.size >= CACHE_LIMIT) cache.clear();
        sections = design();
        cache.set(key, sections);
    }
    return sections;
}

/**
 * The sections of the last design asked for, so a curve evaluated pixel by pixel looks the cache up
 * once rather than once per pixel.
 * @type {{ inputs: number[], sections: import("./shelfDesign.js").Section[] }[]}
 */
const lastDesign = [{ inputs: [], sections: [] }, { inputs: [], sections: [] }];

/**
 * @param {0 | 1} which 0 for shelves, 1 for high cuts
 * @param {Map<string, import("./shelfDesign.js").Section[]>} cache
 * @param {number[]} inputs
 * @param {() => import("./shelfDesign.js").Section[]} design
 */
function designFor(which, cache, inputs, design) {
    const last = lastDesign[which];
    if (last.inputs.length === inputs.length && last.inputs.every((v, i) => v === inputs[i]) && cache.size > 0)
        return last.sections;
    const sections = cached(cache, inputs.join("|"), design);
    lastDesign[which] = { inputs, sections };
    return sections;
}

/** The processor's shelf at fs, in dB at f. */
export function proShelfDb(
    /** @type {boolean} */ high, /** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ g,
    /** @type {number} */ q, /** @type {number} */ slope, /** @type {number} */ fs,
) {
    const inputs = [high ? 1 : 0, f0, g, q, slope, fs];
    return sectionsDb(designFor(0, PRO_SHELF_CACHE, inputs, () => makeProShelfCoeffs(high, f0, g, q, slope, fs)), f, fs);
}

/** The processor's high cut at fs, in dB at f. */
export function proHighCutDb(
    /** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ q, /** @type {number} */ slope,
    /** @type {number} */ fs,
) {
    const inputs = [f0, q, slope, fs];
    return sectionsDb(designFor(1, PRO_CUT_CACHE, inputs, () => makeProHighCutCoeffs(f0, q, slope, fs)), f, fs);
}

// ---------------------------------------------------------------------------------------------------
// Matched targets of the cut/boost mode

/** Bilinear-warped frequency ratio at fs. */
export function maatBltRatio(/** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ fs) {
    return Math.tan((Math.PI * f) / fs) / Math.tan((Math.PI * f0) / fs);
}

/** Bell magnitude sqrt(((1 - x^2)^2 + x^2 G / q^2) / ((1 - x^2)^2 + x^2 / (G q^2))). */
export function maatBellMagnitude(/** @type {number} */ x, /** @type {number} */ g, /** @type {number} */ q) {
    const G = Math.pow(10, g / 20), a = (1 - x * x) ** 2, x2q = (x * x) / (q * q);
    return Math.sqrt(Math.max(0, (a + x2q * G) / Math.max(1e-300, a + x2q / G)));
}

/** High shelf magnitude with k = G^(1/4): 1 at 0 Hz, G at the top. */
export function maatHighShelfMagnitude(/** @type {number} */ x, /** @type {number} */ g, /** @type {number} */ q) {
    const k = Math.pow(Math.pow(10, g / 20), 0.25);
    const num = (1 - k * k * x * x) ** 2 + ((k * x) / q) ** 2;
    const den = (1 - (x * x) / (k * k)) ** 2 + (x / (k * q)) ** 2;
    return Math.sqrt(Math.max(0, num / Math.max(1e-300, den)));
}

/** Shelf target: the high shelf for type 2, otherwise G times the high shelf of -g. */
export function maatShelfMagnitude(
    /** @type {number} */ type, /** @type {number} */ x, /** @type {number} */ g, /** @type {number} */ q,
) {
    if (type === 2) return maatHighShelfMagnitude(x, g, q);
    return Math.pow(10, g / 20) * maatHighShelfMagnitude(x, -g, q);
}

/** The boost ("red") target on the unwarped ratio x = f / f0. */
export function maatRedMagnitude(
    /** @type {number} */ type, /** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ g,
    /** @type {number} */ q,
) {
    const x = f / f0;
    if (type === 0) return maatBellMagnitude(x, g, q * Math.pow(10, (3 - g) / 40));
    return maatShelfMagnitude(type, x, g, q);
}

// The processor's magnitude targets (source/design/SlopedMagnitude.cpp): the bell's effective quality is
// q over the centre angle, corrected by a fitted hyperbola.
const ANGLE_FLOOR = 1e-12;
const Q_CORRECTION_SCALE = 0.05242098;
const Q_CORRECTION_POLE = 0.07150168;
const MIN_CORRECTED_Q = 0.00661159;
const Q_GAIN_REFERENCE_DB = 6;
const Q_GAIN_DB_PER_DECADE = 80;

/** Shelf magnitude with d = 10^(g/80): 1 at 0 Hz, 10^(g/20) at the top. */
function slopedShelfMagnitude(/** @type {number} */ x, /** @type {number} */ g, /** @type {number} */ q) {
    const d = Math.pow(Math.pow(10, g / 20), 0.25);
    const n1 = 1 - d * d * x * x, n2 = (d * x) / q, d1 = 1 - (x * x) / (d * d), d2 = x / (d * q);
    return Math.sqrt((n1 * n1 + n2 * n2) / Math.max(d1 * d1 + d2 * d2, 1e-300));
}

/**
 * The cut ("orange") target: the processor's sloped magnitude at fs on the warped ratio, half order
 * CUT_ORDERS[slope] / 2 for cuts and 1 for shelves and bells.
 */
export function maatOrangeMagnitude(
    /** @type {number} */ type, /** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ g,
    /** @type {number} */ q, /** @type {number} */ fs, /** @type {number} */ slope,
) {
    const l = maatBltRatio(f, f0, fs);
    switch (type) {
        case 0: {
            const w0 = (2 * Math.PI * f0) / fs;
            let qw = q / Math.max(w0, ANGLE_FLOOR);
            qw = Math.max(qw - Q_CORRECTION_SCALE / Math.max(qw - Q_CORRECTION_POLE, ANGLE_FLOOR), MIN_CORRECTED_Q);
            const qeff = Math.pow(10, (Q_GAIN_REFERENCE_DB - Math.abs(g)) / Q_GAIN_DB_PER_DECADE) * Math.sin(w0) * qw;
            const b = maatBellMagnitude(l, g / 2, qeff);
            return b * b;
        }
        case 3: case 4: {
            const lowCut = type === 3;
            const h = CUT_ORDERS[slopeIndex(slope)] / 2;
            const bw = (/** @type {number} */ hh) => 1 / Math.sqrt(1 + Math.pow(l, lowCut ? -2 * hh : 2 * hh));
            if (h < 2) return bw(h) ** 2;
            const l2 = l * l;
            const pair = (lowCut ? l2 : 1) / Math.max(Math.sqrt((1 - l2) ** 2 + l2 / (q * q)), 1e-300);
            let target = pair * pair;
            if (h - 2 !== 0) target *= bw(h - 2) ** 2;
            return target;
        }
        case 2: return slopedShelfMagnitude(l, g / 2, q) ** 2;
        case 1: return (Math.pow(10, g / 40) * slopedShelfMagnitude(l, -g / 2, q)) ** 2;
        default: return 1;
    }
}

/** Level of a band of type 0..4 in the cut/boost mode: the cut target when orange, else the boost target. */
export function maatBandDb(
    /** @type {number} */ type, /** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ g,
    /** @type {number} */ q, /** @type {boolean} */ orange, /** @type {number} */ slope,
) {
    const m = orange ? maatOrangeMagnitude(type, f, f0, g, q, DESIGN_FS, slope) : maatRedMagnitude(type, f, f0, g, q);
    return 20 * Math.log10(Math.max(m, 1e-300));
}

// ---------------------------------------------------------------------------------------------------
// Bands, lanes and layers

/**
 * Level of an EQ band in dB at f.
 * @param {BandView} band
 * @param {number} f
 * @param {boolean} combined true in the cut/boost phase mode
 * @param {number} amt the global amount as a factor (0..2)
 */
export function bandMag(band, f, combined, amt) {
    const type = band.type;
    const f0 = band.f;
    let q = clamp(band.q, 0.1, 80);
    const structural = !isGainType(type);
    const cut = structural || band.g < -FLAT_DB;
    const g = structural ? band.g : band.g * amt;
    if (combined && type <= 4 && (type === 3 || type === 4 || Math.abs(g) > FLAT_DB))
        return maatBandDb(type, f, f0, g, q, type === 3 || type === 4 || g < 0, band.slope);
    if (combined && !cut) q = Math.max(0.1, COMBINED_Q_SCALE * q);
    const w = f / f0, a = 1 - w * w;
    switch (type) {
        case 0: return bellSlopeDb(f, f0, g, q, band.slope);
        case 1: case 2: return proShelfDb(type === 2, f, f0, g, q, band.slope, DESIGN_FS);
        case 3: {
            const N = CUT_ORDERS[slopeIndex(band.slope)];
            let db = 0;
            for (let k = 0; k < Math.floor(N / 2); ++k) {
                let qk = 1 / (2 * Math.sin(((2 * k + 1) * Math.PI) / (2 * N)));
                if (k === 0) qk = Math.min(qk * q, PRO_MAX_SECTION_Q);
                db += lcDb(f, f0, qk);
            }
            if (N % 2 === 1) db += lc1Db(f, f0);
            return db;
        }
        case 4: return proHighCutDb(f, f0, q, band.slope, DESIGN_FS);
        case 5: return 10 * Math.log10(Math.max(a * a, 1e-12) / (a * a + (w / q) ** 2));
        case 6: return shelfDb(false, f, f0, -g / 2) + shelfDb(true, f, f0, g / 2);
        case 7: return bellDb(f, f0, g, clamp(4 * q, 0.1, 80)) + bellDb(f, f0, 0.35 * g, clamp(q / 2, 0.1, 80));
        case 8: {
            const W = Math.pow(2, 0.5 * clamp(Math.SQRT2 / q, 0.5, 6));
            return shelfDb(true, f, f0 / W, g) + shelfDb(true, f, f0 * W, -g);
        }
        case 9: return 0;
        case 10: return shelfDb(false, f, f0, Math.max(g, 0)) + bellDb(f, 2.8 * f0, -clamp(band.q, 0, 10), 0.9);
        case 11: return bellDb(f, f0, Math.max(g, 0), clamp(q, 0.35, 2.5));
        case 12: return shelfDb(true, f, f0, Math.min(g, 0));
        case 13: return bellDb(f, f0, g, clamp(q * (1 + Math.abs(g) / 9), 0.1, 80));
        case 14: return shelfDb(false, f, f0, g) + bellDb(f, 1.35 * f0, -0.18 * g, 1.2);
        case 15: return shelfDb(true, f, f0, g) + bellDb(f, 0.75 * f0, -0.18 * g, 1.2);
        case 16: return 10 * Math.log10(w ** 4 / (a * a + w * w)) + 10 * Math.log10((w * w) / (1 + w * w));
        case 17: return shelfDb(false, f, 0.7 * f0, g / 2) + shelfDb(false, f, 1.6 * f0, g / 2);
        case 18: return bellDb(f, f0, g, clamp(q / 2, 0.1, 80));
        case 19: return flatTiltDb(f, f0, g);
        case 20: {
            const qe = clamp(Math.SQRT1_2 * q, 0.1, 80);
            const n = w / qe;
            return 10 * Math.log10(Math.max(n * n, 1e-30) / Math.max(a * a + n * n, 1e-30));
        }
        default: return 0;
    }
}

/** Cookbook peaking (family 0), low shelf (1) or high shelf (2) at fs, in dB at f. */
export function kasRbjDb(
    /** @type {number} */ family, /** @type {number} */ f, /** @type {number} */ f0, /** @type {number} */ g,
    /** @type {number} */ q, /** @type {number} */ fs,
) {
    const A = Math.pow(10, g / 40);
    const w0 = (2 * Math.PI * clamp(f0, 10, 0.47 * fs)) / fs;
    const cw = Math.cos(w0);
    const alpha = Math.sin(w0) / (2 * Math.max(0.05, q));
    const st = 2 * Math.sqrt(A) * alpha;
    let b0, b1, b2, a0, a1, a2;
    if (family === 0) {
        b0 = 1 + alpha * A; b1 = -2 * cw; b2 = 1 - alpha * A;
        a0 = 1 + alpha / A; a1 = -2 * cw; a2 = 1 - alpha / A;
    } else if (family === 1) {
        b0 = A * (A + 1 - (A - 1) * cw + st); b1 = 2 * A * (A - 1 - (A + 1) * cw); b2 = A * (A + 1 - (A - 1) * cw - st);
        a0 = A + 1 + (A - 1) * cw + st; a1 = -2 * (A - 1 + (A + 1) * cw); a2 = A + 1 + (A - 1) * cw - st;
    } else {
        b0 = A * (A + 1 + (A - 1) * cw + st); b1 = -2 * A * (A - 1 + (A + 1) * cw); b2 = A * (A + 1 + (A - 1) * cw - st);
        a0 = A + 1 - (A - 1) * cw + st; a1 = 2 * (A - 1 - (A + 1) * cw); a2 = A + 1 - (A - 1) * cw - st;
    }
    const w = (2 * Math.PI * Math.min(f, 0.499 * fs)) / fs;
    const c1 = Math.cos(w), s1 = Math.sin(w), c2 = Math.cos(2 * w), s2 = Math.sin(2 * w);
    const nr = b0 + b1 * c1 + b2 * c2, ni = -(b1 * s1 + b2 * s2);
    const dr = a0 + a1 * c1 + a2 * c2, di = -(a1 * s1 + a2 * s2);
    return 10 * Math.log10(Math.max(nr * nr + ni * ni, 1e-30) / Math.max(dr * dr + di * di, 1e-30));
}

/** Level of a saturation band in dB at f: its boost shape at the host rate times the oversampling. */
export function kasMag(/** @type {CurveContext} */ c, /** @type {BandView} */ band, /** @type {number} */ f) {
    const family = KFAM(band.type);
    if (family < 0) return 0;
    const fs = c.hostFs * OVERSAMPLING[c.satQuality];
    return kasRbjDb(family, f, band.f, clamp(band.g, 0, 12), clamp(band.q, 0.1, 10), fs);
}

/** The passive-style section in dB at f; 0 when it is off. */
export function pultecMag(/** @type {CurveContext} */ c, /** @type {number} */ f) {
    if (!c.pultec || !c.passiveModel) return 0;
    return passiveDb(c.passiveModel, f, c.pultec.unity);
}

/** Global tilt, air and the passive section at f: the terms of the stereo lane. */
export function globalTermsDb(/** @type {CurveContext} */ c, /** @type {number} */ f) {
    let db = 0;
    const t = c.tilt;
    if (Math.abs(t) >= 0.01) db += shelfDb(false, f, TILT_CENTRE_HZ, -t / 2) + shelfDb(true, f, TILT_CENTRE_HZ, t / 2);
    const m = c.airLevel / 100;
    if (m > 0.001) {
        const F = Math.min(AIR_CORNERS[c.airTone], AIR_CORNER_MAX);
        const hp = 1 / Math.sqrt(1 + (F / f) ** 2);
        db += 20 * Math.log10(1 + m * hp);
    }
    return db + pultecMag(c, f);
}

/** A band's own level: kasMag for a saturation band, else bandMag in the context's mode and amount. */
export function bandOnlyMag(/** @type {CurveContext} */ c, /** @type {BandView} */ band, /** @type {number} */ f) {
    return band.kas ? kasMag(c, band, f) : bandMag(band, f, c.combined, c.amt);
}

/**
 * Sum in dB of the bands that are on in a lane and layer; lane 0 (outside the "kas" layer) adds the
 * tilt, air and passive section.
 * @param {CurveContext} c
 * @param {number} f
 * @param {readonly BandView[]} bands
 * @param {number} lane
 * @param {Layer} [layer]
 */
export function laneMag(c, f, bands, lane, layer = "all") {
    let db = 0;
    for (const b of bands) {
        if (!b.on || b.chan !== lane) continue;
        if (layer === "eq" && b.kas) continue;
        if (layer === "kas" && !b.kas) continue;
        db += b.kas ? kasMag(c, b, f) : bandMag(b, f, c.combined, c.amt);
    }
    if (lane === 0 && layer !== "kas") db += globalTermsDb(c, f);
    return db;
}

/** The curve being edited: the stereo lane of the kas layer while the SAT tab shows, else of the EQ layer. */
export function editCurveMag(
    /** @type {CurveContext} */ c, /** @type {number} */ f, /** @type {readonly BandView[]} */ bands,
) {
    return laneMag(c, f, bands, 0, c.satTab ? "kas" : "eq");
}

/**
 * Level at which a node is drawn: cut nodes sit on their own curve, every other node on the sum of
 * its lane and layer with the band replaced by (on, f, g, q).
 * @param {CurveContext} c
 * @param {number} index
 * @param {readonly BandView[]} bands
 * @param {number} f
 * @param {number} g
 * @param {number} q
 */
export function nodeCurveDb(c, index, bands, f, g, q) {
    const own = bands[index];
    const moved = { ...own, on: true, f, g, q };
    if (!own.kas && (own.type === 3 || own.type === 4)) return bandOnlyMag(c, moved, f);
    const replaced = bands.slice();
    replaced[index] = moved;
    return laneMag(c, f, replaced, own.chan, own.kas ? "kas" : "eq");
}
