// The node toolbar's gestures: which band it belongs to, the solo audition held on its solo button
// (through the "soloBand" native function), the dynamic-range pill and the delete button.

import { NB, clamp, isGainType } from "./constants.js";
import { onEndGestures, renderControls, syncDynOn } from "./controls.js";
import { clampFreq, fineOf, nearestBand, pillWheelQFactor, qDragFactor, rangeDragStep, soloTune } from "./gestureMath.js";
import { B, D, band, beginGesture, callNative, endGesture, gestureWrite, setSliderScaled, setValue } from "./params.js";
import { hover, nodeDragging, nodePoints } from "./pointer.js";
import { editingKas, page, pointer, selectOnly } from "./state.js";

/** The toolbar follows the nearest EQ node within this distance of the pointer (px). */
const TOOLBAR_REACH = 36;
/** The toolbar keeps its band while the pointer is over it or this close to it (px). */
const TOOLBAR_KEEP = 8;

/** The solo gesture. @type {{ pointerId: number, band: number, x: number, y: number, f: number, q: number } | null} */
let soloDrag = null;
/** The dynamic-range gesture with its working values. @type {{ pointerId: number, band: number, x: number, y: number, range: number, f: number, q: number } | null} */
let dynRangeDrag = null;
/** The pointer's last position in the window. */
const client = { x: -1, y: -1 };

const $ = (/** @type {string} */ id) => /** @type {HTMLElement} */ (document.getElementById(id));

/** True when the pointer is over the toolbar or within 8 px of it. */
function nearToolbar() {
    const bar = $("node-toolbar");
    if (bar.hidden) return false;
    const r = bar.getBoundingClientRect();
    return client.x >= r.left - TOOLBAR_KEEP && client.x <= r.right + TOOLBAR_KEEP && client.y >= r.top - TOOLBAR_KEEP
        && client.y <= r.bottom + TOOLBAR_KEEP;
}

/** The toolbar's band: a running range or solo gesture's, none during a node drag, else the nearby node's. */
function toolbarBand() {
    if (dynRangeDrag) return dynRangeDrag.band;
    if (soloDrag) return soloDrag.band;
    if (nodeDragging() || editingKas()) return -1;
    if (pointer.toolbarBand >= 0 && nearToolbar()) return pointer.toolbarBand;
    if (!hover) return -1;
    return nearestBand(nodePoints(0, NB), hover.x, hover.y, TOOLBAR_REACH);
}

function updateToolbar() {
    const i = toolbarBand();
    if (i !== pointer.toolbarBand) {
        pointer.toolbarBand = i;
        renderControls();
    }
}

// ---------------------------------------------------------------------------------------------------
// Solo

/** Ends a held solo: gestures closed, pointer released, "soloBand" told -1, the button unlit. */
export function endSolo() {
    if (!soloDrag) return;
    const { band: i, pointerId } = soloDrag;
    soloDrag = null;
    endGesture(B(i).freq);
    endGesture(B(i).q);
    const btn = $("tb-solo");
    if (btn.hasPointerCapture(pointerId)) btn.releasePointerCapture(pointerId);
    callNative("soloBand", -1);
    btn.classList.remove("lit");
    updateToolbar();
}

function startSolo(/** @type {PointerEvent} */ e) {
    if (e.button !== 0) return;
    endSolo();
    const i = pointer.toolbarBand >= 0 ? pointer.toolbarBand : (page.sel >= 0 ? page.sel % NB : 0);
    const btn = $("tb-solo");
    btn.setPointerCapture(e.pointerId);
    selectOnly(i);
    const b = band(i);
    soloDrag = { pointerId: e.pointerId, band: i, x: e.clientX, y: e.clientY, f: b.f, q: b.q };
    beginGesture(B(i).freq);
    beginGesture(B(i).q);
    callNative("soloBand", i);
    btn.classList.add("lit");
    renderControls();
}

function moveSolo(/** @type {PointerEvent} */ e) {
    if (!soloDrag || e.pointerId !== soloDrag.pointerId) return;
    const { f, q } = soloTune(soloDrag, e.clientX, e.clientY, e.shiftKey);
    const now = band(soloDrag.band);
    if (f !== now.f) setSliderScaled(B(soloDrag.band).freq, f);
    if (q !== now.q) setSliderScaled(B(soloDrag.band).q, q);
}

// ---------------------------------------------------------------------------------------------------
// Dynamic range

/** Ends a range gesture: its gestures close and the dynamics switch follows the range. */
export function endRange() {
    if (!dynRangeDrag) return;
    const { band: i, pointerId } = dynRangeDrag;
    dynRangeDrag = null;
    endGesture(D(i).dynRange);
    endGesture(B(i).q);
    endGesture(B(i).freq);
    const pill = $("tb-dyn");
    if (pill.hasPointerCapture(pointerId)) pill.releasePointerCapture(pointerId);
    syncDynOn();
    updateToolbar();
}

function startRange(/** @type {PointerEvent} */ e) {
    if (e.button !== 0) return;
    const i = pointer.toolbarBand;
    if (i < 0 || !isGainType(band(i).type)) return;
    endRange();
    selectOnly(i);
    beginGesture(D(i).dynRange);
    beginGesture(B(i).q);
    beginGesture(B(i).freq);
    $("tb-dyn").setPointerCapture(e.pointerId);
    const b = band(i);
    const range = Number(D(i).dynRange.getScaledValue());
    dynRangeDrag = { pointerId: e.pointerId, band: i, x: e.clientX, y: e.clientY, range: Number.isFinite(range) ? range : 0, f: b.f, q: b.q };
    renderControls();
}

function moveRange(/** @type {PointerEvent} */ e) {
    const d = dynRangeDrag;
    if (!d || e.pointerId !== d.pointerId) return;
    const dx = e.clientX - d.x;
    const dy = e.clientY - d.y;
    d.x = e.clientX;
    d.y = e.clientY;
    if (e.ctrlKey || e.metaKey) {
        d.q = clamp(d.q * qDragFactor(dy, fineOf(e.shiftKey), band(d.band).type, band(d.band).g), 0.1, 80);
        setSliderScaled(B(d.band).q, d.q);
    } else {
        const next = rangeDragStep(d, dx, dy, e.shiftKey);
        if (next.range !== d.range) setSliderScaled(D(d.band).dynRange, next.range);
        if (next.f !== d.f) setSliderScaled(B(d.band).freq, clampFreq(next.f));
        d.range = next.range;
        d.f = next.f;
    }
    syncDynOn();
}

/** Ends the toolbar's running gestures (focus loss, hiding, the SAT tab). */
function endAll() {
    endSolo();
    endRange();
}

/** Wires the toolbar. */
export function startToolbar() {
    const bar = $("node-toolbar");
    // A press on the toolbar never reaches the display underneath.
    for (const type of ["pointerdown", "mousedown", "dblclick"]) bar.addEventListener(type, (e) => e.stopPropagation());
    $("tb-solo").addEventListener("pointerdown", startSolo);
    const pill = $("tb-dyn");
    pill.addEventListener("pointerdown", startRange);
    pill.addEventListener("dblclick", () => {
        const i = pointer.toolbarBand;
        if (i < 0 || !isGainType(band(i).type)) return;
        gestureWrite(D(i).dynRange, 0);
        syncDynOn();
        renderControls();
    });
    pill.addEventListener("wheel", (e) => {
        e.preventDefault();
        const i = pointer.toolbarBand;
        if (i < 0 || e.deltaY === 0 || !isGainType(band(i).type)) return;
        gestureWrite(B(i).q, clamp(band(i).q * pillWheelQFactor(e.deltaY < 0, e.shiftKey), 0.1, 80));
    }, { passive: false });
    $("tb-delete").addEventListener("click", () => {
        const i = pointer.toolbarBand;
        endAll();
        if (i >= 0) setValue(B(i).on, false);
        pointer.toolbarBand = -1;
        renderControls();
    });

    document.addEventListener("pointermove", (e) => {
        client.x = e.clientX;
        client.y = e.clientY;
        moveSolo(e);
        moveRange(e);
        updateToolbar();
    });
    for (const type of ["pointerup", "pointercancel"]) document.addEventListener(type, endAll);
    // The pointer leaving the window mid-hold also ends the audition.
    document.documentElement.addEventListener("pointerleave", endAll);
    window.addEventListener("blur", endAll);
    window.addEventListener("pagehide", endAll);
    document.addEventListener("visibilitychange", () => {
        if (document.hidden) endAll();
    });
    $("scope").addEventListener("pointerleave", updateToolbar);
    onEndGestures(endAll);
}
