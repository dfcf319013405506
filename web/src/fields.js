// Direct editing of the BAND and SAT panes' value fields: a vertical drag moves the value inside one
// gesture, a double-click opens a text box whose text is read by valueText.js.

import { NB, T } from "./constants.js";
import { renderControls } from "./controls.js";
import { B, band, beginGesture, endGesture, gestureWrite, setChoiceIndex, setSliderScaled } from "./params.js";
import { page } from "./state.js";
import { TYPE_AFTER_DRAG_MS, dragDistance, dragFieldValue, dragSlope, editText, parseTyped } from "./valueText.js";

/** @typedef {import("./valueText.js").FieldName} FieldName */
/** @typedef {"band" | "kas"} Pane */

/**
 * The running field drag: its pane, field, band, press position and value, and whether it has moved
 * past the dead zone.
 * @type {{ pane: Pane, field: FieldName, i: number, pointerId: number, y: number, start: number, host: HTMLElement, moved: boolean } | null}
 */
let valueDrag = null;
/** Where and when the last real drag ended. @type {{ pane: Pane, field: FieldName, t: number } | null} */
let lastValueDrag = null;
/** The field being typed into. @type {{ pane: Pane, field: FieldName, input: HTMLInputElement } | null} */
let editing = null;

/** Band index a pane shows: the selected slot's EQ or kas band. */
function paneBand(/** @type {Pane} */ pane) {
    const slot = page.sel >= 0 ? page.sel % NB : 0;
    return pane === "kas" ? NB + slot : slot;
}

/** The state a field writes: frequency, gain (also BOOST and AMOUNT) or Q (also the passive ATTEN). */
function fieldState(/** @type {number} */ i, /** @type {FieldName} */ field) {
    const s = B(i);
    if (field === "FREQ") return s.freq;
    if (field === "GAIN" || field === "BOOST" || field === "AMOUNT") return s.gain;
    return s.q;
}

/** A field's value as it is now. */
function fieldValue(/** @type {number} */ i, /** @type {FieldName} */ field) {
    const b = band(i);
    if (field === "FREQ") return b.f;
    if (field === "GAIN" || field === "BOOST" || field === "AMOUNT") return b.g;
    if (field === "ATTEN" && b.type === T.PASSIVE_LO) return Math.min(Math.max(b.q, 0), 10);
    return b.q;
}

function fieldOf(/** @type {EventTarget | null} */ t) {
    const el = /** @type {HTMLElement | null} */ (t instanceof Element ? t.closest(".field") : null);
    return el ? { el, field: /** @type {FieldName} */ (el.dataset.field) } : null;
}

// ---------------------------------------------------------------------------------------------------
// Drag

function pressField(/** @type {Pane} */ pane, /** @type {HTMLElement} */ host, /** @type {PointerEvent} */ e) {
    if (e.button !== 0 || editing) return;
    const hit = fieldOf(e.target);
    if (!hit) return;
    const i = paneBand(pane);
    const start = hit.field === "SLOPE" ? band(i).slope : fieldValue(i, hit.field);
    valueDrag = { pane, field: hit.field, i, pointerId: e.pointerId, y: e.clientY, start, host, moved: false };
    host.setPointerCapture(e.pointerId);
}

function moveField(/** @type {PointerEvent} */ e) {
    const v = valueDrag;
    if (!v || e.pointerId !== v.pointerId) return;
    const d = dragDistance(v.y - e.clientY);
    if (d === null) return;
    const fine = e.shiftKey ? 4 : 1;
    if (!v.moved) {
        v.moved = true;
        document.body.classList.add("value-drag");
        if (v.field !== "SLOPE") beginGesture(fieldState(v.i, v.field));
    }
    if (v.field === "SLOPE") {
        const slope = dragSlope(v.start, d, fine);
        if (slope !== band(v.i).slope) setChoiceIndex(B(v.i).slope, slope);
    } else {
        const kas = v.i >= NB;
        const field = v.field === "ATTEN" && band(v.i).type !== T.PASSIVE_LO ? "Q" : v.field;
        setSliderScaled(fieldState(v.i, v.field), dragFieldValue(field, v.start, d, fine, kas));
    }
    renderControls();
}

/** Ends a field drag (release, cancel, focus loss). */
function endField() {
    const v = valueDrag;
    if (!v) return;
    valueDrag = null;
    if (v.host.hasPointerCapture(v.pointerId)) v.host.releasePointerCapture(v.pointerId);
    if (!v.moved) return;
    document.body.classList.remove("value-drag");
    if (v.field !== "SLOPE") endGesture(fieldState(v.i, v.field));
    lastValueDrag = { pane: v.pane, field: v.field, t: performance.now() };
}

// ---------------------------------------------------------------------------------------------------
// Typing

/** Opens the text box on a field, unless it is SLOPE or its own drag ended under 350 ms ago. */
function openTyping(/** @type {Pane} */ pane, /** @type {MouseEvent} */ e) {
    // The press captured the pointer for the pane, so the field is found where the pointer is.
    const hit = fieldOf(document.elementFromPoint(e.clientX, e.clientY));
    if (!hit || hit.field === "SLOPE" || editing) return;
    if (lastValueDrag && lastValueDrag.pane === pane && lastValueDrag.field === hit.field
        && performance.now() - lastValueDrag.t < TYPE_AFTER_DRAG_MS) return;
    const i = paneBand(pane);
    const shown = /** @type {HTMLElement} */ (hit.el.querySelector(".fvalue"));
    const shownKHz = hit.field === "FREQ" && band(i).f >= 1000;
    const input = document.createElement("input");
    input.className = "fvalue finput";
    input.value = editText(hit.field, fieldValue(i, hit.field));
    input.setAttribute("aria-label", hit.field);
    shown.replaceWith(input);
    editing = { pane, field: hit.field, input };
    input.focus();
    input.select();
    const finish = (/** @type {boolean} */ commit) => {
        if (!editing || editing.input !== input) return;
        editing = null;
        input.replaceWith(shown);
        if (!commit) return;
        const v = parseTyped(input.value, hit.field, { kas: i >= NB, shownKHz });
        if (v !== null) gestureWrite(fieldState(i, hit.field), v);
        renderControls();
    };
    input.addEventListener("keydown", (k) => {
        if (k.key === "Enter") finish(true);
        else if (k.key === "Escape") {
            k.stopPropagation();
            finish(false);
        }
    });
    input.addEventListener("blur", () => finish(true));
}

/** Wires both panes' fields. */
export function startFields() {
    for (const [pane, id] of /** @type {[Pane, string][]} */ ([["band", "band-fields"], ["kas", "kas-fields"]])) {
        const host = /** @type {HTMLElement} */ (document.getElementById(id));
        host.addEventListener("pointerdown", (e) => pressField(pane, host, e));
        host.addEventListener("pointermove", moveField);
        host.addEventListener("pointerup", endField);
        host.addEventListener("pointercancel", endField);
        host.addEventListener("lostpointercapture", endField);
        host.addEventListener("dblclick", (e) => openTyping(pane, e));
    }
    window.addEventListener("blur", endField);
}
