// Per-band curves at every pixel column and node heights, recomputed only when what they depend on
// changes, so a display at rest costs little more than its drawing.

import { isCutType } from "./constants.js";
import { bandMag, globalTermsDb, kasMag, nodeCurveDb } from "./curves.js";
import { Fof } from "./displayMath.js";

/** @typedef {import("./curves.js").BandView} BandView */
/** @typedef {import("./curves.js").CurveContext} CurveContext */

/** Frequency of every pixel column 0..W. @type {Float64Array} */
export let columnFreqs = new Float64Array(0);

/** @type {Map<string, { key: string, db: Float64Array }>} */
const curveCache = new Map();

/** Sets the columns for a display W pixels wide; every cached curve is dropped. */
export function setColumns(/** @type {number} */ W) {
    columnFreqs = Float64Array.from({ length: W + 1 }, (_, x) => Fof(x, W));
    curveCache.clear();
}

/** Everything a band's curve depends on in a context, as a string. */
export function curveKey(/** @type {CurveContext} */ c, /** @type {BandView} */ b) {
    return b.kas
        ? `${b.type}|${b.f}|${b.g}|${b.q}|${c.hostFs}|${c.satQuality}`
        : `${b.type}|${b.f}|${b.g}|${b.q}|${b.slope}|${c.combined}|${c.amt}`;
}

/** A context's tilt, air and passive section settings, as a string. */
export function globalKey(/** @type {CurveContext} */ c) {
    return `${c.tilt}|${c.airLevel}|${c.airTone}|${c.passiveKey}`;
}

/** Node heights by band index, kept while the node and the curve it sits on are unchanged. */
const nodeCache = new Map();

/**
 * Height in dB of band i's node (nodeCurveDb), reusing the last value while neither the band nor any
 * band of its lane and layer nor the global terms changed.
 * @param {CurveContext} c
 * @param {number} i
 * @param {BandView[]} bands
 * @param {string[]} laneKeys signature of each lane of the EQ layer (0..2) and of the kas layer (3)
 */
export function nodeDb(c, i, bands, laneKeys) {
    const b = bands[i];
    // An EQ cut sits on its own curve; every other node (saturation cuts included) on its lane's sum.
    const ownCurveOnly = !b.kas && isCutType(b.type);
    const key = `${curveKey(c, b)}|${b.chan}|${ownCurveOnly ? "" : laneKeys[b.kas ? 3 : b.chan]}`;
    const hit = nodeCache.get(i);
    if (hit && hit.key === key) return hit.db;
    const db = nodeCurveDb(c, i, bands, b.f, b.g, b.q);
    nodeCache.set(i, { key, db });
    return db;
}

/** The signature of every lane's bands: the three EQ lanes (with the global terms on lane 0) and the kas layer. */
export function laneSignatures(/** @type {CurveContext} */ c, /** @type {BandView[]} */ bands) {
    const keys = ["", "", "", ""];
    bands.forEach((b, i) => {
        if (b.on) keys[b.kas ? 3 : b.chan] += `${i}:${curveKey(c, b)};`;
    });
    keys[0] += globalKey(c);
    return keys;
}

/**
 * A band's level at every pixel column, recomputed only when its inputs changed.
 * @param {CurveContext} c
 * @param {string} slot cache slot (band index, or a variant of it)
 * @param {BandView} b
 */
export function bandCurve(c, slot, b) {
    const key = curveKey(c, b);
    const hit = curveCache.get(slot);
    if (hit && hit.key === key) return hit.db;
    const db = hit ? hit.db : new Float64Array(columnFreqs.length);
    for (let x = 0; x < columnFreqs.length; ++x)
        db[x] = b.kas ? kasMag(c, b, columnFreqs[x]) : bandMag(b, columnFreqs[x], c.combined, c.amt);
    curveCache.set(slot, { key, db });
    return db;
}

/** Tilt, air and passive section at every column (the stereo lane's extra terms). */
export function globalCurve(/** @type {CurveContext} */ c) {
    const key = globalKey(c);
    const hit = curveCache.get("global");
    if (hit && hit.key === key) return hit.db;
    const db = Float64Array.from(columnFreqs, (f) => globalTermsDb(c, f));
    curveCache.set("global", { key, db });
    return db;
}

/** Reusable per-frame buffers by name, so lane sums allocate nothing once the size is stable. */
const scratchBuffers = new Map();

/** A zeroed buffer of n values for a name. @returns {Float64Array} */
export function scratch(/** @type {string} */ name, /** @type {number} */ n) {
    let buffer = scratchBuffers.get(name);
    if (!buffer || buffer.length !== n) {
        buffer = new Float64Array(n);
        scratchBuffers.set(name, buffer);
    } else buffer.fill(0);
    return buffer;
}

/** Largest positive and negative values of a curve sampled every `step` px. */
export function extremes(/** @type {Float64Array} */ db, /** @type {number} */ step) {
    let hi = 0, lo = 0;
    for (let x = 0; x < db.length; x += step) {
        if (db[x] > hi) hi = db[x];
        if (db[x] < lo) lo = db[x];
    }
    return [hi, lo];
}

/**
 * The excursions of a curve that carries a lane's cuts along (the range envelope, a dynamic lane
 * curve) for the automatic range, with the cuts' own levels taken out: the deep skirts of cuts,
 * notches and band passes never widen the range.
 * @param {Float64Array} curve
 * @param {Float64Array} cuts the lane's structural bands summed per column
 * @param {number} step
 * @param {(e: number[]) => void} gather
 */
export function gatherWithoutCuts(curve, cuts, step, gather) {
    let hi = 0, lo = 0;
    for (let x = 0; x < curve.length; x += step) {
        const v = curve[x] - cuts[x];
        if (v > hi) hi = v;
        if (v < lo) lo = v;
    }
    gather([hi, lo]);
}
