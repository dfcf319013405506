// Intake of the editor's events: the two spectra, the dynamic-band meters and the host sample rate.

import { anaApply, display, dynApply, setHostFs } from "./display.js";
import { callNative, onBackendEvent, preview } from "./params.js";

/** Takes a sample rate if it is a positive finite number. */
function takeHostFs(/** @type {unknown} */ fs) {
    if (typeof fs === "number" && Number.isFinite(fs) && fs > 0) setHostFs(fs);
}

/** Listens to the editor's events; outside the plug-in the sample rate stays at 48000. */
export function startEvents() {
    onBackendEvent("analyzer", (v) => anaApply(v, display.anaTarget));
    onBackendEvent("analyzerPre", (v) => anaApply(v, display.anaInTarget));
    onBackendEvent("bandDyn", dynApply);
    if (preview) return;
    onBackendEvent("hostFs", takeHostFs);
    callNative("getHostFs").then(takeHostFs);
}
