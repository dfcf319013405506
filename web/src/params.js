// The connection to the plug-in: parameter states by ID through the front-end library, the band views
// read from them with their guards, parameter writes and gestures, and the native functions. In
// preview mode (no platform in the initialisation data: an ordinary browser) the states are seeded with
// example values and writes are echoed back locally, so the page works the same without a backend.

import {
    getComboBoxState, getNativeFunction, getSliderState, getToggleState,
} from "juce-framework-frontend-mirror";
import { COMBOS, SLIDERS, TOGGLES, previewValues } from "./catalogue.js";
import { FMAX, FMIN, GMAX, NB, clamp, defFreq } from "./constants.js";

/** @typedef {import("juce-framework-frontend-mirror").SliderState} SliderState */
/** @typedef {import("juce-framework-frontend-mirror").ToggleState} ToggleState */
/** @typedef {import("juce-framework-frontend-mirror").ComboBoxState} ComboBoxState */
/** @typedef {import("./curves.js").BandView} BandView */

/** The backend object the library talks through (the plug-in's, or the library's placeholder). */
const juce = /** @type {any} */ (window).__JUCE__;

/** True outside the plug-in: the initialisation data names no platform. */
export const preview = (() => {
    const platform = juce?.initialisationData?.__juce__platform;
    return !Array.isArray(platform) || platform.length === 0 || !platform[0];
})();

/** Parameter states by ID, created once. @type {Map<string, SliderState>} */
export const sliders = new Map();
/** @type {Map<string, ToggleState>} */
export const toggles = new Map();
/** @type {Map<string, ComboBoxState>} */
export const combos = new Map();

for (const id of SLIDERS.keys()) sliders.set(id, getSliderState(id));
for (const id of TOGGLES) toggles.set(id, getToggleState(id));
for (const id of COMBOS.keys()) combos.set(id, getComboBoxState(id));

/** Fills the states as the relays would: ranges (skew 1), choice lists and the example values. */
function seedPreviewStates() {
    const values = previewValues();
    let index = 0;
    for (const [id, range] of SLIDERS) {
        const s = /** @type {SliderState} */ (sliders.get(id));
        s.handleEvent({ eventType: "propertiesChanged", start: range.start, end: range.end, skew: 1, name: id,
            label: "", numSteps: 0, interval: 0, parameterIndex: index++ });
        s.handleEvent({ eventType: "valueChanged", value: values.get(id) });
    }
    for (const id of TOGGLES) {
        const s = /** @type {ToggleState} */ (toggles.get(id));
        s.handleEvent({ eventType: "propertiesChanged", name: id, parameterIndex: index++ });
        s.handleEvent({ eventType: "valueChanged", value: values.get(id) });
    }
    for (const [id, choices] of COMBOS) {
        const s = /** @type {ComboBoxState} */ (combos.get(id));
        s.handleEvent({ eventType: "propertiesChanged", name: id, parameterIndex: index++, choices });
        s.handleEvent({ eventType: "valueChanged", value: Number(values.get(id)) / (choices.length - 1) });
    }
}

// ---------------------------------------------------------------------------------------------------
// Change notification

/** @type {(() => void)[]} */
const changeListeners = [];

/** Calls fn after any parameter's value or properties change (host, automation or the page itself). */
export function onParameterChange(/** @type {() => void} */ fn) {
    changeListeners.push(fn);
}

/** IDs whose value has arrived from the backend (or been seeded), so the page may act on it. */
const heard = new Set();

for (const [id, s] of [...sliders, ...toggles, ...combos]) {
    const notify = () => changeListeners.forEach((fn) => fn());
    s.valueChangedEvent.addListener(() => {
        heard.add(id);
        notify();
    });
    s.propertiesChangedEvent.addListener(notify);
}

/**
 * True once a parameter's value has arrived. Until then its state holds the library's placeholder, on
 * which the page must not base a write (the relays answer one by one when the page loads).
 */
export function hasValue(/** @type {string} */ id) {
    return heard.has(id);
}

if (preview) seedPreviewStates();

// ---------------------------------------------------------------------------------------------------
// Reading

/** A state by ID; throws for an ID the page does not bind (a programming error). */
export function slider(/** @type {string} */ id) {
    const s = sliders.get(id);
    if (!s) throw new Error(`no slider state ${id}`);
    return s;
}
export function toggle(/** @type {string} */ id) {
    const s = toggles.get(id);
    if (!s) throw new Error(`no toggle state ${id}`);
    return s;
}
export function combo(/** @type {string} */ id) {
    const s = combos.get(id);
    if (!s) throw new Error(`no combo state ${id}`);
    return s;
}

/** Scaled value of a continuous parameter (may be anything the backend sent). */
export function value(/** @type {string} */ id) {
    return Number(slider(id).getScaledValue());
}
/** A switch is on when its value is true (or a number above 0.5). */
export function isOn(/** @type {string} */ id) {
    const v = toggle(id).getValue();
    return typeof v === "number" ? v > 0.5 : !!v;
}
/** Choice index clamped into [0, count - 1]; 0 when it is not a number. */
export function choiceIndex(/** @type {string} */ id, /** @type {number} */ count) {
    const i = combo(id).getChoiceIndex();
    return Number.isFinite(i) ? clamp(Math.trunc(i), 0, count - 1) : 0;
}

/** Parameter ID prefix of band index i: "bN_" for 0..23, "kbN_" for 24..47. */
export function prefix(/** @type {number} */ i) {
    return i < NB ? `b${i + 1}_` : `kb${i - NB + 1}_`;
}

/**
 * The parameter states of band index i.
 * @param {number} i
 */
export function B(i) {
    const p = prefix(i);
    return {
        on: toggle(p + "on"), type: combo(p + "type"), freq: slider(p + "freq"), gain: slider(p + "gain"),
        q: slider(p + "q"), slope: combo(p + "slope"), color: combo(p + "color"), chan: combo(p + "chan"),
    };
}

/** The dynamics states of EQ band index i (0..23). */
export function D(/** @type {number} */ i) {
    const p = `b${i + 1}_`;
    return {
        dynOn: toggle(p + "dynOn"), dynThr: slider(p + "dynThr"), dynAtk: slider(p + "dynAtk"),
        dynRel: slider(p + "dynRel"), dynRange: slider(p + "dynRange"),
    };
}

/**
 * A plain view of band index i with every value guarded: a frequency that is not finite and positive
 * reads the slot's default; gain and Q are held in their bounds; choices are clamped into their lists.
 * @param {number} i
 * @returns {BandView}
 */
export function band(i) {
    const p = prefix(i);
    const kas = i >= NB;
    const f = value(p + "freq");
    const g = value(p + "gain");
    const q = value(p + "q");
    return {
        kas,
        on: isOn(p + "on"),
        type: choiceIndex(p + "type", 21),
        f: clamp(Number.isFinite(f) && f > 0 ? f : defFreq[i % NB], FMIN, FMAX),
        g: Number.isFinite(g) ? clamp(g, -GMAX, GMAX) : 0,
        q: Number.isFinite(q) ? clamp(q, 0.1, 80) : 1,
        slope: choiceIndex(p + "slope", 10),
        color: choiceIndex(p + "color", 6),
        chan: kas ? 0 : choiceIndex(p + "chan", 3),
    };
}

// ---------------------------------------------------------------------------------------------------
// Writing

/** @type {() => void} */
let undoRecorder = () => {};

/** Installs the function that records an undo point before each write of the page. */
export function setUndoRecorder(/** @type {() => void} */ fn) {
    undoRecorder = fn;
}

/** Records an undo point; called before every write the page makes. */
export function markUndo() {
    undoRecorder();
}

/**
 * Normalised value of a scaled value for the state's range: 0 for an empty range, else the proportion
 * held in [0, 1] and raised to the skew.
 * @param {SliderState} state
 * @param {number} v
 */
export function scaledToNorm(state, v) {
    const { start, end, skew } = state.properties;
    if (Math.abs(end - start) < 1e-12) return 0;
    return clamp(Math.pow(clamp((v - start) / (end - start), 0, 1), skew), 0, 1);
}

/** In preview mode nothing answers a write, so the state hears its own value back. */
function echo(/** @type {SliderState | ToggleState | ComboBoxState} */ state, /** @type {unknown} */ v) {
    if (preview) state.handleEvent({ eventType: "valueChanged", value: v });
}

/** Writes a continuous parameter by its scaled value. */
export function setSliderScaled(/** @type {SliderState} */ state, /** @type {number} */ v) {
    markUndo();
    setSliderNormalised(state, scaledToNorm(state, v));
}

/** Writes a continuous parameter by its normalised value, recording nothing (snapshots use this). */
export function setSliderNormalised(/** @type {SliderState} */ state, /** @type {number} */ n) {
    state.setNormalisedValue(n);
    echo(state, state.scaledValue);
}

/** Writes a choice by index. */
export function setChoiceIndex(/** @type {ComboBoxState} */ state, /** @type {number} */ index) {
    markUndo();
    state.setChoiceIndex(index);
    echo(state, state.value);
}

/** Writes a switch. */
export function setValue(/** @type {ToggleState} */ state, /** @type {boolean} */ on) {
    markUndo();
    state.setValue(on);
    echo(state, on);
}

/** Opens a host gesture on a continuous parameter. */
export function beginGesture(/** @type {SliderState} */ state) {
    state.sliderDragStarted();
}

/** Closes a host gesture on a continuous parameter. */
export function endGesture(/** @type {SliderState} */ state) {
    state.sliderDragEnded();
}

/** One write wrapped in its own gesture (a double-click reset or a wheel notch). */
export function gestureWrite(/** @type {SliderState} */ state, /** @type {number} */ v) {
    beginGesture(state);
    setSliderScaled(state, v);
    endGesture(state);
}

// ---------------------------------------------------------------------------------------------------
// Native functions and events

/** Answers of the native functions in preview mode, where nothing runs behind the page. */
const PREVIEW_ANSWERS = /** @type {Record<string, unknown>} */ ({
    soloBand: "standalone", returnFocusToHost: "standalone", presetDefault: true,
});

/** @type {Map<string, (...args: unknown[]) => Promise<unknown>>} */
const natives = new Map();

/**
 * Calls a native function without waiting; a rejected call is ignored.
 * @param {string} name
 * @param {...unknown} args
 * @returns {Promise<unknown>}
 */
export function callNative(name, ...args) {
    if (preview) return Promise.resolve(PREVIEW_ANSWERS[name]);
    let fn = natives.get(name);
    if (!fn) {
        const native = getNativeFunction(name);
        fn = (...a) => Promise.resolve(native(...a));
        natives.set(name, fn);
    }
    return fn(...args).catch(() => undefined);
}

/**
 * Listens to an event the editor sends.
 * @param {string} id
 * @param {(payload: unknown) => void} fn
 */
export function onBackendEvent(id, fn) {
    juce.backend.addEventListener(id, fn);
}
