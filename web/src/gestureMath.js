// The arithmetic of the display's pointer gestures: hit tests on the drawn nodes, the drag, wheel, solo
// and dynamic-range maps from pixels to frequency, gain and Q, the type and slope cycles and the type a
// new band takes. Free of the DOM so it can be tested in Node.

import { FMAX, FMIN, T, clamp } from "./constants.js";

/** A node is picked up within this distance of the pointer (px). */
export const HIT_RADIUS = 20;
/** The add marker and create-on-drag work within this distance of the edited curve (px). */
export const CURVE_CATCH_PX = 12;
/** A pending create-on-drag creates once the pointer has moved this far (px), so clicks create nothing. */
export const CREATE_ARM_PX = 8;
/** A rubber band selects once it is wider or taller than this (px). */
export const RUBBER_BAND_MIN_PX = 6;
/** Share of the width at each edge where a new band is a shelf or a cut. */
export const EDGE_FRACTION = 0.12;
/** The saturation stage holds at most this many bands at a time. */
export const KAS_LIMIT = 5;
/** Movement factor of node drags while Shift is held. */
export const FINE = 0.25;
/** Q changes by exp(0.012) per pixel of a Cmd/Ctrl drag. */
const Q_PER_PX = 0.012;
/** Gain bounds of EQ and kas bands while dragging (dB). */
export const EQ_GAIN = Object.freeze([-18, 18]);
export const KAS_GAIN = Object.freeze([0, 12]);
/** Q bounds of EQ and kas bands. */
export const EQ_QMAX = 80;
export const KAS_QMAX = 10;
export const QMIN = 0.1;

/** Movement factor for a drag: 0.25 with Shift, else 1. */
export function fineOf(/** @type {boolean} */ shift) {
    return shift ? FINE : 1;
}

/**
 * The candidate nearest to (x, y) closer than `radius`, or -1. Candidates are the displayed nodes of
 * the bands of the edited layer that are on.
 * @param {{ index: number, x: number, y: number }[]} nodes
 * @param {number} x
 * @param {number} y
 * @param {number} [radius]
 */
export function nearestBand(nodes, x, y, radius = HIT_RADIUS) {
    let best = -1;
    let bestD = radius;
    for (const n of nodes) {
        const d = Math.hypot(n.x - x, n.y - y);
        if (d < bestD) {
            bestD = d;
            best = n.index;
        }
    }
    return best;
}

/** The indices of the nodes inside a rectangle given by two corners, in the order given. */
export function nodesInRect(/** @type {{ index: number, x: number, y: number }[]} */ nodes,
    /** @type {{ x0: number, y0: number, x1: number, y1: number }} */ r) {
    const [l, rr] = [Math.min(r.x0, r.x1), Math.max(r.x0, r.x1)];
    const [t, b] = [Math.min(r.y0, r.y1), Math.max(r.y0, r.y1)];
    return nodes.filter((n) => n.x >= l && n.x <= rr && n.y >= t && n.y <= b).map((n) => n.index);
}

/** True when a rubber band is big enough to select. */
export function rubberBandCounts(/** @type {{ x0: number, y0: number, x1: number, y1: number }} */ r) {
    return Math.abs(r.x1 - r.x0) > RUBBER_BAND_MIN_PX || Math.abs(r.y1 - r.y0) > RUBBER_BAND_MIN_PX;
}

/** Frequency held in the display's span. */
export function clampFreq(/** @type {number} */ f) {
    return clamp(f, FMIN, FMAX);
}

/** Q held in the layer's bounds. */
export function clampQ(/** @type {number} */ q, /** @type {boolean} */ kas) {
    return clamp(q, QMIN, kas ? KAS_QMAX : EQ_QMAX);
}

/** Gain held in the layer's bounds. */
export function clampGain(/** @type {number} */ g, /** @type {boolean} */ kas) {
    const [lo, hi] = kas ? KAS_GAIN : EQ_GAIN;
    return clamp(g, lo, hi);
}

/** Frequency ratio of a horizontal drag: three decades over the display's width W. */
export function freqRatio(/** @type {number} */ dx, /** @type {number} */ fine, /** @type {number} */ W) {
    return Math.pow(1000, (dx * fine) / W);
}

/**
 * Gain change of a vertical drag: the display's range over half its height less its 20 px margin;
 * dragging down (dy > 0) lowers the gain.
 */
export function gainDelta(/** @type {number} */ dy, /** @type {number} */ fine, /** @type {number} */ dispR,
    /** @type {number} */ H) {
    return (-dy * fine * dispR) / (H / 2 - 20);
}

/**
 * Q factor of a Cmd/Ctrl drag by dy pixels: dragging down raises the Q of a boosting bell and lowers
 * the Q of every other band.
 */
export function qDragFactor(/** @type {number} */ dy, /** @type {number} */ fine, /** @type {number} */ type,
    /** @type {number} */ gain) {
    const direction = type === T.BELL && gain >= 0 ? 1 : -1;
    return Math.exp(dy * Q_PER_PX * fine * direction);
}

/** Q factor of wheel notches on the display (positive up): x1.08 per notch up, x0.93 down. */
export function wheelQFactor(/** @type {number} */ notches) {
    return notches >= 0 ? Math.pow(1.08, notches) : Math.pow(0.93, -notches);
}

/** Q factor of one wheel notch on the dynamic-range pill; Shift makes it finer. */
export function pillWheelQFactor(/** @type {boolean} */ up, /** @type {boolean} */ shift) {
    if (shift) return up ? 1.02 : 0.985;
    return up ? 1.08 : 0.93;
}

/**
 * Frequency and Q while the solo button is held and moved from its start: three decades over 800 px
 * and Q over a factor of 800 per 600 px (up raises it); Shift divides the movement by 4.
 * @param {{ x: number, y: number, f: number, q: number }} start
 * @param {number} x
 * @param {number} y
 * @param {boolean} shift
 */
export function soloTune(start, x, y, shift) {
    const fine = shift ? 4 : 1;
    return {
        f: clampFreq(start.f * Math.pow(1000, (x - start.x) / (800 * fine))),
        q: clamp(start.q * Math.pow(800, (start.y - y) / (600 * fine)), QMIN, EQ_QMAX),
    };
}

/**
 * One move of the dynamic-range pill by (dx, dy): 48 dB of range over 300 px (up raises it) and three
 * decades of frequency over 800 px, both four times finer under Shift.
 */
export function rangeDragStep(/** @type {{ range: number, f: number }} */ v, /** @type {number} */ dx,
    /** @type {number} */ dy, /** @type {boolean} */ shift) {
    const s = shift ? 4 : 1;
    return {
        range: clamp(v.range - (dy * 48) / (300 * s), -24, 24),
        f: clampFreq(v.f * Math.pow(1000, dx / (800 * s))),
    };
}

/** Type cycles of Alt with Cmd/Ctrl on a node. */
const EQ_TYPE_CYCLE = Object.freeze([T.BELL, T.LOW_SHELF, T.LOW_CUT, T.HIGH_SHELF, T.HIGH_CUT]);
const KAS_TYPE_CYCLE = Object.freeze([T.BELL, T.LOW_SHELF, T.HIGH_SHELF]);
/** Slope cycles of Alt with Shift: 12 to 96 dB for a bell, 6 dB to brickwall for a cut (slope codes). */
export const BELL_SLOPE_CYCLE = Object.freeze([0, 4, 1, 5, 6, 2, 7, 8]);
export const CUT_SLOPE_CYCLE = Object.freeze([3, 0, 4, 1, 5, 6, 2, 7, 8, 9]);

/** The next entry of a cycle; a value outside it goes to its first entry. */
function next(/** @type {readonly number[]} */ cycle, /** @type {number} */ v) {
    const i = cycle.indexOf(v);
    return i < 0 ? cycle[0] : cycle[(i + 1) % cycle.length];
}

/** The type after `type` in the layer's cycle. */
export function cycleType(/** @type {number} */ type, /** @type {boolean} */ kas) {
    return next(kas ? KAS_TYPE_CYCLE : EQ_TYPE_CYCLE, type);
}

/** The slope after `slope` for a band of `type`, or null for a type without a slope cycle. */
export function cycleSlope(/** @type {number} */ type, /** @type {number} */ slope) {
    if (type === T.BELL) return next(BELL_SLOPE_CYCLE, slope);
    if (type === T.LOW_CUT || type === T.HIGH_CUT) return next(CUT_SLOPE_CYCLE, slope);
    return null;
}

/**
 * The type of a band created at x on a display W wide: a bell in the middle; at the edges shelves, or
 * for a double-click in the EQ layer cuts.
 */
export function newBandType(/** @type {number} */ x, /** @type {number} */ W, /** @type {boolean} */ kas,
    /** @type {boolean} */ doubleClick) {
    const cuts = doubleClick && !kas;
    if (x < EDGE_FRACTION * W) return cuts ? T.LOW_CUT : T.LOW_SHELF;
    if (x > (1 - EDGE_FRACTION) * W) return cuts ? T.HIGH_CUT : T.HIGH_SHELF;
    return T.BELL;
}
