// The controls outside the display: header, tabs, the BAND, PULTEC and SAT panes, the value fields and
// the node toolbar's placement, with renderControls bringing all of them up to date after a change.

import {
    CHNAME, KCOLORS, KMODES, KQUALITIES, KSHAPES, NB, PHASE_LABELS, PL_ATTEN_LABELS, PL_HIGH_LABELS, PL_LOW_LABELS,
    SLOPE_BRICKWALL, SLOPE_TEXT, SORREL_MODE, TYPES, TYPE_GROUPS, clamp, isGainType,
} from "./constants.js";
import { cycleRange, display, onFrame } from "./display.js";
import { Knob, Lever } from "./knobs.js";
import {
    B, D, band, choiceIndex, combo, gestureWrite, hasValue, isOn, setChoiceIndex, setValue, slider, toggle, value,
} from "./params.js";
import { editingKas, page, pointer, selectOnly } from "./state.js";
import { X, Y } from "./displayMath.js";
import { nodeCurveDb } from "./curves.js";

/** @typedef {import("./state.js").Tab} Tab */

const $ = (/** @type {string} */ id) => /** @type {HTMLElement} */ (document.getElementById(id));
const all = (/** @type {string} */ sel) => /** @type {HTMLElement[]} */ ([...document.querySelectorAll(sel)]);

/** Toolbar margin from the scope's edges and its offset from the node (px). */
const TOOLBAR_EDGE = 6;
const TOOLBAR_OFFSET = 14;

/** Sign and one decimal, with U+2212 for negative values. */
function signed(/** @type {number} */ v, /** @type {number} */ digits) {
    const text = Math.abs(v).toFixed(digits);
    return (v < 0 && Number(text) !== 0 ? "\u2212" : "+") + text;
}

/** The OUT value: a sign for positive values, U+2212 for negative ones, one decimal. */
export function outText(/** @type {number} */ v) {
    const t = Math.abs(v).toFixed(1);
    return `${Number(t) === 0 ? "" : v > 0 ? "+" : "\u2212"}${t} dB`;
}

/** @type {Knob[]} */
const knobs = [];
/** @type {Lever[]} */
const levers = [];
/** Work to do when a gesture of the display must end (solo, dynamic range), set by the pointer handling. @type {(() => void)[]} */
const gestureEnders = [];

/** Registers a function that ends the display's running gestures when the SAT tab opens. */
export function onEndGestures(/** @type {() => void} */ fn) {
    gestureEnders.push(fn);
}

/** Slot (0..23) of the selection, for the panes; 0 when nothing is selected. */
function selectedSlot() {
    return page.sel >= 0 ? page.sel % NB : 0;
}

/** Opens a tab: its pane shows and the selection moves to the same slot of the tab's layer. */
export function openTab(/** @type {Tab} */ tab) {
    if (tab === "stage") gestureEnders.forEach((fn) => fn());
    const slot = selectedSlot();
    page.currentTab = tab;
    selectOnly(tab === "stage" ? NB + slot : slot);
    renderControls();
}

/** Switches the phase mode: cycle the ordinary modes, or enter and leave the Sorrel mode. */
function phaseCycle() {
    const mode = choiceIndex("phaseMode", 4);
    setChoiceIndex(combo("phaseMode"), mode === SORREL_MODE ? page.lastPhase : (mode + 1) % 3);
}
function phaseSorrel() {
    const mode = choiceIndex("phaseMode", 4);
    if (mode === SORREL_MODE) setChoiceIndex(combo("phaseMode"), page.lastPhase);
    else {
        page.lastPhase = mode;
        setChoiceIndex(combo("phaseMode"), SORREL_MODE);
    }
}

/** The stage power: off remembers DRY-WET and sets it to 0; on restores it, at least 1 %. */
function toggleStage() {
    const mix = value("satMix");
    if (mix > 0) {
        page.stageWetMemory = mix;
        gestureWrite(slider("satMix"), 0);
    } else {
        gestureWrite(slider("satMix"), Math.max(1, page.stageWetMemory));
    }
}

/**
 * Keeps each EQ band's dynamics switch in step with its range: on exactly while the range is not zero;
 * the range envelope shows from 0.05 dB.
 */
export function syncDynOn() {
    let count = 0;
    for (let i = 0; i < NB; ++i) {
        const d = D(i);
        const range = Number(d.dynRange.getScaledValue());
        const r = Number.isFinite(range) ? Math.abs(range) : 0;
        page.dynRangeEnvelopeActive[i] = r > 0.05;
        if (r > 0.05) ++count;
        const on = r > 1e-6;
        // Only once both values have arrived: a placeholder must never switch a band's dynamics.
        const ready = hasValue(`b${i + 1}_dynRange`) && hasValue(`b${i + 1}_dynOn`);
        if (ready && isOn(`b${i + 1}_dynOn`) !== on) setValue(d.dynOn, on);
    }
    page.dynRangeEnvelopeCount = count;
}

/** Sets an attribute only when it changes. */
function attr(/** @type {Element} */ el, /** @type {string} */ name, /** @type {string} */ v) {
    if (el.getAttribute(name) !== v) el.setAttribute(name, v);
}
function text(/** @type {Element} */ el, /** @type {string} */ v) {
    if (el.textContent !== v) el.textContent = v;
}

/** Brings every control up to date; called after every change and action. */
export function renderControls() {
    syncDynOn();
    const nothingSelected = page.sel < 0 || page.selSet.size === 0;
    document.body.classList.toggle("unsel", !editingKas() && nothingSelected);

    // Phase segment and theme
    const mode = choiceIndex("phaseMode", 4);
    const sorrel = mode === SORREL_MODE;
    if (!sorrel) page.lastPhase = mode;
    const cycle = $("phase-cycle");
    text(cycle, PHASE_LABELS[sorrel ? page.lastPhase : mode]);
    cycle.classList.toggle("dim", sorrel);
    attr($("phase-sorrel"), "aria-pressed", String(sorrel));
    document.body.classList.toggle("sorrel", sorrel);

    attr($("analyzer"), "aria-pressed", String(page.analyzerOn));
    attr($("slot-a"), "aria-pressed", String(page.abSlot === "A"));
    attr($("slot-b"), "aria-pressed", String(page.abSlot === "B"));

    // Tabs and panes
    for (const tab of /** @type {Tab[]} */ (["band", "pultec", "stage"])) {
        attr($(`tab-${tab}`), "aria-selected", String(page.currentTab === tab));
        const pane = $(`pane-${tab}`);
        if (pane.hidden !== (page.currentTab !== tab)) pane.hidden = page.currentTab !== tab;
    }

    // BAND pane: the selected slot's EQ band
    const slot = selectedSlot();
    const eq = band(slot);
    attr($("band-power"), "aria-pressed", String(eq.on));
    text($("type-label"), TYPES[eq.type]);
    text($("type-group"), TYPE_GROUPS.length > 1 ? (TYPE_GROUPS.find((g) => g.types.includes(eq.type))?.name ?? "") : "");
    for (const b of all("#chan-seg .seg-btn")) attr(b, "aria-pressed", String(Number(b.dataset.chan) === eq.chan));

    // SAT pane
    const kas = band(NB + slot);
    text($("shape-value"), KSHAPES[clamp(kas.type, 0, 2)]);
    text($("texture-value"), KCOLORS[kas.color]);
    text($("depth-value"), KMODES[choiceIndex("satMode", 3)]);
    text($("os-value"), KQUALITIES[choiceIndex("satQuality", 3)]);

    // Passive section
    const pultecOn = isOn("pultec");
    for (const el of all(".pultec-pwr")) attr(el, "aria-pressed", String(pultecOn));
    const atten = choiceIndex("plAttenSel", 3);
    for (const b of all("#atten-pills .seg-btn")) attr(b, "aria-pressed", String(Number(b.dataset.atten) === atten));
    text($("atten-value"), `${PL_ATTEN_LABELS[atten]} KCS`);
    const unity = isOn("pultecUnity");
    for (const b of all("#gain-pills .seg-btn")) attr(b, "aria-pressed", String((b.dataset.unity === "1") === unity));

    // Stage power, shown on exactly while DRY-WET is above 0
    page.stageEnabled = value("satMix") > 0;
    for (const el of all(".stage-pwr")) attr(el, "aria-pressed", String(page.stageEnabled));

    for (const k of knobs) k.render();
    for (const l of levers) l.render();
    text($("out-value"), outText(clamp(value("output"), -24, 24)));
    text($("amount-value"), `${Math.round(clamp(value("amount"), 0, 200))} %`);
    text($("wet-value"), `${Math.round(clamp(value("satMix"), 0, 100))} %`);
    text($("range-chip"), display.dispMode === "auto" ? "AUTO" : `\u00b1${display.dispMode}`);
    placeToolbar();
}

// ---------------------------------------------------------------------------------------------------
// Value fields

/**
 * The fields of a band: label, shown value and unit.
 * @param {import("./curves.js").BandView} b
 * @returns {[string, string, string][]}
 */
export function fieldsOf(b) {
    const freq = /** @type {[string, string, string]} */ (b.f >= 1000 ? ["FREQ", (b.f / 1000).toFixed(2), "kHz"] : ["FREQ", String(Math.round(b.f)), "Hz"]);
    if (b.kas) return [freq, ["AMOUNT", Math.max(b.g, 0).toFixed(2), ""], ["Q", b.q.toFixed(2), ""]];
    if (b.type === 10) return [freq, ["BOOST", `+${Math.max(b.g, 0).toFixed(1)}`, "BST"], ["ATTEN", clamp(b.q, 0, 10).toFixed(1), "ATT"]];
    if (b.type === 3 || b.type === 4)
        return [freq, b.slope === SLOPE_BRICKWALL ? ["SLOPE", "BRICKWALL", ""] : ["SLOPE", SLOPE_TEXT[b.slope], "dB/OCT"], ["Q", b.q.toFixed(2), ""]];
    return [freq, ["GAIN", signed(b.g, 1), "dB"], ["Q", b.q.toFixed(2), ""]];
}

/** Pane signatures of the fields shown, so they are rebuilt only when their content changes. */
const shownSignature = { band: "", kas: "" };

/** Rebuilds a pane's fields when the band's signature changed (never while one is typed into). */
function renderFields(/** @type {"band" | "kas"} */ which, /** @type {import("./curves.js").BandView} */ b) {
    const sig = [b.type, b.f.toFixed(1), b.g.toFixed(1), b.q.toFixed(2), which === "band" ? b.slope : ""].join("|");
    if (sig === shownSignature[which]) return;
    const host = $(which === "band" ? "band-fields" : "kas-fields");
    if (host.querySelector("input")) return;
    shownSignature[which] = sig;
    host.replaceChildren(...fieldsOf(b).map(([label, v, unit]) => {
        const field = document.createElement("div");
        field.className = "field";
        field.dataset.field = label;
        const l = document.createElement("span");
        l.className = "flabel";
        l.textContent = label;
        const row = document.createElement("div");
        const num = document.createElement("span");
        num.className = "fvalue";
        num.textContent = v;
        row.append(num);
        if (unit) {
            const u = document.createElement("span");
            u.className = "funit";
            u.textContent = unit;
            row.append(u);
        }
        field.append(l, row);
        return field;
    }));
}

// ---------------------------------------------------------------------------------------------------
// Node toolbar

/** Places the node toolbar at its band's displayed node, or hides it. */
function placeToolbar() {
    const bar = $("node-toolbar");
    const i = pointer.toolbarBand;
    const b = i >= 0 && i < NB && !editingKas() ? display.displayBands[i] : null;
    if (!b || !b.on) {
        if (!bar.hidden) bar.hidden = true;
        return;
    }
    const range = Number(D(i).dynRange.getScaledValue()) || 0;
    const pill = /** @type {HTMLButtonElement} */ ($("tb-dyn"));
    text(pill, `DYN ${range > 0 ? "+" : range < 0 ? "\u2212" : "\u00b1"}${Math.abs(range).toFixed(1)} dB`);
    pill.classList.toggle("dim", range === 0);
    pill.disabled = !isGainType(b.type);
    bar.hidden = false;
    const { W, H } = display;
    const nx = X(b.f, W);
    const ny = Y(nodeCurveDb(display.curves, i, display.displayBands, b.f, b.g, b.q), H, display.dispRV);
    const tw = bar.offsetWidth, th = bar.offsetHeight;
    let left = nx + TOOLBAR_OFFSET, top = ny - TOOLBAR_OFFSET - th;
    if (left + tw > W - TOOLBAR_EDGE) left = nx - TOOLBAR_OFFSET - tw;
    if (top < TOOLBAR_EDGE) top = ny + TOOLBAR_OFFSET;
    left = Math.round(clamp(left, TOOLBAR_EDGE, W - tw - TOOLBAR_EDGE));
    top = Math.round(clamp(top, TOOLBAR_EDGE, H - th - TOOLBAR_EDGE));
    bar.style.left = `${left}px`;
    bar.style.top = `${top}px`;
}

// ---------------------------------------------------------------------------------------------------
// Building and wiring

/** Adds Enter and Space as a click on a button-like element. */
function activateOnKeys(/** @type {HTMLElement} */ el) {
    el.addEventListener("keydown", (e) => {
        if (e.key === "Enter" || e.key === " ") {
            e.preventDefault();
            el.click();
        }
    });
}

/** Builds the knobs and levers and wires every control. */
export function buildControls() {
    const pct = (/** @type {number} */ v) => `${Math.round(v)} %`;
    const knob = (/** @type {string} */ id, /** @type {import("./knobs.js").KnobOptions} */ options) => knobs.push(new Knob($(id), options));
    knob("knob-out", { param: "output", min: -24, max: 24, reset: 0, wheel: 0.48, label: "OUT", format: outText });
    knob("knob-amount", { param: "amount", min: 0, max: 200, reset: 100, wheel: 2, label: "AMOUNT", format: pct });
    knob("knob-satMix", { param: "satMix", min: 0, max: 100, reset: 50, wheel: 1, label: "DRY-WET", format: pct });
    const passive = /** @type {[string, string, number][]} */ ([["plLowBoost", "LOW BOOST", 0], ["plLowAtten", "LOW ATTEN", 0],
        ["plHighBoost", "HIGH BOOST", 0], ["plHighQ", "BANDWIDTH", 5], ["plHighAtten", "HIGH ATTEN", 0]]);
    for (const [param, label, reset] of passive)
        knob(`knob-${param}`, { param, min: 0, max: 10, reset, wheel: 0.1, label, ticks: true, format: (v) => v.toFixed(1) });
    levers.push(new Lever($("lever-low"), "plLowFreq", PL_LOW_LABELS, "LOW FREQ", "CPS"));
    levers.push(new Lever($("lever-high"), "plHighFreq", PL_HIGH_LABELS, "HIGH FREQ", "KCS"));

    $("phase-cycle").addEventListener("click", phaseCycle);
    $("phase-sorrel").addEventListener("click", phaseSorrel);
    $("analyzer").addEventListener("click", () => {
        page.analyzerOn = !page.analyzerOn;
        renderControls();
    });
    for (const tab of all(".tab")) {
        tab.addEventListener("click", () => openTab(/** @type {Tab} */ (tab.dataset.tab)));
        activateOnKeys(tab);
    }
    activateOnKeys($("phase-cycle"));
    activateOnKeys($("phase-sorrel"));
    activateOnKeys($("type-button"));
    $("band-power").addEventListener("click", () => {
        const on = B(selectedSlot()).on;
        setValue(on, !isOn(`b${selectedSlot() + 1}_on`));
    });
    for (const b of all("#chan-seg .seg-btn"))
        b.addEventListener("click", () => setChoiceIndex(B(selectedSlot()).chan, Number(b.dataset.chan)));
    for (const el of all(".pultec-pwr")) el.addEventListener("click", () => setValue(toggle("pultec"), !isOn("pultec")));
    for (const el of all(".stage-pwr")) el.addEventListener("click", toggleStage);
    for (const b of all("#atten-pills .seg-btn"))
        b.addEventListener("click", () => setChoiceIndex(combo("plAttenSel"), Number(b.dataset.atten)));
    for (const b of all("#gain-pills .seg-btn"))
        b.addEventListener("click", () => setValue(toggle("pultecUnity"), b.dataset.unity === "1"));
    $("range-chip").addEventListener("click", () => {
        cycleRange();
        renderControls();
    });
    for (const [i, name] of CHNAME.entries()) all(`#chan-seg [data-chan="${i}"]`).forEach((b) => attr(b, "aria-label", name));

    onFrame(() => {
        const slot = selectedSlot();
        renderFields("band", band(slot));
        renderFields("kas", band(NB + slot));
        placeToolbar();
    });
}
