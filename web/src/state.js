// Page-local state shared by the controls, the display and (later) the pointer handling: selection,
// open tab, analyzer switch, dynamics envelopes, phase and stage memories. Lost when the page unloads.

import { NB } from "./constants.js";

/** @typedef {"band" | "pultec" | "stage"} Tab */

export const page = {
    /** Primary selected band index (0..47), or -1 for none. */
    sel: 0,
    /** The selected set of band indices. @type {Set<number>} */
    selSet: new Set([0]),
    /** @type {Tab} */
    currentTab: "band",
    /** Spectra shown. */
    analyzerOn: true,
    /** EQ bands whose dynamic range exceeds 0.05 dB, and how many. @type {boolean[]} */
    dynRangeEnvelopeActive: new Array(NB).fill(false),
    dynRangeEnvelopeCount: 0,
    /** The last of the three ordinary phase modes. */
    lastPhase: 0,
    /** Stage power as shown, and the DRY-WET value restored when it is powered on. */
    stageEnabled: false,
    stageWetMemory: 50,
    /** Current A/B comparison slot. @type {"A" | "B"} */
    abSlot: "A",
};

/**
 * What the pointer handling shows on the display: the dragged band with its working values, the add
 * marker, the rubber band and the node toolbar's band.
 */
export const pointer = {
    /** Index of the band being dragged, or -1. */
    dragB: -1,
    dragF: 1000,
    dragG: 0,
    dragQ: 1,
    /** Add marker x in CSS pixels, or null. @type {number | null} */
    hoverX: null,
    /** Rubber band rectangle in CSS pixels, or null. @type {{ x0: number, y0: number, x1: number, y1: number } | null} */
    rb: null,
    /** Band the node toolbar belongs to, or -1. */
    toolbarBand: -1,
};

/** The edited layer is the kas layer while the SAT tab is open. */
export function editingKas() {
    return page.currentTab === "stage";
}

/** Makes index i the only selection. */
export function selectOnly(/** @type {number} */ i) {
    page.sel = i;
    page.selSet = new Set([i]);
}
