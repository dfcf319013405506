// The arithmetic of the value fields: what a vertical drag of a field does to its value, the text a
// field offers for typing and how typed text is read. Free of the DOM so it can be tested in Node.

import { FMAX, FMIN, clamp } from "./constants.js";
import { CUT_SLOPE_CYCLE } from "./gestureMath.js";

/** A field drag does nothing until the pointer has moved this far vertically (px). */
export const DRAG_DEAD_PX = 3;
/** One slope step per this many pixels of drag. */
const SLOPE_STEP_PX = 28;
/** A double-click this soon after a drag of the same field ended does not open the text box (ms). */
export const TYPE_AFTER_DRAG_MS = 350;

/** @typedef {"FREQ" | "GAIN" | "BOOST" | "AMOUNT" | "Q" | "ATTEN" | "SLOPE"} FieldName */

/**
 * Drag distance counted from the press: the vertical movement up (positive) beyond the dead zone, or
 * null while the pointer is still inside it.
 * @param {number} up pixels moved up since the press (negative when down)
 */
export function dragDistance(up) {
    if (Math.abs(up) <= DRAG_DEAD_PX) return null;
    return up - Math.sign(up) * DRAG_DEAD_PX;
}

/** Gain bounds of a field: kas AMOUNT 0..12, passive BOOST 0..18, else -18..18. */
export function gainBounds(/** @type {FieldName} */ field, /** @type {boolean} */ kas) {
    if (kas) return [0, 12];
    if (field === "BOOST") return [0, 18];
    return [-18, 18];
}

/** The upper Q bound of a layer. */
export function qMax(/** @type {boolean} */ kas) {
    return kas ? 10 : 80;
}

/**
 * The value of a dragged field after d pixels beyond the dead zone (up positive), from its value at
 * the press. Frequency moves three decades over 800 px, gains over their span in 300 px, Q over its
 * span on a log scale in 600 px, the passive ATTEN 10 steps over 300 px; Shift (fine 4) is four times
 * finer.
 * @param {FieldName} field
 * @param {number} start
 * @param {number} d
 * @param {number} fine
 * @param {boolean} kas
 */
export function dragFieldValue(field, start, d, fine, kas) {
    switch (field) {
        case "FREQ":
            return clamp(start * Math.pow(1000, d / (800 * fine)), FMIN, FMAX);
        case "GAIN": case "BOOST": case "AMOUNT": {
            const [lo, hi] = gainBounds(field, kas);
            return clamp(start + (d * (hi - lo)) / (300 * fine), lo, hi);
        }
        case "ATTEN":
            return clamp(start + (d * 10) / (300 * fine), 0, 10);
        default: {
            const max = qMax(kas);
            return clamp(start * Math.pow(max / 0.1, d / (600 * fine)), 0.1, max);
        }
    }
}

/**
 * The slope code of a cut's SLOPE field after d pixels: one step of the 6 dB to brickwall order per
 * 28 px (times fine) from the slope at the press, held at the ends.
 */
export function dragSlope(/** @type {number} */ startSlope, /** @type {number} */ d, /** @type {number} */ fine) {
    const from = Math.max(0, CUT_SLOPE_CYCLE.indexOf(startSlope));
    const steps = Math.trunc(d / (SLOPE_STEP_PX * fine));
    return CUT_SLOPE_CYCLE[clamp(from + steps, 0, CUT_SLOPE_CYCLE.length - 1)];
}

/** The text a field offers when it opens for typing. */
export function editText(/** @type {FieldName} */ field, /** @type {number} */ v) {
    if (field === "FREQ") return v >= 1000 ? (v / 1000).toFixed(2) : String(Math.round(v));
    return v.toFixed(1);
}

/**
 * Reads typed text for a field, or null when it holds no number. Every character but digits, ".",
 * "+", "-", "k" and "K" is dropped (so units and spaces may be typed), the minus sign U+2212 the page
 * shows counting as "-"; a final "k" is dropped and the number read. A frequency is taken in kHz when
 * the text had a "k" or the field showed kHz and the number is below 100.
 * @param {string} text
 * @param {FieldName} field
 * @param {{ kas: boolean, shownKHz: boolean }} context
 * @returns {number | null}
 */
export function parseTyped(text, field, { kas, shownKHz }) {
    const kept = text.replace(/\u2212/g, "-").replace(/[^0-9.+\-kK]/g, "");
    const hadK = /[kK]/.test(kept);
    const n = Number.parseFloat(kept.replace(/[kK]$/, ""));
    if (!Number.isFinite(n)) return null;
    switch (field) {
        case "FREQ":
            return clamp(hadK || (shownKHz && n < 100) ? n * 1000 : n, FMIN, FMAX);
        case "GAIN": case "BOOST": case "AMOUNT": {
            const [lo, hi] = gainBounds(field, kas);
            return clamp(n, lo, hi);
        }
        case "ATTEN":
            return clamp(n, 0, 10);
        default:
            return clamp(n, 0.1, qMax(kas));
    }
}
