// The page's entry: binds the parameters, builds the controls, starts the event intake and the display.

import { buildControls, renderControls } from "./controls.js";
import { startDiagnostics } from "./diagnostics.js";
import { display, draw, startDisplay } from "./display.js";
import { startEvents } from "./events.js";
import { startFields } from "./fields.js";
import { startFocusReturn } from "./focus.js";
import { startHistory, takeSnapshot } from "./history.js";
import { startMenus } from "./menus.js";
import { onParameterChange, preview } from "./params.js";
import { nodePoints, startPointer } from "./pointer.js";
import { page, pointer } from "./state.js";
import { startToolbar } from "./toolbar.js";

/** Many states can change at once (a preset, a snapshot); the controls are brought up to date once. */
let renderQueued = false;
function queueRender() {
    if (renderQueued) return;
    renderQueued = true;
    queueMicrotask(() => {
        renderQueued = false;
        renderControls();
    });
}

// The page's own state is open to inspection (browser tests, development); it holds no parameters.
/** @type {any} */ (window).sorrelPage = {
    page, pointer, display, draw, nodePoints,
    /** The display's current curve context (the host rate and the settings of the last frame). */
    curves: () => display.curves,
    /** Every parameter's value by ID, as the page reads it. */
    params: () => {
        const s = takeSnapshot();
        return Object.fromEntries([...s.sliders, ...s.toggles, ...s.combos]);
    },
};
if (preview) {
    page.sel = 2;
    page.selSet = new Set([2]);
    page.stageWetMemory = 64;
}
buildControls();
onParameterChange(queueRender);
startEvents();
renderControls();
startDisplay();
startHistory(queueRender);
startPointer();
startToolbar();
startMenus();
startFields();
startFocusReturn();
startDiagnostics();
