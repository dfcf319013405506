// The page's entry: binds the parameters, builds the controls, starts the event intake and the display.

import { buildControls, renderControls } from "./controls.js";
import { display, draw, startDisplay } from "./display.js";
import { startEvents } from "./events.js";
import { onParameterChange, preview } from "./params.js";
import { page } from "./state.js";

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

if (preview) {
    // Outside the plug-in the page's state is open to inspection (browser tests, development).
    /** @type {any} */ (window).sorrelPage = { page, display, draw };
    page.sel = 2;
    page.selSet = new Set([2]);
    page.stageWetMemory = 64;
}
buildControls();
onParameterChange(queueRender);
startEvents();
renderControls();
startDisplay();
