// Canvas painting shared by the display's layers: the context, the theme's colours read from the style
// sheet, and the primitives that draw the grid, spectra, curves (given per pixel column), nodes and rings
// at the frame's geometry.

import { CHCOL } from "./constants.js";
import { SPECTRUM_POINTS, X, Y, gridLevels, levelLabel } from "./displayMath.js";

/**
 * The canvas context, the frame's geometry (scope size in CSS pixels and the animated range) and the
 * style sheet's monospace font list, which the canvas labels share with the page's numerals.
 */
export const paint = {
    ctx: /** @type {CanvasRenderingContext2D} */ (/** @type {unknown} */ (null)),
    W: 0,
    H: 0,
    r: 6,
    mono: "monospace",
};

/** Spectra with no point above this are not drawn. */
const SPECTRUM_VISIBLE_DB = -88;

/** The theme's colours, read again when the body's classes change. */
export const colours = { accent: "", khaki: "", scope: "", ink: "", dark: false, key: "\u0000" };

/** Reads the theme's colours and the monospace font list from the style sheet when the body's classes change. */
export function readColours() {
    const key = document.body.className;
    if (key === colours.key) return;
    const cs = getComputedStyle(document.body);
    colours.accent = cs.getPropertyValue("--accent").trim();
    colours.khaki = cs.getPropertyValue("--khaki").trim();
    colours.scope = cs.getPropertyValue("--scope").trim();
    colours.ink = cs.getPropertyValue("--ink").trim();
    colours.dark = document.body.classList.contains("sorrel");
    colours.key = key;
    paint.mono = cs.getPropertyValue("--mono").trim() || "monospace";
}

export /** Lane colour: the accent for stereo, else the channel colour. */
function laneColour(/** @type {number} */ lane) {
    return lane === 0 ? colours.accent : CHCOL[lane];
}

export /** Strokes (and optionally fills to the zero line) a curve given per column, every `step` px. */
function strokeCurve(
    /** @type {Float64Array} */ db, /** @type {number} */ step, /** @type {string} */ colour,
    /** @type {number} */ alpha, /** @type {number} */ width, /** @type {number} */ fillAlpha = 0,
    /** @type {number[] | null} */ dash = null,
) {
    const ctx = paint.ctx;
    const { W, H, r: dispRV } = paint;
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

export /** Fills the area between two curves. */
function fillBetween(/** @type {Float64Array} */ a, /** @type {Float64Array} */ b, /** @type {string} */ colour, /** @type {number} */ alpha) {
    const ctx = paint.ctx;
    const { W, H, r: dispRV } = paint;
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

export /** A node: circle for EQ bands, diamond for kas bands. */
function nodePath(/** @type {number} */ x, /** @type {number} */ y, /** @type {number} */ r, /** @type {boolean} */ diamond) {
    const ctx = paint.ctx;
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

export function smallNode(/** @type {number} */ x, /** @type {number} */ y, /** @type {string} */ colour, /** @type {boolean} */ diamond, /** @type {number} */ alpha) {
    const ctx = paint.ctx;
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

export function ring(/** @type {number} */ x, /** @type {number} */ y, /** @type {number} */ r, /** @type {string} */ colour, /** @type {number} */ alpha, /** @type {number} */ width) {
    const ctx = paint.ctx;
    ctx.save();
    ctx.globalAlpha = alpha;
    ctx.beginPath();
    ctx.arc(x, y, r, 0, 2 * Math.PI);
    ctx.strokeStyle = colour;
    ctx.lineWidth = width;
    ctx.stroke();
    ctx.restore();
}

export function line(/** @type {number} */ x0, /** @type {number} */ y0, /** @type {number} */ x1, /** @type {number} */ y1, /** @type {string} */ colour, /** @type {number} */ alpha, /** @type {number} */ width) {
    const ctx = paint.ctx;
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

export /** One spectrum: quadratic curves through the midpoints, filled to the bottom. */
function drawSpectrum(/** @type {Float64Array} */ v, /** @type {number} */ fillA, /** @type {number} */ lineA, /** @type {number} */ width) {
    const ctx = paint.ctx;
    let visible = false;
    for (let i = 0; i < v.length; ++i) if (v[i] > SPECTRUM_VISIBLE_DB) { visible = true; break; }
    if (!visible) return;
    const { W, H } = paint;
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

/** Grid lines and labels for the display range `range`. */
export function drawGrid(/** @type {number} */ range) {
    const ctx = paint.ctx;
    const { W, H, r: dispRV } = paint;
    const dark = colours.dark;
    const minor = dark ? "rgba(255,255,255,.055)" : "rgba(0,0,0,.05)";
    const zero = dark ? "rgba(255,255,255,.27)" : "rgba(0,0,0,.28)";
    const text = dark ? "rgba(255,255,255,.46)" : "rgba(0,0,0,.38)";
    ctx.font = `9px ${paint.mono}`;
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
    const [a, b] = gridLevels(range);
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
