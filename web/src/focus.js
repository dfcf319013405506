// Hands the keyboard back to the host after the page was clicked or lost focus inside itself, so the
// host's shortcuts keep working; text fields and an open menu keep it while they are used.

import { openMenuState } from "./menu.js";
import { callNative } from "./params.js";

/** The pending hand-back task, or 0. */
let pending = 0;

/** True when a text input, a text area or an editable element has the focus. */
function typing() {
    const a = /** @type {HTMLElement | null} */ (document.activeElement);
    if (!a) return false;
    return (a.tagName === "INPUT" && /** @type {HTMLInputElement} */ (a).type !== "button") || a.tagName === "TEXTAREA" || a.isContentEditable;
}

function run() {
    pending = 0;
    if (document.hidden || !document.hasFocus() || typing() || openMenuState()) return;
    callNative("returnFocusToHost");
}

/** Schedules one hand-back on the next turn of the event loop; a second request while one waits is dropped. */
function schedule() {
    if (pending) return;
    pending = window.setTimeout(run, 0);
}

export function startFocusReturn() {
    document.addEventListener("pointerup", schedule);
    document.addEventListener("pointercancel", schedule);
    document.addEventListener("focusout", schedule);
    window.addEventListener("pagehide", () => {
        window.clearTimeout(pending);
        pending = 0;
    });
}
