// The display's pure arithmetic: coordinate maps, the spectrum and meter intake, the smoothing of
// nodes and dynamic offsets and the automatic range rule. Free of the DOM so it can be tested in Node.

import { DISP_STEPS, FMAX, FMIN, NB, clamp } from "./constants.js";

/** Points in each spectrum, from 20 Hz to 20 kHz. */
export const SPECTRUM_POINTS = 240;
/** Level of silence on the display (dB); sent values at or below -79.5 count as silence. */
export const SILENCE_DB = -90;
const SILENCE_THRESHOLD_DB = -79.5;
/** The display tilts the spectra by 4.5 dB per octave about 1 kHz, like pink noise drawn flat. */
const SPECTRUM_TILT_DB_PER_OCTAVE = 4.5;
const SPECTRUM_TOP_DB = 10;

/** Fraction of the remaining distance a moved node covers each frame. */
export const NODE_GLIDE = 0.45;
/** A glide this close to its target (relative, or in dB) lands on it, so settled curves stay cached. */
const SETTLED = 1e-9;
/** Half-life of the dynamic offsets' release (ms), and the level below which they read 0. */
export const DYN_RELEASE_HALF_LIFE_MS = 66;
export const DYN_FLOOR_DB = 0.005;

/** x of a frequency on a display W pixels wide: 20 Hz at 0, 20 kHz at W. */
export function X(/** @type {number} */ f, /** @type {number} */ W) {
    return (W * Math.log10(f / FMIN)) / Math.log10(FMAX / FMIN);
}

/** Frequency at x, x held inside the display. */
export function Fof(/** @type {number} */ x, /** @type {number} */ W) {
    return FMIN * Math.pow(FMAX / FMIN, clamp(x, 0, W) / W);
}

/** y of a level for a display H pixels high and an animated range of +/- r dB (20 px inside the edges). */
export function Y(/** @type {number} */ g, /** @type {number} */ H, /** @type {number} */ r) {
    return H / 2 - (clamp(g, -r, r) / r) * (H / 2 - 20);
}

/** Centre frequency of spectrum point i of n. */
export function spectrumCentre(/** @type {number} */ i, /** @type {number} */ n) {
    return FMIN * Math.pow(FMAX / FMIN, (i + 0.5) / n);
}

/**
 * One sent spectrum value as shown: silence at or below -79.5 dB or when not a finite number, else held
 * in [-90, 0], tilted by 4.5 dB per octave about 1 kHz at the point's centre and held in [-90, 10].
 * @param {unknown} v
 * @param {number} i
 * @param {number} n
 */
export function spectrumPoint(v, i, n) {
    if (typeof v !== "number" || !Number.isFinite(v) || v <= SILENCE_THRESHOLD_DB) return SILENCE_DB;
    const tilt = SPECTRUM_TILT_DB_PER_OCTAVE * Math.log2(spectrumCentre(i, n) / 1000);
    return clamp(clamp(v, SILENCE_DB, 0) + tilt, SILENCE_DB, SPECTRUM_TOP_DB);
}

/**
 * Turns a spectrum event into display targets: silence below -79.5 dB, the 4.5 dB/octave display tilt,
 * missing points as silence, then a 1-2-1 smoothing across neighbours. Null for anything but an array.
 * @param {unknown} values
 * @returns {Float64Array | null}
 */
export function spectrumTargets(values) {
    if (!Array.isArray(values)) return null;
    const n = values.length;
    const raw = new Float64Array(SPECTRUM_POINTS).fill(SILENCE_DB);
    for (let i = 0; i < Math.min(n, SPECTRUM_POINTS); ++i) raw[i] = spectrumPoint(values[i], i, n);
    const out = new Float64Array(SPECTRUM_POINTS);
    for (let i = 0; i < SPECTRUM_POINTS; ++i) {
        const prev = raw[i > 0 ? i - 1 : i];
        const next = raw[i < SPECTRUM_POINTS - 1 ? i + 1 : i];
        out[i] = 0.25 * prev + 0.5 * raw[i] + 0.25 * next;
    }
    return out;
}

/**
 * Moves a displayed spectrum towards its targets: rising by half the difference per frame, falling by
 * at most 0.55 dB per frame.
 * @param {Float64Array} shown
 * @param {Float64Array} target
 */
export function stepSpectrum(shown, target) {
    for (let i = 0; i < shown.length; ++i) {
        const d = target[i] - shown[i];
        shown[i] += d > 0 ? d * 0.5 : Math.max(d, -0.55);
    }
}

/**
 * The meters of a "bandDyn" event (24 offsets, then 24 detector levels), or null when it is shorter
 * than 48; values that are not finite read 0 (offsets) or -90 (levels).
 * @param {unknown} values
 */
export function meterValues(values) {
    if (!Array.isArray(values) || values.length < 2 * NB) return null;
    return Array.from({ length: 2 * NB }, (_, i) => {
        const v = values[i];
        return typeof v === "number" && Number.isFinite(v) ? v : i < NB ? 0 : SILENCE_DB;
    });
}

/** Release factor for a frame dt milliseconds after the previous one (half-life 66 ms). */
export function releaseFactor(/** @type {number} */ dt) {
    return 1 - Math.pow(0.5, dt / DYN_RELEASE_HALF_LIFE_MS);
}

/**
 * One frame of a displayed dynamic offset: instant on a rise or a sign change, released otherwise,
 * and 0 below 0.005 dB.
 */
export function stepDynamic(/** @type {number} */ shown, /** @type {number} */ target, /** @type {number} */ release) {
    let next;
    if ((target !== 0 && shown !== 0 && Math.sign(target) !== Math.sign(shown)) || Math.abs(target) >= Math.abs(shown))
        next = target;
    else next = shown + (target - shown) * release;
    return Math.abs(next) < DYN_FLOOR_DB ? 0 : next;
}

/**
 * One frame of a node's glide towards its target: 45 % of the remaining distance, as a ratio for
 * frequency and Q.
 * @param {{ f: number, g: number, q: number }} shown
 * @param {{ f: number, g: number, q: number }} target
 */
export function glide(shown, target) {
    const ratio = (/** @type {number} */ a, /** @type {number} */ b) => {
        const next = a * Math.pow(b / a, NODE_GLIDE);
        return Math.abs(next / b - 1) < SETTLED ? b : next;
    };
    const g = shown.g + (target.g - shown.g) * NODE_GLIDE;
    return { f: ratio(shown.f, target.f), g: Math.abs(g - target.g) < SETTLED ? target.g : g, q: ratio(shown.q, target.q) };
}

/**
 * The automatic range: the first step of at least 6 that holds `need` within 98 %, else 30; it grows at
 * once and shrinks only when the need fits within 90 % of the smaller step.
 * @param {number} need largest excursion in dB
 * @param {number} current current range
 */
export function autoRange(need, current) {
    let target = DISP_STEPS[DISP_STEPS.length - 1];
    for (const step of DISP_STEPS) {
        if (step >= 6 && need <= 0.98 * step) {
            target = step;
            break;
        }
    }
    if (target > current) return target;
    if (target < current && need <= 0.9 * target) return target;
    return current;
}

/** Grid levels (a, b) for a display range. */
export function gridLevels(/** @type {number} */ range) {
    return range <= 3 ? [1.5, 3] : range <= 6 ? [3, 6] : range <= 12 ? [6, 12] : [15, 30];
}

/** A grid label: sign and value, one decimal only when it has a fraction. */
export function levelLabel(/** @type {number} */ v) {
    const text = Number.isInteger(v) ? String(Math.abs(v)) : Math.abs(v).toFixed(1);
    return v > 0 ? `+${text}` : v < 0 ? `-${text}` : "0";
}
