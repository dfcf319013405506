// Constants shared by every module of the page: band layout, type and choice labels, display span.

import { GAIN_TYPES, PARAMETERS } from "./parameterCatalogue.js";

/** Bands per layer: 24 EQ bands (indices 0..23) and 24 kas bands of the saturation stage (24..47). */
export const NB = 24;

/** The display's frequency span in Hz. */
export const FMIN = 20;
export const FMAX = 20000;

/** Gain bound of the EQ bands on the page, in dB. */
export const GMAX = 18;

/** Fixed display ranges in +/- dB offered by the range chip and chosen by the automatic range. */
export const DISP_STEPS = Object.freeze([3, 6, 12, 30]);

/** Pixel step at which the passive section is probed for the automatic range. */
export const AUTO_RANGE_SAMPLE_PX = 8;

/** Default frequency of each slot in Hz, shared by the EQ and kas band of the same slot. */
export const defFreq = Object.freeze(Array.from({ length: NB }, (_, i) => {
    const spec = PARAMETERS.find((p) => p.id === `b${i + 1}_freq`);
    if (!spec) throw new Error(`the catalogue has no b${i + 1}_freq`);
    return spec.def;
}));

/** Labels of the band type codes 0..20. */
export const TYPES = Object.freeze([
    "BELL", "LOW SHELF", "HIGH SHELF", "LOW CUT", "HIGH CUT", "NOTCH", "TILT", "SWORD", "FLAT TOP", "ALLPASS",
    "PASSIVE LO", "PASSIVE HI+", "PASSIVE HI-", "PUNCH BELL", "PUNCH LS", "PUNCH HS", "BRIT HP", "BRIT LS",
    "BRIT BELL", "FLAT TILT", "BAND PASS",
]);

/** The type groups the type menus offer; types outside them are shown and kept, never offered. */
export const TYPE_GROUPS = Object.freeze([Object.freeze({ name: "BASIC", types: Object.freeze([0, 1, 2, 3, 4]) })]);

/** Kas band shapes (type indices 0..2). */
export const KSHAPES = Object.freeze(["BELL", "LS", "HS"]);
/** Kas band textures (`kbN_color`), shown as TEXTURE. */
export const KCOLORS = Object.freeze(["CLEAN", "WARM", "GLOW", "SILK", "GRIT", "EDGE"]);
/** Saturation depth (`satMode`), shown as DEPTH. */
export const KMODES = Object.freeze(["SOFT", "MID", "DEEP"]);
/** Oversampling (`satQuality`), shown as OS. */
export const KQUALITIES = Object.freeze(["NORMAL", "GOOD", "BEST"]);
/** Labels of the ordinary phase modes 0..2; mode 3 is the Sorrel cut/boost mode. */
export const PHASE_LABELS = Object.freeze(["MIN", "NAT", "LIN"]);
/** Phase mode index of the cut/boost mode, which also switches the page to its dark theme. */
export const SORREL_MODE = 3;
/** Lane names: stereo, mid, side. */
export const CHNAME = Object.freeze(["STEREO", "MID", "SIDE"]);
/** Lane colours: vermilion, blue, yellow. */
export const CHCOL = Object.freeze(["oklch(0.55 0.2 30)", "oklch(0.5 0.11 250)", "oklch(0.68 0.13 85)"]);
/** Labels of the slope codes 0..9 (the stored order, not ascending). */
export const SLOPE_TEXT = Object.freeze(["12", "24", "48", "6", "18", "30", "36", "72", "96", "BRICKWALL"]);
/** Slope code of "Brickwall". */
export const SLOPE_BRICKWALL = 9;

/** Positions of the passive section's levers and pills. */
export const PL_LOW_LABELS = Object.freeze(["20", "30", "60", "100"]);
export const PL_HIGH_LABELS = Object.freeze(["3", "4", "5", "8", "10", "12", "16"]);
export const PL_ATTEN_LABELS = Object.freeze(["5", "10", "20"]);

/** Type codes the page refers to by name. */
export const T = Object.freeze({
    BELL: 0, LOW_SHELF: 1, HIGH_SHELF: 2, LOW_CUT: 3, HIGH_CUT: 4, NOTCH: 5, TILT: 6, SWORD: 7, FLAT_TOP: 8,
    ALLPASS: 9, PASSIVE_LO: 10, PASSIVE_HI_BOOST: 11, PASSIVE_HI_CUT: 12, PUNCH_BELL: 13, PUNCH_LS: 14, PUNCH_HS: 15,
    BRIT_HP: 16, BRIT_LS: 17, BRIT_BELL: 18, FLAT_TILT: 19, BAND_PASS: 20,
});

const WITH_GAIN = new Set(GAIN_TYPES);

/** True for the types that have a gain (every type but cuts, notch, allpass, Brit HP and band pass). */
export function isGainType(/** @type {number} */ type) {
    return WITH_GAIN.has(type);
}

/** True for the cut types, whose nodes sit on their own curve and whose slope is shown. */
export function isCutType(/** @type {number} */ type) {
    return type === 3 || type === 4;
}

/**
 * Shape family of a type for the saturation bands, grouped as the processor groups them:
 * 0 bell-like, 1 low-shelf-like, 2 high-shelf-like, -1 not drawn.
 * @param {number} type
 */
export function KFAM(type) {
    switch (type) {
        case 0: case 7: case 8: case 11: case 13: case 18: return 0;
        case 1: case 10: case 14: case 17: return 1;
        case 2: case 12: case 15: return 2;
        default: return -1;
    }
}

/** Filter order of each slope code for cuts and shelves (6 dB/oct per order). */
export const CUT_ORDERS = Object.freeze([2, 4, 8, 1, 3, 5, 6, 12, 16, 16]);
/** Half the bell prototype order of each slope code, the exponent of the display's bell skirts. */
export const SLOPE_L = Object.freeze([1, 2, 4, 1, 1.5, 2.5, 3, 6, 8, 8]);

/** Clamps x into [lo, hi]. */
export function clamp(/** @type {number} */ x, /** @type {number} */ lo, /** @type {number} */ hi) {
    return x < lo ? lo : x > hi ? hi : x;
}

/** Slope code clamped into the list. */
export function slopeIndex(/** @type {number} */ s) {
    return clamp(Math.trunc(s) || 0, 0, 9);
}
