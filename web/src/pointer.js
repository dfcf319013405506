// What the pointer, wheel and keys do on the display: picking up, creating, moving and deleting band
// nodes, the rubber band and the add marker. The node toolbar's gestures are in toolbar.js, the maths
// in gestureMath.js. Every write goes through the ordinary writers, so each records its undo point and
// the host sees parameter changes inside gestures.

import { NB, isGainType } from "./constants.js";
import { renderControls } from "./controls.js";
import { editCurveMag, nodeCurveDb } from "./curves.js";
import { display } from "./display.js";
import { Fof, X, Y } from "./displayMath.js";
import {
    CREATE_ARM_PX, CURVE_CATCH_PX, KAS_LIMIT, clampFreq, clampGain, clampQ, cycleSlope, cycleType, fineOf, freqRatio,
    gainDelta, nearestBand, newBandType, nodesInRect, qDragFactor, rubberBandCounts, wheelQFactor,
} from "./gestureMath.js";
import { B, D, band, beginGesture, endGesture, gestureWrite, markUndo, setChoiceIndex, setSliderScaled, setValue } from "./params.js";
import { editingKas, page, pointer, selectOnly } from "./state.js";

/** @typedef {{ index: number, x: number, y: number }} NodePoint */
/** @typedef {{ i: number, f: number, g: number, q: number, gain: boolean }} Member */

/**
 * The running node drag: its members with their working values (the primary first), whether its Q
 * gesture has begun and the last pointer position.
 * @type {{ members: Member[], qDragging: boolean, lastX: number, lastY: number } | null}
 */
let drag = null;
/** Pointer position of a pending create-on-drag. @type {{ x: number, y: number } | null} */
let createArm = null;
/** True while a press on the empty display may still be a plain click. */
let pressed = false;
/** The pointer's last position inside the display, or null outside it. @type {{ x: number, y: number } | null} */
export let hover = null;

/** Opens a band's context menu at a point in the window; installed by the menus. */
let openContextMenu = (/** @type {number} */ _band, /** @type {number} */ _x, /** @type {number} */ _y) => {};
export function setContextMenuOpener(/** @type {(band: number, x: number, y: number) => void} */ fn) {
    openContextMenu = fn;
}

/** @type {HTMLCanvasElement} */ let canvas;

/** Where the last primary press went down, from its pointer event (whose coordinates are exact). */
let downAt = { x: 0, y: 0 };

/** Pointer position in display pixels. */
function local(/** @type {MouseEvent} */ e) {
    const r = canvas.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
}

/** First and one-past-last band index of the edited layer. */
function layer() {
    return editingKas() ? [NB, 2 * NB] : [0, NB];
}

/** Where the nodes of a layer's bands that are on are drawn (their smoothed positions). */
export function nodePoints(/** @type {number} */ from = layer()[0], /** @type {number} */ to = layer()[1]) {
    const bands = display.displayBands;
    /** @type {NodePoint[]} */
    const points = [];
    if (bands.length === 0) return points;
    for (let i = from; i < to; ++i) {
        const b = bands[i];
        if (!b.on) continue;
        const y = Y(nodeCurveDb(display.curves, i, bands, b.f, b.g, b.q), display.H, display.dispRV);
        points.push({ index: i, x: X(b.f, display.W), y });
    }
    return points;
}

/** True within 12 px of the edited curve at the pointer's frequency. */
function nearCurve(/** @type {number} */ x, /** @type {number} */ y) {
    if (display.displayBands.length === 0) return false;
    const cy = Y(editCurveMag(display.curves, Fof(x, display.W), display.displayBands), display.H, display.dispRV);
    return Math.abs(cy - y) <= CURVE_CATCH_PX;
}

/** Creation is blocked while the SAT tab is open and the stage already holds its five bands. */
export function creationBlocked() {
    if (!editingKas()) return false;
    let on = 0;
    for (let i = NB; i < 2 * NB; ++i) if (band(i).on) ++on;
    return on >= KAS_LIMIT;
}

/** The first band of the edited layer that is off, or -1. */
function freeBand() {
    const [from, to] = layer();
    for (let i = from; i < to; ++i) if (!band(i).on) return i;
    return -1;
}

/**
 * Writes a new band's settings: the type, the frequency at x, gain 0, Q 1, slope and channel 0 and,
 * for an EQ band, the processor's dynamics defaults; then switches it on and selects it alone. The first
 * write records the one undo point of the creation.
 */
function createBand(/** @type {number} */ i, /** @type {number} */ x, /** @type {number} */ type) {
    markUndo();
    const s = B(i);
    setChoiceIndex(s.type, type);
    gestureWrite(s.freq, clampFreq(Fof(x, display.W)));
    gestureWrite(s.gain, 0);
    gestureWrite(s.q, 1);
    setChoiceIndex(s.slope, 0);
    setChoiceIndex(s.chan, 0);
    if (i < NB) {
        const d = D(i);
        setValue(d.dynOn, false);
        gestureWrite(d.dynRange, 0);
        gestureWrite(d.dynThr, -60);
        gestureWrite(d.dynAtk, 12.4);
        gestureWrite(d.dynRel, 128.7);
    }
    setValue(s.on, true);
    selectOnly(i);
}

// ---------------------------------------------------------------------------------------------------
// Node drag

/** Starts dragging band i, with the rest of its selected set when it belongs to one. */
function startDrag(/** @type {number} */ i, /** @type {number} */ x, /** @type {number} */ y) {
    const group = page.selSet.has(i) && page.selSet.size > 1;
    const indices = group ? [i, ...[...page.selSet].filter((j) => j !== i && band(j).on)] : [i];
    if (!group) selectOnly(i);
    page.sel = i;
    const members = indices.map((j) => {
        const b = band(j);
        return { i: j, f: b.f, g: b.g, q: b.q, gain: isGainType(b.type) || b.kas };
    });
    for (const m of members) {
        beginGesture(B(m.i).freq);
        if (m.gain) beginGesture(B(m.i).gain);
    }
    drag = { members, qDragging: false, lastX: x, lastY: y };
    showWorking();
    renderControls();
}

/** The display draws the primary member at its working values. */
function showWorking() {
    if (!drag) return;
    const m = drag.members[0];
    pointer.dragB = m.i;
    pointer.dragF = m.f;
    pointer.dragG = m.g;
    pointer.dragQ = m.q;
}

/** One pointer move of a node drag. */
function moveDrag(/** @type {PointerEvent} */ e, /** @type {number} */ x, /** @type {number} */ y) {
    if (!drag) return;
    const dx = x - drag.lastX;
    const dy = y - drag.lastY;
    drag.lastX = x;
    drag.lastY = y;
    const fine = fineOf(e.shiftKey);
    const primary = drag.members[0];
    if (e.ctrlKey || e.metaKey) {
        if (!drag.qDragging) {
            drag.qDragging = true;
            for (const m of drag.members) beginGesture(B(m.i).q);
        }
        const factor = qDragFactor(dy, fine, band(primary.i).type, primary.g);
        for (const m of drag.members) {
            m.q = clampQ(m.q * factor, m.i >= NB);
            setSliderScaled(B(m.i).q, m.q);
        }
    } else {
        const ratio = freqRatio(dx, fine, display.W);
        const dg = primary.gain ? gainDelta(dy, fine, display.dispR, display.H) : 0;
        for (const m of drag.members) {
            m.f = clampFreq(m.f * ratio);
            setSliderScaled(B(m.i).freq, m.f);
            if (m.gain && dg !== 0) {
                m.g = clampGain(m.g + dg, m.i >= NB);
                setSliderScaled(B(m.i).gain, m.g);
            }
        }
    }
    showWorking();
}

/** Closes every gesture the drag opened. */
function endDrag() {
    if (!drag) return;
    for (const m of drag.members) {
        endGesture(B(m.i).freq);
        if (m.gain) endGesture(B(m.i).gain);
        if (drag.qDragging) endGesture(B(m.i).q);
    }
    drag = null;
    pointer.dragB = -1;
}

/** True while a node is dragged (the toolbar then hides). */
export function nodeDragging() {
    return drag !== null;
}

// ---------------------------------------------------------------------------------------------------
// Events

/** The press on the display, primary button; the event's detail is its click count. */
function press(/** @type {MouseEvent} */ e) {
    const { x, y } = downAt;
    const modifier = e.ctrlKey || e.metaKey;
    if (e.detail >= 2 && !(e.altKey && (e.shiftKey || modifier))) return;
    const hit = nearestBand(nodePoints(), x, y);
    if (hit >= 0) {
        const b = band(hit);
        if (e.altKey && modifier) setChoiceIndex(B(hit).type, cycleType(b.type, b.kas));
        else if (e.altKey && e.shiftKey) {
            const slope = b.kas ? null : cycleSlope(b.type, b.slope);
            if (slope !== null) setChoiceIndex(B(hit).slope, slope);
        } else if (e.altKey) setValue(B(hit).on, false);
        else {
            startDrag(hit, x, y);
            return;
        }
        selectOnly(hit);
        renderControls();
        return;
    }
    if (e.altKey) return;
    pressed = true;
    if (nearCurve(x, y) && !creationBlocked()) createArm = { x, y };
    else pointer.rb = { x0: x, y0: y, x1: x, y1: y };
    pointer.hoverX = null;
}

function move(/** @type {PointerEvent} */ e) {
    const { x, y } = local(e);
    if (drag) return moveDrag(e, x, y);
    if (createArm) {
        if (Math.hypot(x - createArm.x, y - createArm.y) <= CREATE_ARM_PX) return;
        const i = freeBand();
        createArm = null;
        pressed = false;
        if (i < 0) return;
        createBand(i, x, newBandType(x, display.W, i >= NB, false));
        startDrag(i, x, y);
        return;
    }
    if (pointer.rb) {
        pointer.rb.x1 = x;
        pointer.rb.y1 = y;
        return;
    }
    updateHover(x, y);
}

/** Shows the add marker where a click could create, with a pointer cursor. */
function updateHover(/** @type {number} */ x, /** @type {number} */ y) {
    const inside = x >= 0 && y >= 0 && x <= display.W && y <= display.H;
    hover = inside ? { x, y } : null;
    const marker = inside && nearestBand(nodePoints(), x, y) < 0 && !creationBlocked() && nearCurve(x, y);
    pointer.hoverX = marker ? x : null;
    canvas.style.cursor = marker ? "pointer" : "";
}

function release() {
    if (drag) {
        endDrag();
        renderControls();
        return;
    }
    if (!pressed) return;
    pressed = false;
    const rb = pointer.rb;
    pointer.rb = null;
    createArm = null;
    if (rb && rubberBandCounts(rb)) {
        const caught = nodesInRect(nodePoints(), rb);
        if (caught.length) {
            page.sel = caught[0];
            page.selSet = new Set(caught);
        }
    } else if (!editingKas() && page.selSet.size > 0) {
        page.sel = -1;
        page.selSet = new Set();
    }
    renderControls();
}

/** A double-click on the empty display creates a band at the pointer, at gain 0 whatever its height. */
function doubleClick(/** @type {MouseEvent} */ e) {
    if (e.altKey) return;
    const { x, y } = local(e);
    if (nearestBand(nodePoints(), x, y) >= 0 || creationBlocked()) return;
    const i = freeBand();
    if (i < 0) return;
    createBand(i, x, newBandType(x, display.W, i >= NB, true));
    renderControls();
}

/** Wheel on the display: the primary selection's Q, one gesture per event. */
function wheel(/** @type {WheelEvent} */ e) {
    e.preventDefault();
    const i = page.sel;
    if (i < 0 || page.selSet.size === 0 || e.deltaY === 0) return;
    const notches = -e.deltaY / 100;
    gestureWrite(B(i).q, clampQ(band(i).q * wheelQFactor(notches), i >= NB));
    renderControls();
}

/** Delete or Backspace switch off every selected band, unless a text field is typed into. */
function key(/** @type {KeyboardEvent} */ e) {
    if (e.key !== "Delete" && e.key !== "Backspace") return;
    const t = /** @type {HTMLElement | null} */ (e.target);
    if (t && (t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.isContentEditable)) return;
    if (page.selSet.size === 0) return;
    e.preventDefault();
    for (const i of page.selSet) setValue(B(i).on, false);
    renderControls();
}

/** Wires the display's pointer, wheel and key handling. */
export function startPointer() {
    canvas = /** @type {HTMLCanvasElement} */ (document.getElementById("display"));
    const scope = /** @type {HTMLElement} */ (document.getElementById("scope"));
    canvas.addEventListener("pointerdown", (e) => {
        if (e.button !== 0) return;
        downAt = local(e);
        canvas.setPointerCapture(e.pointerId);
    });
    // The press itself is handled on mousedown, whose detail counts the clicks of a multi-click.
    canvas.addEventListener("mousedown", (e) => {
        if (e.button === 0) press(e);
    });
    canvas.addEventListener("pointermove", move);
    canvas.addEventListener("pointerup", release);
    canvas.addEventListener("pointercancel", release);
    canvas.addEventListener("lostpointercapture", release);
    canvas.addEventListener("dblclick", doubleClick);
    canvas.addEventListener("wheel", wheel, { passive: false });
    canvas.addEventListener("contextmenu", (e) => {
        e.preventDefault();
        const { x, y } = local(e);
        const hit = nearestBand(nodePoints(), x, y);
        if (hit < 0) return;
        selectOnly(hit);
        renderControls();
        openContextMenu(hit, e.clientX, e.clientY);
    });
    scope.addEventListener("pointerleave", () => {
        if (drag || pointer.rb || createArm) return;
        hover = null;
        pointer.hoverX = null;
    });
    document.addEventListener("keydown", key);
    window.addEventListener("blur", () => {
        endDrag();
        pressed = false;
        createArm = null;
        pointer.rb = null;
    });
}
