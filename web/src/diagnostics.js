// Diagnostics for the end-to-end tests of the editor in real hosts. Off unless the editor puts
// `sorrelDiagnostics` in the initialisation data: true (the host process runs with
// SORREL_EDITOR_DIAGNOSTICS=1) logs and runs the checks below, "log" (SORREL_EDITOR_DIAGNOSTICS=log)
// only logs. The tests cannot reach into the page: they read what it writes to
// the console (WebKit passes console messages to the helper's standard output), one line per finding,
// each prefixed "diagnostics: ", and they click where the page says its controls are.

import { callNative, combos, sliders, toggles } from "./params.js";
import { display } from "./display.js";
import { nodePoints } from "./pointer.js";

/** Parameters whose every change is logged, so a test can see host automation and gestures arrive. */
const WATCHED = ["b1_freq", "b1_gain", "b2_gain", "b3_on", "b4_type", "phaseMode"];
/** Controls whose position on screen is logged while they are shown, so a test can use them as a
    user would; the EQ layer's band nodes are logged as "node-<band index>". */
const LOCATED = ["phase-sorrel", "tab-pultec", "tb-solo"];
const EVENTS = ["analyzerPre", "analyzer", "hostFs", "bandDyn"];

const juce = /** @type {any} */ (window).__JUCE__;

/** What the editor asked for: true (logs and checks), "log" (logs only), or undefined. */
function diagnosticsFlag() {
    const flag = juce?.initialisationData?.sorrelDiagnostics;
    return Array.isArray(flag) && (flag[0] === true || flag[0] === "log") ? flag[0] : undefined;
}

function log(/** @type {string} */ text) {
    console.log("diagnostics: " + text);
}

/** The last logged position of each located control or node, so only changes are logged. */
const logged = new Map();

/** Logs the centre of each located control and node that moved, in device pixels from the view's
    top-left corner, with the view's width: "at <id> <x> <y> <width>". */
function logPositions() {
    const scale = window.devicePixelRatio || 1;
    /** @type {[string, number, number][]} */
    const found = [];
    for (const id of LOCATED) {
        const element = document.getElementById(id);
        if (!element || element.closest("[hidden]")) continue;
        const r = element.getBoundingClientRect();
        found.push([id, r.left + r.width / 2, r.top + r.height / 2]);
    }
    const canvas = document.getElementById("display");
    if (canvas) {
        const r = canvas.getBoundingClientRect();
        for (const n of nodePoints()) found.push([`node-${n.index}`, r.left + n.x, r.top + n.y]);
    }
    for (const [id, x, y] of found) {
        const text = `${Math.round(x * scale)} ${Math.round(y * scale)} ${window.innerWidth}`;
        if (logged.get(id) === text) continue;
        logged.set(id, text);
        log(`at ${id} ${text}`);
    }
    const geometry = `${display.W} ${display.H}`;
    if (logged.get("display") !== geometry) {
        logged.set("display", geometry);
        log(`display ${geometry}`);
    }
}

/** Calls a native function and logs its answer. */
async function check(/** @type {string} */ name, /** @type {unknown[]} */ ...args) {
    const answer = await callNative(name, ...args);
    log(`answer ${name}(${args.map((a) => JSON.stringify(a)).join(",")}) ${JSON.stringify(answer)}`);
}

/** Every native function once, then a parameter set through its state inside a gesture. */
async function runChecks() {
    log("checks started");
    await check("presetDefault");
    await check("getHostFs");
    await check("soloBand", 5);
    await check("soloBand");
    await check("setPultecOpen", true);
    await check("setPultecOpen", false);
    await check("resizeTo", 1200);
    await check("returnFocusToHost");
    const gain = /** @type {import("juce-framework-frontend-mirror").SliderState} */ (sliders.get("b1_gain"));
    gain.sliderDragStarted();
    gain.setNormalisedValue(0.75);
    gain.sliderDragEnded();
    log(`set b1_gain normalised 0.75 scaled ${gain.getScaledValue()}`);
    log("checks finished");
}

function watchValues() {
    for (const id of WATCHED) {
        const slider = sliders.get(id);
        const toggle = toggles.get(id);
        const combo = combos.get(id);
        if (slider) slider.valueChangedEvent.addListener(() => log(`value ${id} ${slider.getScaledValue()}`));
        if (toggle) toggle.valueChangedEvent.addListener(() => log(`value ${id} ${toggle.getValue()}`));
        if (combo) combo.valueChangedEvent.addListener(() => log(`value ${id} ${combo.getChoiceIndex()}`));
    }
}

function watchEvents() {
    /** @type {Set<string>} */
    const seen = new Set();
    for (const id of EVENTS) {
        juce.backend.addEventListener(id, (/** @type {unknown} */ payload) => {
            const values = Array.isArray(payload) ? /** @type {number[]} */ (payload) : null;
            if (!seen.has(id)) {
                seen.add(id);
                log(`event ${id} ` + (values ? `array ${values.length} ${Math.min(...values)} ${Math.max(...values)}`
                    : `${typeof payload} ${payload}`));
            }
            // The first spectrum of each kind that peaks above -1.5 dB (a full-scale tone).
            if (values && id.startsWith("analyzer") && !seen.has("loud " + id) && Math.max(...values) > -1.5) {
                seen.add("loud " + id);
                log(`loud ${id} ${Math.max(...values)}`);
            }
        });
    }
}

/** Starts the diagnostics if the editor asked for them: logs, then the checks after the first frame. */
export function startDiagnostics() {
    const flag = diagnosticsFlag();
    if (flag === undefined) return;
    const data = juce.initialisationData;
    log(`loaded ${data.__juce__platform[0]} ${data.__juce__sliders.length} ${data.__juce__toggles.length} ` +
        `${data.__juce__comboBoxes.length} ${data.__juce__functions.join(",")} at ${Math.round(performance.now())} ms`);
    watchValues();
    watchEvents();
    // Presses and releases as the page receives them, so a test can tell a lost click from a wrong one.
    for (const type of ["pointerdown", "pointerup", "pointercancel"])
        window.addEventListener(type, (event) => {
            const e = /** @type {PointerEvent} */ (event);
            log(`${type} ${Math.round(e.clientX)} ${Math.round(e.clientY)} ${/** @type {Element} */ (e.target)?.id || "-"}`);
        }, { capture: true });
    // The window's focus, which ends a drag or a held solo when it goes.
    for (const type of ["blur", "focus"])
        window.addEventListener(type, (event) => {
            if (event.target === window) log(`window ${type}`);
        });
    const followPositions = () => {
        logPositions();
        requestAnimationFrame(followPositions);
    };
    const waitForFirstFrame = () => {
        if (display.firstFrameMs > 0) {
            log(`first frame ${Math.round(display.firstFrameMs)}`);
            followPositions();
            if (flag === true) runChecks();
        } else {
            requestAnimationFrame(waitForFirstFrame);
        }
    };
    requestAnimationFrame(waitForFirstFrame);
}
