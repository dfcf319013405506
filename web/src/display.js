// The display: one canvas redrawn every animation frame with the grid, the input and output spectra,
// the response curves of the EQ and kas layers, the band nodes and the pointer's marks. Curve values
// come from curves.js; node positions, dynamic offsets and the range are smoothed here.

import { CHCOL, DISP_STEPS, NB, SLOPE_BRICKWALL, SLOPE_TEXT, AUTO_RANGE_SAMPLE_PX, KFAM, clamp, isCutType, isGainType } from "./constants.js";
import {
    bandMag, editCurveMag, globalTermsDb, kasMag, nodeCurveDb, pultecMag, setCurveGlobals, curveGlobals,
} from "./curves.js";
import {
    Fof, SILENCE_DB, SPECTRUM_POINTS, X, Y, autoRange, glide, gridLevels, levelLabel, meterValues, releaseFactor,
    spectrumTargets, stepDynamic, stepSpectrum,
} from "./displayMath.js";
import { band, choiceIndex, isOn, value } from "./params.js";
import { editingKas, page, pointer } from "./state.js";

/** @typedef {import("./curves.js").BandView} BandView */

/** Range animation: a quarter of the distance per frame, snapping within 0.01 dB. */
const RANGE_EASE = 0.25;
/** Spectra with no point above this are not drawn. */
const SPECTRUM_VISIBLE_DB = -88;
/** Sampling step of the individual curves (px). */
const CURVE_STEP_PX = 2;

export const display = {
    /** Target range (+/- dB), its animated value and the mode: "auto" or a fixed step. */
    dispR: 6,
    dispRV: 6,
    /** @type {"auto" | number} */
    dispMode: /** @type {"auto" | number} */ ("auto"),
    /** Smoothed node positions per band index. */
    dispB: Array.from({ length: 2 * NB }, () => ({ f: 1000, g: 0, q: 1, init: false })),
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
// Canvas and colours

/** @type {HTMLCanvasElement} */ let canvas;
/** @type {CanvasRenderingContext2D} */ let ctx;
/** @type {HTMLElement} */ let scope;
/** The scope's size in CSS pixels, kept by a resize observer so frames never force a layout. */
const scopeSize = { width: 0, height: 0 };
/** Frequency of every pixel column 0..W. @type {Float64Array} */
let columnFreqs = new Float64Array(0);

const colours = { accent: "", khaki: "", scope: "", ink: "", dark: false, key: "\u0000" };

function readColours() {
    const key = document.body.className;
    if (key === colours.key) return;
    const cs = getComputedStyle(document.body);
    colours.accent = cs.getPropertyValue("--accent").trim();
    colours.khaki = cs.getPropertyValue("--khaki").trim();
    colours.scope = cs.getPropertyValue("--scope").trim();
    colours.ink = cs.getPropertyValue("--ink").trim();
    colours.dark = document.body.classList.contains("sorrel");
    colours.key = key;
}

/** Lane colour: the accent for stereo, else the channel colour. */
function laneColour(/** @type {number} */ lane) {
    return lane === 0 ? colours.accent : CHCOL[lane];
}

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
    if (W !== display.W) {
        columnFreqs = Float64Array.from({ length: W + 1 }, (_, x) => Fof(x, W));
        curveCache.clear();
    }
    display.W = W;
    display.H = H;
    ctx.setTransform(canvas.width / Math.max(W, 1), 0, 0, canvas.height / Math.max(H, 1), 0, 0);
}

// ---------------------------------------------------------------------------------------------------
// Per-band curves, cached while their inputs stay the same

/** @type {Map<string, { key: string, db: Float64Array }>} */
const curveCache = new Map();

/** Everything a band's curve depends on, as a string. */
function curveKey(/** @type {BandView} */ b) {
    const g = curveGlobals();
    return b.kas
        ? `${b.type}|${b.f}|${b.g}|${b.q}|${g.hostFs}|${g.satQuality}`
        : `${b.type}|${b.f}|${b.g}|${b.q}|${b.slope}|${g.combined}|${g.amt}`;
}

/** Tilt, air and passive section settings, as a string. */
function globalKey() {
    const g = curveGlobals();
    return `${g.tilt}|${g.airLevel}|${g.airTone}|${JSON.stringify(g.pultec)}`;
}

/** Node heights by band index, kept while the node and the curve it sits on are unchanged. */
const nodeCache = new Map();

/**
 * Height in dB of band i's node (nodeCurveDb), reusing the last value while neither the band nor any
 * band of its lane and layer nor the global terms changed.
 * @param {number} i
 * @param {BandView[]} bands
 * @param {string[]} laneKeys signature of each lane of the EQ layer (0..2) and of the kas layer (3)
 */
function nodeDb(i, bands, laneKeys) {
    const b = bands[i];
    const key = `${curveKey(b)}|${b.chan}|${b.kas || isCutType(b.type) ? "" : laneKeys[b.kas ? 3 : b.chan]}`;
    const hit = nodeCache.get(i);
    if (hit && hit.key === key) return hit.db;
    const db = nodeCurveDb(i, bands, b.f, b.g, b.q);
    nodeCache.set(i, { key, db });
    return db;
}

/** The signature of every lane's bands: the three EQ lanes (with the global terms on lane 0) and the kas layer. */
function laneSignatures(/** @type {BandView[]} */ bands) {
    const keys = ["", "", "", ""];
    bands.forEach((b, i) => {
        if (b.on) keys[b.kas ? 3 : b.chan] += `${i}:${curveKey(b)};`;
    });
    keys[0] += globalKey();
    return keys;
}

/**
 * A band's level at every pixel column, recomputed only when its inputs changed.
 * @param {string} slot cache slot (band index, or a variant of it)
 * @param {BandView} b
 */
function bandCurve(slot, b) {
    const g = curveGlobals();
    const key = curveKey(b);
    const hit = curveCache.get(slot);
    if (hit && hit.key === key) return hit.db;
    const db = hit ? hit.db : new Float64Array(columnFreqs.length);
    for (let x = 0; x < columnFreqs.length; ++x)
        db[x] = b.kas ? kasMag(b, columnFreqs[x]) : bandMag(b, columnFreqs[x], g.combined, g.amt);
    curveCache.set(slot, { key, db });
    return db;
}

/** Tilt, air and passive section at every column (the stereo lane's extra terms). */
function globalCurve() {
    const key = globalKey();
    const hit = curveCache.get("global");
    if (hit && hit.key === key) return hit.db;
    const db = Float64Array.from(columnFreqs, (f) => globalTermsDb(f));
    curveCache.set("global", { key, db });
    return db;
}

// ---------------------------------------------------------------------------------------------------
// Drawing helpers

/** Strokes (and optionally fills to the zero line) a curve given per column, every `step` px. */
function strokeCurve(
    /** @type {Float64Array} */ db, /** @type {number} */ step, /** @type {string} */ colour,
    /** @type {number} */ alpha, /** @type {number} */ width, /** @type {number} */ fillAlpha = 0,
    /** @type {number[] | null} */ dash = null,
) {
    const { W, H, dispRV } = display;
    ctx.beginPath();
    for (let x = 0; x <= W; x += step) {
        const y = Y(db[x], H, dispRV);
        if (x === 0) ctx.moveTo(x, y);
        else ctx.lineTo(x, y);
    }
    if (W % step !== 0) ctx.lineTo(W, Y(db[W], H, dispRV));
    if (fillAlpha > 0) {
        const y0 = Y(0, H, dispRV);
        ctx.save();
        ctx.lineTo(W, y0);
        ctx.lineTo(0, y0);
        ctx.closePath();
        ctx.globalAlpha = fillAlpha;
        ctx.fillStyle = colour;
        ctx.fill();
        ctx.restore();
        ctx.beginPath();
        for (let x = 0; x <= W; x += step) {
            const y = Y(db[x], H, dispRV);
            if (x === 0) ctx.moveTo(x, y);
            else ctx.lineTo(x, y);
        }
        if (W % step !== 0) ctx.lineTo(W, Y(db[W], H, dispRV));
    }
    ctx.save();
    ctx.globalAlpha = alpha;
    ctx.strokeStyle = colour;
    ctx.lineWidth = width;
    ctx.lineJoin = "round";
    if (dash) ctx.setLineDash(dash);
    ctx.stroke();
    ctx.restore();
}

/** Largest positive and negative values of a curve sampled every `step` px. */
function extremes(/** @type {Float64Array} */ db, /** @type {number} */ step) {
    let hi = 0, lo = 0;
    for (let x = 0; x < db.length; x += step) {
        if (db[x] > hi) hi = db[x];
        if (db[x] < lo) lo = db[x];
    }
    return [hi, lo];
}

/**
 * The excursions of a curve that carries a lane's cuts along (the range envelope, a dynamic lane
 * curve) for the automatic range, with the cuts' own levels taken out: the deep skirts of cuts,
 * notches and band passes never widen the range.
 * @param {Float64Array} curve
 * @param {Float64Array} cuts the lane's structural bands summed per column
 * @param {number} step
 * @param {(e: number[]) => void} gather
 */
function gatherWithoutCuts(curve, cuts, step, gather) {
    let hi = 0, lo = 0;
    for (let x = 0; x < curve.length; x += step) {
        const v = curve[x] - cuts[x];
        if (v > hi) hi = v;
        if (v < lo) lo = v;
    }
    gather([hi, lo]);
}

function drawGrid() {
    const { W, H, dispRV } = display;
    const dark = colours.dark;
    const minor = dark ? "rgba(255,255,255,.055)" : "rgba(0,0,0,.05)";
    const zero = dark ? "rgba(255,255,255,.27)" : "rgba(0,0,0,.28)";
    const text = dark ? "rgba(255,255,255,.46)" : "rgba(0,0,0,.38)";
    ctx.font = '9px "JetBrains Mono", "DejaVu Sans Mono", monospace';
    ctx.lineWidth = 1;
    ctx.textBaseline = "alphabetic";
    const lines = /** @type {[number, string][]} */ ([[50, "50"], [100, "100"], [300, "300"], [1000, "1k"], [3000, "3k"], [10000, "10k"]]);
    for (const [f, label] of lines) {
        const x = Math.round(X(f, W)) + 0.5;
        ctx.strokeStyle = minor;
        ctx.beginPath();
        ctx.moveTo(x, 0);
        ctx.lineTo(x, H);
        ctx.stroke();
        ctx.fillStyle = text;
        ctx.fillText(label, x + 4, H - 6);
    }
    const [a, b] = gridLevels(display.dispR);
    for (const level of [b, a, 0, -a, -b]) {
        const y = Math.round(Y(level, H, dispRV)) + 0.5;
        ctx.strokeStyle = level === 0 ? zero : minor;
        ctx.beginPath();
        ctx.moveTo(0, y);
        ctx.lineTo(W, y);
        ctx.stroke();
        ctx.fillStyle = text;
        const label = levelLabel(level);
        ctx.fillText(label, 6, y - 3);
        ctx.fillText(label, W - 26, y - 3);
    }
}

/** One spectrum: quadratic curves through the midpoints, filled to the bottom. */
function drawSpectrum(/** @type {Float64Array} */ v, /** @type {number} */ fillA, /** @type {number} */ lineA, /** @type {number} */ width) {
    let visible = false;
    for (let i = 0; i < v.length; ++i) if (v[i] > SPECTRUM_VISIBLE_DB) { visible = true; break; }
    if (!visible) return;
    const { W, H } = display;
    const px = (/** @type {number} */ i) => (W * i) / (SPECTRUM_POINTS - 1);
    const py = (/** @type {number} */ i) => H - ((v[i] + 90) / 98) * H * 0.94;
    ctx.beginPath();
    ctx.moveTo(px(0), py(0));
    for (let i = 1; i < SPECTRUM_POINTS - 1; ++i)
        ctx.quadraticCurveTo(px(i), py(i), (px(i) + px(i + 1)) / 2, (py(i) + py(i + 1)) / 2);
    ctx.lineTo(px(SPECTRUM_POINTS - 1), py(SPECTRUM_POINTS - 1));
    ctx.save();
    ctx.strokeStyle = colours.dark ? `rgba(255,255,255,${lineA})` : `rgba(0,0,0,${lineA})`;
    ctx.lineWidth = width;
    ctx.stroke();
    ctx.lineTo(W, H);
    ctx.lineTo(0, H);
    ctx.closePath();
    ctx.fillStyle = colours.dark ? `rgba(255,255,255,${fillA})` : `rgba(0,0,0,${fillA})`;
    ctx.fill();
    ctx.restore();
}

/** A node: circle for EQ bands, diamond for kas bands. */
function nodePath(/** @type {number} */ x, /** @type {number} */ y, /** @type {number} */ r, /** @type {boolean} */ diamond) {
    ctx.beginPath();
    if (diamond) {
        const d = r * 1.15;
        ctx.moveTo(x, y - d);
        ctx.lineTo(x + d, y);
        ctx.lineTo(x, y + d);
        ctx.lineTo(x - d, y);
        ctx.closePath();
    } else {
        ctx.arc(x, y, r, 0, 2 * Math.PI);
    }
}

// ---------------------------------------------------------------------------------------------------
// The frame

/** Reads the parameters the curves depend on besides the bands. */
function updateCurveGlobals() {
    setCurveGlobals({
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
    });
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
    ctx.clearRect(0, 0, W, H);
    const now = performance.now();
    const release = releaseFactor(now - display.frameTime);
    display.frameTime = now;

    // Range
    display.dispRV += (display.dispR - display.dispRV) * RANGE_EASE;
    if (Math.abs(display.dispR - display.dispRV) < 0.01) display.dispRV = display.dispR;

    updateCurveGlobals();
    const { amt } = curveGlobals();

    // Node smoothing
    /** @type {BandView[]} */
    const bands = [];
    for (let i = 0; i < 2 * NB; ++i) {
        const b = band(i);
        const target = i === pointer.dragB ? { f: pointer.dragF, g: pointer.dragG, q: pointer.dragQ } : b;
        const s = display.dispB[i];
        if (!s.init || !b.on) {
            s.f = target.f; s.g = target.g; s.q = target.q; s.init = true;
        } else {
            const next = glide(s, target);
            s.f = next.f; s.g = next.g; s.q = next.q;
        }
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

    drawGrid();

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
    if (satTab) { drawEqLayer(bands, dynBands, motion, both); drawKasLayer(bands, both); }
    else { drawKasLayer(bands, both); drawEqLayer(bands, dynBands, motion, both); }

    // Own gains and the passive section's dips
    for (const b of motion ? dynBands : bands) {
        if (!b.on) continue;
        if (b.kas) both([Math.max(b.g, 0), 0]);
        else if (isGainType(b.type)) both([b.g * amt, b.g * amt]);
    }
    if (curveGlobals().pultec) {
        let lo = 0;
        for (let x = 0; x <= W; x += AUTO_RANGE_SAMPLE_PX) lo = Math.min(lo, pultecMag(columnFreqs[x]));
        both([0, lo]);
    }
    display.need = Math.max(need.hi, -need.lo);
    if (display.dispMode === "auto") display.dispR = autoRange(display.need, display.dispR);

    // Add marker
    if (pointer.hoverX !== null && pointer.dragB < 0) {
        const x = pointer.hoverX;
        const y = Y(editCurveMag(Fof(x, W), bands), H, display.dispRV);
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

    drawNodes(bands);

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

/**
 * Kas layer: each kas band that is on, boosting and of a shape family, dashed in khaki.
 * @param {BandView[]} bands
 * @param {(e: number[]) => void} gather
 */
function drawKasLayer(bands, gather) {
    const satTab = editingKas();
    for (let i = NB; i < 2 * NB; ++i) {
        const b = bands[i];
        if (!b.on || !(b.g > 0.005) || KFAM(b.type) < 0) continue;
        const db = bandCurve(String(i), b);
        const selected = i === page.sel;
        const alpha = satTab ? (selected ? 0.96 : 0.56) : 0.18;
        const width = satTab ? (selected ? 2.5 : 1.8) : 1.1;
        strokeCurve(db, CURVE_STEP_PX, colours.khaki, alpha, width, 0, [5, 4]);
        gather([extremes(db, CURVE_STEP_PX)[0], 0]);
    }
}

/**
 * EQ layer: range envelope, individual band curves, then each lane's sum (static, and dynamic while
 * bands move).
 * @param {BandView[]} bands
 * @param {BandView[]} dynBands
 * @param {boolean} motion
 * @param {(e: number[]) => void} gather
 */
function drawEqLayer(bands, dynBands, motion, gather) {
    const { W } = display;
    const satTab = editingKas();
    const sel = page.sel;
    const selBand = sel >= 0 && sel < NB ? bands[sel] : null;
    const active = !satTab && selBand && selBand.on ? selBand.chan : 0;
    const somethingSelected = sel >= 0 && page.selSet.size > 0;
    const g = globalCurve();
    const sumOf = (/** @type {BandView[]} */ list, /** @type {number} */ lane, /** @type {string} */ variant) => {
        const sum = scratch(`${lane}${variant}`, W + 1);
        for (let i = 0; i < NB; ++i) {
            const b = list[i];
            if (!b.on || b.chan !== lane) continue;
            const db = bandCurve(variant && list[i] !== bands[i] ? `${i}${variant}` : String(i), b);
            for (let x = 0; x <= W; ++x) sum[x] += db[x];
        }
        if (lane === 0) for (let x = 0; x <= W; ++x) sum[x] += g[x];
        return sum;
    };
    /** The structural bands of a lane summed per column. */
    const cutsOf = (/** @type {number} */ lane) => {
        const sum = scratch(`cuts${lane}`, W + 1);
        for (let i = 0; i < NB; ++i) {
            const b = bands[i];
            if (!b.on || b.chan !== lane || isGainType(b.type)) continue;
            const db = bandCurve(String(i), b);
            for (let x = 0; x <= W; ++x) sum[x] += db[x];
        }
        return sum;
    };
    const lanesUsed = [true, false, false];
    for (let i = 0; i < NB; ++i) if (bands[i].on) lanesUsed[bands[i].chan] = true;
    const order = [0, 1, 2].filter((l) => l !== active && lanesUsed[l]).concat([active]);

    // 1. Range envelope of the active lane
    if (page.dynRangeEnvelopeCount > 0) {
        const shifted = bands.slice();
        let any = false;
        for (let i = 0; i < NB; ++i) {
            if (!page.dynRangeEnvelopeActive[i] || !bands[i].on || bands[i].chan !== active) continue;
            const range = value(`b${i + 1}_dynRange`);
            shifted[i] = { ...bands[i], g: bands[i].g + (Number.isFinite(range) ? range : 0) };
            any = true;
        }
        if (any) {
            const base = sumOf(bands, active, "");
            const env = sumOf(shifted, active, ":env");
            fillBetween(base, env, colours.accent, 0.12);
            strokeCurve(env, 1, colours.accent, 0.72, 1.1, 0, [5, 4]);
            gatherWithoutCuts(env, cutsOf(active), 1, gather);
        }
    }

    // 2. Individual band curves, the selected one last and filled
    if (!satTab) {
        for (let i = 0; i < NB; ++i) {
            const b = bands[i];
            if (!b.on || i === sel) continue;
            const db = bandCurve(String(i), b);
            strokeCurve(db, CURVE_STEP_PX, laneColour(b.chan), 0.32, 1.2);
            if (isGainType(b.type)) gather(extremes(db, CURVE_STEP_PX));
        }
        if (selBand && selBand.on) {
            const db = bandCurve(String(sel), selBand);
            strokeCurve(db, CURVE_STEP_PX, laneColour(selBand.chan), 0.7, 1.5, 0.12);
            if (isGainType(selBand.type)) gather(extremes(db, CURVE_STEP_PX));
        }
    }

    // 3. Lane sums
    for (const lane of order) {
        const isActive = lane === active;
        const sum = sumOf(bands, lane, "");
        const colour = laneColour(lane);
        gather([extremes(sum, 1)[0], 0]);
        if (!motion) {
            if (isActive) strokeCurve(sum, 1, colour, 1, 2.6, somethingSelected ? 0.07 : 0);
            else strokeCurve(sum, 1, colour, satTab ? 0.2 : 0.26, satTab ? 1.2 : 1.8);
            continue;
        }
        if (isActive) strokeCurve(sum, 1, colour, 0.34, 1.4);
        else strokeCurve(sum, 1, colour, satTab ? 0.13 : 0.2, satTab ? 1 : 1.2);
        const moving = dynBands.some((b, i) => i < NB && b !== bands[i] && b.on && b.chan === lane);
        if (!moving) continue;
        const dyn = sumOf(dynBands, lane, ":dyn");
        gatherWithoutCuts(dyn, cutsOf(lane), CURVE_STEP_PX, gather);
        const sampled = dyn;
        if (isActive) strokeCurve(sampled, CURVE_STEP_PX, colour, 1, 2.7, somethingSelected ? 0.07 : 0);
        else strokeCurve(sampled, CURVE_STEP_PX, colour, satTab ? 0.28 : 0.72, satTab ? 1.3 : 2);
    }
}

/** Reusable per-frame buffers by name, so lane sums allocate nothing once the size is stable. */
const scratchBuffers = new Map();

/** A zeroed buffer of n values for a name. @returns {Float64Array} */
function scratch(/** @type {string} */ name, /** @type {number} */ n) {
    let buffer = scratchBuffers.get(name);
    if (!buffer || buffer.length !== n) {
        buffer = new Float64Array(n);
        scratchBuffers.set(name, buffer);
    } else buffer.fill(0);
    return buffer;
}

/** Fills the area between two curves. */
function fillBetween(/** @type {Float64Array} */ a, /** @type {Float64Array} */ b, /** @type {string} */ colour, /** @type {number} */ alpha) {
    const { W, H, dispRV } = display;
    ctx.beginPath();
    for (let x = 0; x <= W; ++x) ctx.lineTo(x, Y(a[x], H, dispRV));
    for (let x = W; x >= 0; --x) ctx.lineTo(x, Y(b[x], H, dispRV));
    ctx.closePath();
    ctx.save();
    ctx.globalAlpha = alpha;
    ctx.fillStyle = colour;
    ctx.fill();
    ctx.restore();
}

/**
 * Nodes: the layer not edited first (small, faint), then the edited layer with its selection marks.
 * @param {BandView[]} bands
 */
function drawNodes(bands) {
    const { W, H, dispRV } = display;
    const kasEdit = editingKas();
    const sel = page.sel;
    const selBand = sel >= 0 && sel < NB ? bands[sel] : null;
    const active = !kasEdit && selBand && selBand.on ? selBand.chan : 0;
    const layers = kasEdit ? [[0, NB], [NB, 2 * NB]] : [[NB, 2 * NB], [0, NB]];
    const laneKeys = laneSignatures(bands);
    layers.forEach(([from, to], layerIndex) => {
        const edited = layerIndex === 1;
        for (let i = from; i < to; ++i) {
            const b = bands[i];
            if (!b.on) continue;
            const x = X(b.f, W);
            const nodeLevel = nodeDb(i, bands, laneKeys);
            const y = Y(nodeLevel, H, dispRV);
            const colour = b.kas ? colours.khaki : laneColour(b.chan);
            if (!edited) {
                smallNode(x, y, colour, b.kas, 0.2);
                continue;
            }
            if (i === sel && !b.kas && display.dynDisp[i] !== 0) {
                const yd = Y(nodeLevel + display.dynDisp[i], H, dispRV);
                line(x, y, x, yd, colour, 0.72, 1.4);
            }
            if (!b.kas && bands[i + NB].on) {
                ctx.save();
                nodePath(x, y, 13 / 1.15, true);
                ctx.globalAlpha = 0.42;
                ctx.strokeStyle = colours.khaki;
                ctx.lineWidth = 1.2;
                ctx.stroke();
                ctx.restore();
            }
            if (i !== sel && page.selSet.has(i)) ring(x, y, 12, colour, 0.55, 1.6);
            if (i === sel) {
                ring(x, y, 15, colour, 0.35, 1.2);
                ctx.save();
                nodePath(x, y, 10, b.kas);
                ctx.fillStyle = colour;
                ctx.fill();
                ctx.lineWidth = 2;
                ctx.strokeStyle = colours.scope;
                ctx.stroke();
                ctx.restore();
                if (!b.kas && isCutType(b.type)) slopeLabel(b, x, y);
            } else {
                smallNode(x, y, colour, b.kas, b.kas || b.chan === active ? 0.88 : 0.48);
            }
        }
    });
}

function smallNode(/** @type {number} */ x, /** @type {number} */ y, /** @type {string} */ colour, /** @type {boolean} */ diamond, /** @type {number} */ alpha) {
    ctx.save();
    ctx.globalAlpha = alpha;
    nodePath(x, y, 7, diamond);
    ctx.fillStyle = colours.scope;
    ctx.fill();
    ctx.lineWidth = 1.4;
    ctx.strokeStyle = colour;
    ctx.stroke();
    ctx.restore();
}

function ring(/** @type {number} */ x, /** @type {number} */ y, /** @type {number} */ r, /** @type {string} */ colour, /** @type {number} */ alpha, /** @type {number} */ width) {
    ctx.save();
    ctx.globalAlpha = alpha;
    ctx.beginPath();
    ctx.arc(x, y, r, 0, 2 * Math.PI);
    ctx.strokeStyle = colour;
    ctx.lineWidth = width;
    ctx.stroke();
    ctx.restore();
}

function line(/** @type {number} */ x0, /** @type {number} */ y0, /** @type {number} */ x1, /** @type {number} */ y1, /** @type {string} */ colour, /** @type {number} */ alpha, /** @type {number} */ width) {
    ctx.save();
    ctx.globalAlpha = alpha;
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.strokeStyle = colour;
    ctx.lineWidth = width;
    ctx.stroke();
    ctx.restore();
}

/** A cut node's slope, 28 px below it (22 px above near the bottom). */
function slopeLabel(/** @type {BandView} */ b, /** @type {number} */ x, /** @type {number} */ y) {
    const { W, H } = display;
    const text = b.slope === SLOPE_BRICKWALL ? "BRICKWALL" : `${SLOPE_TEXT[b.slope]} dB/OCT`;
    const ty = y + 28 > H - 4 ? y - 22 : y + 28;
    ctx.save();
    ctx.globalAlpha = 0.85;
    ctx.font = '600 8px "JetBrains Mono", "DejaVu Sans Mono", monospace';
    ctx.textAlign = "center";
    ctx.fillStyle = laneColour(b.chan);
    ctx.fillText(text, clamp(x, 34, W - 34), ty);
    ctx.restore();
}

/** Starts the frame loop on the scope's canvas. */
export function startDisplay() {
    scope = /** @type {HTMLElement} */ (document.getElementById("scope"));
    canvas = /** @type {HTMLCanvasElement} */ (document.getElementById("display"));
    ctx = /** @type {CanvasRenderingContext2D} */ (canvas.getContext("2d"));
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
