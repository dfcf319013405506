// The display: one canvas redrawn every animation frame with the grid, the input and output spectra,
// the response curves of the EQ and kas layers, the band nodes and the pointer's marks. This module
// holds the display's state, takes in the spectra and meters, smooths nodes, dynamic offsets and the
// range, and runs the frame; layers.js draws the curves and nodes, paint.js the primitives.

import { AUTO_RANGE_SAMPLE_PX, DISP_STEPS, NB, clamp, isGainType } from "./constants.js";
import { columnFreqs, setColumns } from "./curveCache.js";
import { NEUTRAL_CURVES, curveContext, editCurveMag, pultecMag } from "./curves.js";
import {
    Fof, SILENCE_DB, SPECTRUM_POINTS, Y, autoRange, glide, meterValues, releaseFactor, spectrumTargets, stepDynamic,
    stepSpectrum,
} from "./displayMath.js";
import { drawEqLayer, drawKasLayer, drawNodes } from "./layers.js";
import { colours, drawGrid, drawSpectrum, paint, readColours } from "./paint.js";
import { band, choiceIndex, isOn, value } from "./params.js";
import { editingKas, page, pointer } from "./state.js";

/** @typedef {import("./curves.js").BandView} BandView */

/** Range animation: a quarter of the distance per frame, snapping within 0.01 dB. */
const RANGE_EASE = 0.25;

export const display = {
    /** Target range (+/- dB), its animated value and the mode: "auto" or a fixed step. */
    dispR: 6,
    dispRV: 6,
    /** @type {"auto" | number} */
    dispMode: /** @type {"auto" | number} */ ("auto"),
    /** Smoothed node positions per band index. */
    dispB: Array.from({ length: 2 * NB }, () => ({ f: 1000, g: 0, q: 1, init: false, on: false })),
    ana: new Float64Array(SPECTRUM_POINTS).fill(SILENCE_DB),
    anaTarget: new Float64Array(SPECTRUM_POINTS).fill(SILENCE_DB),
    anaIn: new Float64Array(SPECTRUM_POINTS).fill(SILENCE_DB),
    anaInTarget: new Float64Array(SPECTRUM_POINTS).fill(SILENCE_DB),
    /** Last "bandDyn" values: 24 offsets, then 24 detector levels. */
    dynVis: [...new Array(NB).fill(0), ...new Array(NB).fill(SILENCE_DB)],
    /** Displayed dynamic offset per EQ band. */
    dynDisp: new Array(NB).fill(0),
    frameTime: performance.now(),
    /** The frame's bands with their smoothed positions (for the pointer handling). @type {BandView[]} */
    displayBands: /** @type {BandView[]} */ ([]),
    /** Time of the end of the first frame since navigation (ms), 0 before it. */
    firstFrameMs: 0,
    /** The largest excursion the automatic range considered in the last frame (dB). */
    need: 0,
    /** Scope size in CSS pixels. */
    W: 0,
    H: 0,
    /**
     * What the curves depend on besides the bands: rebuilt from the parameters at the start of each
     * frame and from each host rate the editor reports (setHostFs); the pointer and the controls read
     * the last one.
     * @type {import("./curves.js").CurveContext}
     */
    curves: NEUTRAL_CURVES,
};

/** Takes a spectrum event into the output ("analyzer") or input ("analyzerPre") targets. */
export function anaApply(/** @type {unknown} */ values, /** @type {Float64Array} */ target) {
    const t = spectrumTargets(values);
    if (t) target.set(t);
}

/** Takes a "bandDyn" event; shorter arrays are ignored. */
export function dynApply(/** @type {unknown} */ values) {
    const v = meterValues(values);
    if (v) display.dynVis = v;
}

/** The range chip: AUTO -> 3 -> 6 -> 12 -> 30 -> AUTO; back to AUTO starts from 6. */
export function cycleRange() {
    if (display.dispMode === "auto") {
        display.dispMode = DISP_STEPS[0];
    } else {
        const i = DISP_STEPS.indexOf(display.dispMode);
        if (i + 1 < DISP_STEPS.length) display.dispMode = DISP_STEPS[i + 1];
        else {
            display.dispMode = "auto";
            display.dispR = 6;
            return;
        }
    }
    display.dispR = /** @type {number} */ (display.dispMode);
}

// ---------------------------------------------------------------------------------------------------
// Canvas

/** @type {HTMLCanvasElement} */ let canvas;
/** @type {HTMLElement} */ let scope;
/** The scope's size in CSS pixels, kept by a resize observer so frames never force a layout. */
const scopeSize = { width: 0, height: 0 };

/** Sizes the backing store to the scope times the device pixel ratio when either changed. */
function fitCanvas() {
    const { width: W, height: H } = scopeSize;
    const dpr = window.devicePixelRatio || 1;
    const bw = Math.round(W * dpr);
    const bh = Math.round(H * dpr);
    if (canvas.width !== bw || canvas.height !== bh) {
        canvas.width = bw;
        canvas.height = bh;
    }
    if (W !== display.W) setColumns(W);
    display.W = W;
    display.H = H;
    paint.W = W;
    paint.H = H;
    paint.ctx.setTransform(canvas.width / Math.max(W, 1), 0, 0, canvas.height / Math.max(H, 1), 0, 0);
}

// ---------------------------------------------------------------------------------------------------
// The frame

/** Takes the host's sample rate into the curve context; one not positive and finite is ignored. */
export function setHostFs(/** @type {number} */ fs) {
    display.curves = curveContext({ hostFs: fs }, display.curves);
}

/** Reads the parameters the curves depend on besides the bands; the host rate is kept. */
function updateCurves() {
    display.curves = curveContext({
        phaseMode: choiceIndex("phaseMode", 4),
        amount: value("amount"),
        tilt: value("tilt"),
        airLevel: value("airLevel"),
        airTone: choiceIndex("airTone", 3),
        satQuality: choiceIndex("satQuality", 3),
        satTab: editingKas(),
        pultec: isOn("pultec")
            ? {
                lowBoost: value("plLowBoost"), lowAtten: value("plLowAtten"), highBoost: value("plHighBoost"),
                bandwidth: value("plHighQ"), highAtten: value("plHighAtten"), lowFreq: choiceIndex("plLowFreq", 4),
                highFreq: choiceIndex("plHighFreq", 7), attenSel: choiceIndex("plAttenSel", 3), unity: isOn("pultecUnity"),
            }
            : null,
    }, display.curves);
}

/** Hooks run at the end of each frame (value fields, node toolbar). @type {(() => void)[]} */
const frameHooks = [];

/** Adds work done at the end of every frame. */
export function onFrame(/** @type {() => void} */ fn) {
    frameHooks.push(fn);
}

/** Draws one frame. */
export function draw() {
    fitCanvas();
    readColours();
    const { W, H } = display;
    const ctx = paint.ctx;
    ctx.clearRect(0, 0, W, H);
    const now = performance.now();
    const release = releaseFactor(now - display.frameTime);
    display.frameTime = now;

    // Range
    display.dispRV += (display.dispR - display.dispRV) * RANGE_EASE;
    if (Math.abs(display.dispR - display.dispRV) < 0.01) display.dispRV = display.dispR;
    paint.r = display.dispRV;

    updateCurves();
    const curves = display.curves;
    const { amt } = curves;

    // Node smoothing
    /** @type {BandView[]} */
    const bands = [];
    for (let i = 0; i < 2 * NB; ++i) {
        const b = band(i);
        const target = i === pointer.dragB ? { f: pointer.dragF, g: pointer.dragG, q: pointer.dragQ } : b;
        const s = display.dispB[i];
        // A band not drawn in the previous frame (new, or off until now) appears at its values at once.
        if (!s.init || !b.on || !s.on) {
            s.f = target.f; s.g = target.g; s.q = target.q; s.init = true;
        } else {
            const next = glide(s, target);
            s.f = next.f; s.g = next.g; s.q = next.q;
        }
        s.on = b.on;
        bands.push({ ...b, f: s.f, g: s.g, q: s.q });
    }
    display.displayBands = bands;

    // Dynamic display
    let motion = false;
    /** @type {BandView[]} */
    const dynBands = bands.slice();
    for (let i = 0; i < NB; ++i) {
        const target = isOn(`b${i + 1}_dynOn`) ? clamp(display.dynVis[i], -24, 24) : 0;
        display.dynDisp[i] = stepDynamic(display.dynDisp[i], target, release);
        if (display.dynDisp[i] !== 0) {
            dynBands[i] = { ...bands[i], g: bands[i].g + display.dynDisp[i] };
            if (bands[i].on && Math.abs(display.dynDisp[i]) >= 0.005) motion = true;
        }
    }

    drawGrid(display.dispR);

    // Spectra
    if (page.analyzerOn) {
        stepSpectrum(display.anaIn, display.anaInTarget);
        stepSpectrum(display.ana, display.anaTarget);
        drawSpectrum(display.anaIn, colours.dark ? 0.022 : 0.025, 0.09, 1);
        drawSpectrum(display.ana, colours.dark ? 0.045 : 0.05, colours.dark ? 0.17 : 0.18, 1.1);
    }

    // Curves, gathering the excursions of the automatic range
    const need = { hi: 0, lo: 0 };
    const both = (/** @type {number[]} */ [hi, lo]) => { need.hi = Math.max(need.hi, hi); need.lo = Math.min(need.lo, lo); };
    const satTab = editingKas();
    if (satTab) { drawEqLayer(curves, bands, dynBands, motion, both); drawKasLayer(curves, bands, both); }
    else { drawKasLayer(curves, bands, both); drawEqLayer(curves, bands, dynBands, motion, both); }

    // Own gains and the passive section's dips
    for (const b of motion ? dynBands : bands) {
        if (!b.on) continue;
        if (b.kas) both([Math.max(b.g, 0), 0]);
        else if (isGainType(b.type)) both([b.g * amt, b.g * amt]);
    }
    if (curves.pultec) {
        let lo = 0;
        for (let x = 0; x <= W; x += AUTO_RANGE_SAMPLE_PX) lo = Math.min(lo, pultecMag(curves, columnFreqs[x]));
        both([0, lo]);
    }
    display.need = Math.max(need.hi, -need.lo);
    if (display.dispMode === "auto") display.dispR = autoRange(display.need, display.dispR);

    // Add marker
    if (pointer.hoverX !== null && pointer.dragB < 0) {
        const x = pointer.hoverX;
        const y = Y(editCurveMag(curves, Fof(x, W), bands), H, display.dispRV);
        ctx.beginPath();
        ctx.arc(x, y, 7.5, 0, 2 * Math.PI);
        ctx.fillStyle = colours.scope;
        ctx.fill();
        ctx.lineWidth = 1.8;
        ctx.strokeStyle = satTab ? colours.khaki : colours.accent;
        ctx.stroke();
        ctx.beginPath();
        ctx.moveTo(x - 3.5, y); ctx.lineTo(x + 3.5, y);
        ctx.moveTo(x, y - 3.5); ctx.lineTo(x, y + 3.5);
        ctx.stroke();
    }

    drawNodes(curves, bands, display.dynDisp);

    // Rubber band
    if (pointer.rb) {
        const { x0, y0, x1, y1 } = pointer.rb;
        ctx.fillStyle = colours.dark ? "rgba(255,255,255,.06)" : "rgba(0,0,0,.05)";
        ctx.strokeStyle = colours.dark ? "rgba(255,255,255,.32)" : "rgba(0,0,0,.3)";
        ctx.lineWidth = 1;
        ctx.fillRect(Math.min(x0, x1), Math.min(y0, y1), Math.abs(x1 - x0), Math.abs(y1 - y0));
        ctx.strokeRect(Math.min(x0, x1) + 0.5, Math.min(y0, y1) + 0.5, Math.abs(x1 - x0), Math.abs(y1 - y0));
    }

    for (const fn of frameHooks) fn();
    if (display.firstFrameMs === 0) display.firstFrameMs = performance.now();
}

/** Starts the frame loop on the scope's canvas. */
export function startDisplay() {
    scope = /** @type {HTMLElement} */ (document.getElementById("scope"));
    canvas = /** @type {HTMLCanvasElement} */ (document.getElementById("display"));
    paint.ctx = /** @type {CanvasRenderingContext2D} */ (canvas.getContext("2d"));
    const measure = () => {
        scopeSize.width = scope.clientWidth;
        scopeSize.height = scope.clientHeight;
    };
    measure();
    new ResizeObserver(measure).observe(scope);
    const loop = () => {
        draw();
        requestAnimationFrame(loop);
    };
    requestAnimationFrame(loop);
}
