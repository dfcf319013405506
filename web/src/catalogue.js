// The 527 parameter IDs the page binds, by relay kind, with the ranges and choice lists the preview
// mode seeds its states with (the processor's catalogue; inside the plug-in the relays send their own).

import { NB, defFreq } from "./constants.js";

/** @typedef {{ start: number, end: number }} Range */

const TYPE_CHOICES = ["Bell", "Low Shelf", "High Shelf", "Low Cut", "High Cut", "Notch", "Tilt", "Sword", "Flat Top",
    "Allpass", "Passive Lo", "Passive Hi+", "Passive Hi-", "Punch Bell", "Punch LS", "Punch HS", "Brit HP", "Brit LS",
    "Brit Bell", "Flat Tilt", "Band Pass"];
const SLOPE_CHOICES = ["12 dB/oct", "24 dB/oct", "48 dB/oct", "6 dB/oct", "18 dB/oct", "30 dB/oct", "36 dB/oct",
    "72 dB/oct", "96 dB/oct", "Brickwall"];
const CHANNEL_CHOICES = ["Stereo", "Mid", "Side"];
const TEXTURE_CHOICES = ["Clean", "Warm", "Glow", "Silk", "Grit", "Edge"];

/** Continuous parameters and their ranges. @type {Map<string, Range>} */
export const SLIDERS = new Map();
/** Boolean parameters. @type {string[]} */
export const TOGGLES = [];
/** Choice parameters and their lists. @type {Map<string, string[]>} */
export const COMBOS = new Map();

const FREQ = { start: 20, end: 20000 };
for (let n = 1; n <= NB; ++n) {
    const b = `b${n}_`;
    TOGGLES.push(b + "on", b + "dynOn");
    COMBOS.set(b + "type", TYPE_CHOICES).set(b + "slope", SLOPE_CHOICES).set(b + "color", TEXTURE_CHOICES)
        .set(b + "chan", CHANNEL_CHOICES);
    SLIDERS.set(b + "freq", FREQ).set(b + "gain", { start: -18, end: 18 }).set(b + "q", { start: 0.1, end: 80 })
        .set(b + "dynThr", { start: -60, end: 0 }).set(b + "dynAtk", { start: 0.1, end: 250 })
        .set(b + "dynRel", { start: 5, end: 2500 }).set(b + "dynRange", { start: -24, end: 24 });
    const k = `kb${n}_`;
    TOGGLES.push(k + "on");
    COMBOS.set(k + "type", TYPE_CHOICES).set(k + "slope", SLOPE_CHOICES).set(k + "color", TEXTURE_CHOICES)
        .set(k + "chan", CHANNEL_CHOICES);
    SLIDERS.set(k + "freq", FREQ).set(k + "gain", { start: 0, end: 12 }).set(k + "q", { start: 0.1, end: 10 });
}
TOGGLES.push("autoGain", "deEmph", "pultec", "pultecUnity", "bypass");
COMBOS.set("airTone", ["Sheen 12k", "Air 20k", "Silk 32k"])
    .set("phaseMode", ["Zero Latency", "Natural Phase", "Linear Phase", "Sorrel (Cut/Boost LP)"])
    .set("satMode", ["Soft", "Mid", "Deep"]).set("satQuality", ["Normal", "Good", "Best"])
    .set("engine", ["EQ", "Saturation"]).set("plLowFreq", ["20", "30", "60", "100"])
    .set("plHighFreq", ["3k", "4k", "5k", "8k", "10k", "12k", "16k"]).set("plAttenSel", ["5k", "10k", "20k"]);
const KNOB = { start: 0, end: 10 };
SLIDERS.set("airLevel", { start: 0, end: 100 }).set("tilt", { start: -6, end: 6 }).set("satMix", { start: 0, end: 100 })
    .set("amount", { start: 0, end: 200 }).set("output", { start: -24, end: 24 }).set("plLowBoost", KNOB)
    .set("plLowAtten", KNOB).set("plHighBoost", KNOB).set("plHighQ", KNOB).set("plHighAtten", KNOB);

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

