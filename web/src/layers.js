// The display's layers: the kas bands' curves, the EQ layer (range envelope, band curves, lane sums
// static and dynamic) and the nodes with their selection marks.

import { KFAM, NB, SLOPE_BRICKWALL, SLOPE_TEXT, clamp, isCutType, isGainType } from "./constants.js";
import { bandCurve, extremes, gatherWithoutCuts, globalCurve, laneSignatures, nodeDb, scratch } from "./curveCache.js";
import { X, Y } from "./displayMath.js";
import { colours, fillBetween, laneColour, line, nodePath, paint, ring, smallNode, strokeCurve } from "./paint.js";
import { value } from "./params.js";
import { editingKas, page } from "./state.js";

/** @typedef {import("./curves.js").BandView} BandView */
/** @typedef {import("./curves.js").CurveContext} CurveContext */

/** Sampling step of the individual curves (px). */
const CURVE_STEP_PX = 2;

/**
 * Kas layer: each kas band that is on, boosting and of a shape family, dashed in khaki.
 * @param {CurveContext} curves the frame's curve context
 * @param {BandView[]} bands
 * @param {(e: number[]) => void} gather
 */
export function drawKasLayer(curves, bands, gather) {
    const satTab = editingKas();
    for (let i = NB; i < 2 * NB; ++i) {
        const b = bands[i];
        if (!b.on || !(b.g > 0.005) || KFAM(b.type) < 0) continue;
        const db = bandCurve(curves, String(i), b);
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
 * @param {CurveContext} curves the frame's curve context
 * @param {BandView[]} bands
 * @param {BandView[]} dynBands
 * @param {boolean} motion
 * @param {(e: number[]) => void} gather
 */
export function drawEqLayer(curves, bands, dynBands, motion, gather) {
    const { W } = paint;
    const satTab = editingKas();
    const sel = page.sel;
    const selBand = sel >= 0 && sel < NB ? bands[sel] : null;
    const active = !satTab && selBand && selBand.on ? selBand.chan : 0;
    const somethingSelected = sel >= 0 && page.selSet.size > 0;
    const g = globalCurve(curves);
    const sumOf = (/** @type {BandView[]} */ list, /** @type {number} */ lane, /** @type {string} */ variant) => {
        const sum = scratch(`${lane}${variant}`, W + 1);
        for (let i = 0; i < NB; ++i) {
            const b = list[i];
            if (!b.on || b.chan !== lane) continue;
            const db = bandCurve(curves, variant && list[i] !== bands[i] ? `${i}${variant}` : String(i), b);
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
            const db = bandCurve(curves, String(i), b);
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
            const db = bandCurve(curves, String(i), b);
            strokeCurve(db, CURVE_STEP_PX, laneColour(b.chan), 0.32, 1.2);
            if (isGainType(b.type)) gather(extremes(db, CURVE_STEP_PX));
        }
        if (selBand && selBand.on) {
            const db = bandCurve(curves, String(sel), selBand);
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

/**
 * Nodes: the layer not edited first (small, faint), then the edited layer with its selection marks.
 * @param {CurveContext} curves the frame's curve context
 * @param {BandView[]} bands
 * @param {number[]} dynDisp displayed dynamic offset per EQ band
 */
export function drawNodes(curves, bands, dynDisp) {
    const ctx = paint.ctx;
    const { W, H, r: dispRV } = paint;
    const kasEdit = editingKas();
    const sel = page.sel;
    const selBand = sel >= 0 && sel < NB ? bands[sel] : null;
    const active = !kasEdit && selBand && selBand.on ? selBand.chan : 0;
    const layers = kasEdit ? [[0, NB], [NB, 2 * NB]] : [[NB, 2 * NB], [0, NB]];
    const laneKeys = laneSignatures(curves, bands);
    layers.forEach(([from, to], layerIndex) => {
        const edited = layerIndex === 1;
        for (let i = from; i < to; ++i) {
            const b = bands[i];
            if (!b.on) continue;
            const x = X(b.f, W);
            const nodeLevel = nodeDb(curves, i, bands, laneKeys);
            const y = Y(nodeLevel, H, dispRV);
            const colour = b.kas ? colours.khaki : laneColour(b.chan);
            if (!edited) {
                smallNode(x, y, colour, b.kas, 0.2);
                continue;
            }
            if (i === sel && !b.kas && dynDisp[i] !== 0) {
                const yd = Y(nodeLevel + dynDisp[i], H, dispRV);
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

/** A cut node's slope, 28 px below it (22 px above near the bottom). */
function slopeLabel(/** @type {BandView} */ b, /** @type {number} */ x, /** @type {number} */ y) {
    const ctx = paint.ctx;
    const { W, H } = paint;
    const text = b.slope === SLOPE_BRICKWALL ? "BRICKWALL" : `${SLOPE_TEXT[b.slope]} dB/OCT`;
    const ty = y + 28 > H - 4 ? y - 22 : y + 28;
    ctx.save();
    ctx.globalAlpha = 0.85;
    ctx.font = `600 8px ${paint.mono}`;
    ctx.textAlign = "center";
    ctx.fillStyle = laneColour(b.chan);
    ctx.fillText(text, clamp(x, 34, W - 34), ty);
    ctx.restore();
}
