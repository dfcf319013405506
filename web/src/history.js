// The page's undo stack and A/B slots on the real parameter states: snapshots of all of them, applied
// through the ordinary writers, and the header's UNDO, A, B and COPY buttons.

import { combo, combos, scaledToNorm, setChoiceIndex, setSliderNormalised, setUndoRecorder, setValue, slider, sliders,
    toggle, toggles } from "./params.js";
import { CompareSlots, UndoStack, snapshotChanges } from "./snapshots.js";
import { page } from "./state.js";

/** @typedef {import("./snapshots.js").Snapshot} Snapshot */

/** A snapshot of every parameter state the page created. @returns {Snapshot} */
export function takeSnapshot() {
    const snap = { sliders: new Map(), toggles: new Map(), combos: new Map() };
    for (const [id, s] of sliders) snap.sliders.set(id, Number(s.getScaledValue()));
    for (const [id, s] of toggles) {
        const v = s.getValue();
        snap.toggles.set(id, typeof v === "number" ? v > 0.5 : !!v);
    }
    for (const [id, s] of combos) snap.combos.set(id, s.getChoiceIndex());
    return snap;
}

/** Writes the parameters of a snapshot that differ from the current ones (no undo points: see UndoStack). */
function applySnapshot(/** @type {Snapshot} */ target) {
    const changes = snapshotChanges(takeSnapshot(), target);
    for (const [id, v] of changes.sliders) {
        const s = slider(id);
        s.sliderDragStarted();
        setSliderNormalised(s, scaledToNorm(s, v));
        s.sliderDragEnded();
    }
    for (const [id, v] of changes.toggles) setValue(toggle(id), v);
    for (const [id, v] of changes.combos) setChoiceIndex(combo(id), v);
}

export const history = new UndoStack(takeSnapshot, applySnapshot, () => performance.now());
export const compare = new CompareSlots(history);

/** Undo points before every write of the page; the header's buttons. */
export function startHistory(/** @type {() => void} */ render) {
    setUndoRecorder(() => history.mark());
    const $ = (/** @type {string} */ id) => /** @type {HTMLElement} */ (document.getElementById(id));
    $("undo").addEventListener("click", () => {
        history.undo();
        render();
    });
    for (const slot of /** @type {("A" | "B")[]} */ (["A", "B"])) {
        $(`slot-${slot.toLowerCase()}`).addEventListener("click", () => {
            compare.select(slot);
            page.abSlot = compare.current;
            render();
        });
    }
    $("copy").addEventListener("click", () => compare.copy());
}
