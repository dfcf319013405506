// The 527 parameter IDs the page binds, by relay kind, with the ranges and choice lists the preview
// mode seeds its states with: the processor's catalogue, generated into parameterCatalogue.js (inside
// the plug-in the relays send their own).

import { NB, defFreq } from "./constants.js";
import { CHOICE_LISTS, PARAMETERS } from "./parameterCatalogue.js";

/** @typedef {{ start: number, end: number }} Range */

/** Continuous parameters and their ranges. @type {Map<string, Range>} */
export const SLIDERS = new Map();
/** Boolean parameters. @type {string[]} */
export const TOGGLES = [];
/** Choice parameters and their lists. @type {Map<string, string[]>} */
export const COMBOS = new Map();

for (const p of PARAMETERS) {
    if (p.kind === "toggle") TOGGLES.push(p.id);
    else if (p.kind === "choice") COMBOS.set(p.id, CHOICE_LISTS[p.list ?? 0]);
    else SLIDERS.set(p.id, { start: p.start, end: p.end });
}

/**
 * The example values of the preview mode, by parameter ID: numbers for sliders, booleans for toggles,
 * choice indices for combos. Parameters not listed keep their catalogue defaults below.
 * @returns {Map<string, number | boolean>}
 */
export function previewValues() {
    /** @type {Map<string, number | boolean>} */
    const v = new Map();
    const examples = [[1, 62, 4.6, 0.72, 0], [0, 205, -3.4, 1.6, 1], [0, 960, -4.9, 1.1, 0], [13, 2350, 5.2, 2.2, 0],
        [5, 5200, -6.8, 4.6, 2], [2, 9400, 3.9, 0.8, 0], [0, 7000, 0, 0.707, 0], [0, 13000, 0, 0.707, 0]];
    const textures = [0, 1, 2, 0, 0, 4, 0, 0];
    for (let n = 1; n <= NB; ++n) {
        const ex = examples[n - 1];
        const b = `b${n}_`;
        v.set(b + "on", false).set(b + "type", ex ? ex[0] : 0).set(b + "freq", ex ? ex[1] : defFreq[n - 1])
            .set(b + "gain", ex ? ex[2] : 0).set(b + "q", ex ? ex[3] : 0.707).set(b + "chan", ex ? ex[4] : 0)
            .set(b + "slope", 0).set(b + "color", 0).set(b + "dynOn", false).set(b + "dynThr", -60)
            .set(b + "dynAtk", 12.4).set(b + "dynRel", 128.7).set(b + "dynRange", 0);
        const k = `kb${n}_`;
        v.set(k + "on", false).set(k + "type", n === 6 ? 2 : 0).set(k + "freq", ex ? ex[1] : defFreq[n - 1])
            .set(k + "gain", 0).set(k + "q", 1).set(k + "slope", 0).set(k + "color", textures[n - 1] ?? 0)
            .set(k + "chan", 0);
    }
    v.set("airLevel", 0).set("airTone", 1).set("tilt", 0).set("phaseMode", 0).set("autoGain", false)
        .set("deEmph", true).set("satMode", 1).set("satQuality", 1).set("satMix", 64).set("amount", 100)
        .set("output", -1.5).set("bypass", false).set("engine", 0).set("pultec", true).set("pultecUnity", true)
        .set("plLowFreq", 1).set("plHighFreq", 5).set("plAttenSel", 1).set("plLowBoost", 5.5).set("plLowAtten", 2)
        .set("plHighBoost", 4.2).set("plHighQ", 6).set("plHighAtten", 1.5);
    return v;
}

