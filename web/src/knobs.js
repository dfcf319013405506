// Rotary knobs and levers of the strip and header: drawing (SVG) and their pointer, wheel and key
// handling. Every knob gesture, double-click and wheel notch is one host gesture; every lever change
// records an undo point first (through the parameter writes).

import { clamp } from "./constants.js";
import {
    beginGesture, choiceIndex, combo, endGesture, gestureWrite, setChoiceIndex, setSliderScaled, slider, value,
} from "./params.js";

const SVG = "http://www.w3.org/2000/svg";

/** Knob pointer travel: -135 to +135 degrees across the range. */
const KNOB_SWEEP = 270;
/** Pixels of vertical drag for the full range, and with Shift held. */
const DRAG_PX = 150;
const FINE_FACTOR = 4;
/** Pixels of vertical drag per lever position. */
const LEVER_STEP_PX = 24;

/**
 * @typedef {{ param: string, min: number, max: number, reset: number, wheel: number, label: string,
 *             format: (v: number) => string, ticks?: boolean }} KnobOptions
 */

/** @param {string} tag @param {Record<string, string | number>} attrs */
function svgEl(tag, attrs) {
    const el = document.createElementNS(SVG, tag);
    for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, String(v));
    return el;
}

/** Point on a circle at an angle in degrees from the top, clockwise. */
function polar(/** @type {number} */ r, /** @type {number} */ deg) {
    const a = (deg * Math.PI) / 180;
    return [r * Math.sin(a), -r * Math.cos(a)];
}

/** SVG arc path from angle a0 to a1 (degrees from the top). */
function arcPath(/** @type {number} */ r, /** @type {number} */ a0, /** @type {number} */ a1) {
    const [x0, y0] = polar(r, a0);
    const [x1, y1] = polar(r, a1);
    const large = Math.abs(a1 - a0) > 180 ? 1 : 0;
    const sweep = a1 > a0 ? 1 : 0;
    return `M${x0.toFixed(2)} ${y0.toFixed(2)}A${r} ${r} 0 ${large} ${sweep} ${x1.toFixed(2)} ${y1.toFixed(2)}`;
}

/** A knob bound to a continuous parameter. */
export class Knob {
    /**
     * @param {HTMLElement} el
     * @param {KnobOptions} options
     */
    constructor(el, options) {
        this.el = el;
        this.options = options;
        this.shown = NaN;
        const ticks = !!options.ticks;
        const r = ticks ? 19 : 18;
        const half = ticks ? 32 : 22;
        const svg = svgEl("svg", { viewBox: `${-half} ${-half} ${2 * half} ${2 * half}`, "aria-hidden": "true" });
        svg.append(svgEl("path", { class: "track", d: arcPath(r, -135, 135) }));
        this.arc = svgEl("path", { class: "arc", d: "" });
        svg.append(this.arc);
        svg.append(svgEl("circle", { class: "cap-disc", r: r - 5 }));
        this.pointer = svgEl("line", { class: "pointer", x1: 0, y1: -(r - 12), x2: 0, y2: -(r - 6) });
        svg.append(this.pointer);
        if (ticks) {
            // Eleven numbers 0..10 around the passive knobs, at -135 + 27 i degrees.
            for (let i = 0; i <= 10; ++i) {
                const [x, y] = polar(r + 8, -135 + 27 * i);
                const t = svgEl("text", { class: "tick", x: x.toFixed(2), y: y.toFixed(2) });
                t.textContent = String(i);
                svg.append(t);
            }
        }
        el.append(svg);
        el.tabIndex = 0;
        el.setAttribute("role", "slider");
        el.setAttribute("aria-label", options.label);
        el.setAttribute("aria-valuemin", String(options.min));
        el.setAttribute("aria-valuemax", String(options.max));
        this.bind();
    }

    /** The parameter's value held in the knob's range. */
    current() {
        const v = value(this.options.param);
        return Number.isFinite(v) ? clamp(v, this.options.min, this.options.max) : this.options.reset;
    }

    bind() {
        const { el, options } = this;
        const state = slider(options.param);
        /** @type {{ id: number, y: number, v: number } | null} */
        let drag = null;
        el.addEventListener("pointerdown", (e) => {
            if (e.button !== 0) return;
            e.preventDefault();
            el.focus();
            el.setPointerCapture(e.pointerId);
            drag = { id: e.pointerId, y: e.clientY, v: this.current() };
            beginGesture(state);
        });
        el.addEventListener("pointermove", (e) => {
            if (!drag || e.pointerId !== drag.id) return;
            const px = DRAG_PX * (e.shiftKey ? FINE_FACTOR : 1);
            const next = clamp(drag.v + ((drag.y - e.clientY) * (options.max - options.min)) / px, options.min, options.max);
            drag.y = e.clientY;
            if (next !== drag.v) {
                drag.v = next;
                setSliderScaled(state, next);
            }
        });
        const end = (/** @type {PointerEvent} */ e) => {
            if (!drag || e.pointerId !== drag.id) return;
            drag = null;
            endGesture(state);
        };
        el.addEventListener("pointerup", end);
        el.addEventListener("pointercancel", end);
        el.addEventListener("lostpointercapture", end);
        el.addEventListener("dblclick", () => gestureWrite(state, options.reset));
        el.addEventListener("wheel", (e) => {
            e.preventDefault();
            if (e.deltaY === 0) return;
            const step = e.deltaY < 0 ? options.wheel : -options.wheel;
            gestureWrite(state, clamp(this.current() + step, options.min, options.max));
        }, { passive: false });
        el.addEventListener("keydown", (e) => {
            const step = e.key === "ArrowUp" || e.key === "ArrowRight" ? 1 : e.key === "ArrowDown" || e.key === "ArrowLeft" ? -1 : 0;
            if (!step) return;
            e.preventDefault();
            gestureWrite(state, clamp(this.current() + step * options.wheel, options.min, options.max));
        });
    }

    /** Redraws the pointer and the value arc when the value has changed. */
    render() {
        const v = this.current();
        if (v === this.shown) return;
        this.shown = v;
        const { min, max } = this.options;
        const angle = -135 + (KNOB_SWEEP * (v - min)) / (max - min);
        this.pointer.setAttribute("transform", `rotate(${angle.toFixed(2)})`);
        // Bipolar knobs fill from their centre, the others from the start.
        const origin = min < 0 && max > 0 ? -135 + (KNOB_SWEEP * -min) / (max - min) : -135;
        const r = this.options.ticks ? 19 : 18;
        this.arc.setAttribute("d", Math.abs(angle - origin) < 0.5 ? "" : arcPath(r, Math.min(origin, angle), Math.max(origin, angle)));
        this.el.setAttribute("aria-valuenow", String(v));
        this.el.setAttribute("aria-valuetext", this.options.format(v));
    }
}

/** A lever selecting one position of a choice parameter. */
export class Lever {
    /**
     * @param {HTMLElement} el
     * @param {string} param
     * @param {readonly string[]} labels
     * @param {string} title
     * @param {string} unit
     */
    constructor(el, param, labels, title, unit) {
        this.el = el;
        this.param = param;
        this.labels = labels;
        this.unit = unit;
        this.shown = -1;
        const n = labels.length;
        // Positions spread over min(150, 38 (n - 1)) degrees centred on the top.
        const span = Math.min(150, 38 * (n - 1));
        this.angles = labels.map((_, i) => -span / 2 + (span * i) / (n - 1));
        const svg = svgEl("svg", { viewBox: "-43 -50 86 82" });
        svg.append(svgEl("circle", { class: "body", r: 9 }));
        this.arm = svgEl("line", { class: "arm", x1: 0, y1: 0, x2: 0, y2: -22 });
        svg.append(this.arm);
        /** @type {SVGTextElement[]} */
        this.posEls = labels.map((label, i) => {
            const [x, y] = polar(33, this.angles[i]);
            const t = /** @type {SVGTextElement} */ (svgEl("text", { class: "pos", x: x.toFixed(2), y: (y + 3).toFixed(2) }));
            t.textContent = label;
            t.addEventListener("click", () => setChoiceIndex(combo(param), i));
            svg.append(t);
            return t;
        });
        const titleEl = svgEl("text", { class: "ltitle", x: 0, y: 21 });
        titleEl.textContent = title;
        this.valueEl = svgEl("text", { class: "ltitle num", x: 0, y: 30 });
        svg.append(titleEl, this.valueEl);
        el.append(svg);
        el.tabIndex = 0;
        el.setAttribute("role", "slider");
        el.setAttribute("aria-label", title);
        el.setAttribute("aria-valuemin", "0");
        el.setAttribute("aria-valuemax", String(n - 1));
        this.bind();
    }

    current() {
        return choiceIndex(this.param, this.labels.length);
    }

    /** Moves the lever by steps, within its positions. */
    step(/** @type {number} */ by) {
        const next = clamp(this.current() + by, 0, this.labels.length - 1);
        if (next !== this.current()) setChoiceIndex(combo(this.param), next);
    }

    bind() {
        const el = this.el;
        /** @type {{ id: number, y: number, acc: number } | null} */
        let drag = null;
        el.addEventListener("pointerdown", (e) => {
            if (e.button !== 0 || (e.target instanceof Element && e.target.classList.contains("pos"))) return;
            e.preventDefault();
            el.focus();
            el.setPointerCapture(e.pointerId);
            drag = { id: e.pointerId, y: e.clientY, acc: 0 };
        });
        el.addEventListener("pointermove", (e) => {
            if (!drag || e.pointerId !== drag.id) return;
            drag.acc += drag.y - e.clientY;
            drag.y = e.clientY;
            while (Math.abs(drag.acc) >= LEVER_STEP_PX) {
                const dir = Math.sign(drag.acc);
                drag.acc -= dir * LEVER_STEP_PX;
                this.step(dir);
            }
        });
        const end = () => { drag = null; };
        el.addEventListener("pointerup", end);
        el.addEventListener("pointercancel", end);
        el.addEventListener("wheel", (e) => {
            e.preventDefault();
            if (e.deltaY !== 0) this.step(e.deltaY < 0 ? 1 : -1);
        }, { passive: false });
        el.addEventListener("keydown", (e) => {
            const dir = e.key === "ArrowUp" || e.key === "ArrowRight" ? 1 : e.key === "ArrowDown" || e.key === "ArrowLeft" ? -1 : 0;
            if (!dir) return;
            e.preventDefault();
            this.step(dir);
        });
    }

    render() {
        const i = this.current();
        if (i === this.shown) return;
        this.shown = i;
        this.arm.setAttribute("transform", `rotate(${this.angles[i]})`);
        this.posEls.forEach((t, k) => t.classList.toggle("on", k === i));
        const text = `${this.labels[i]} ${this.unit}`;
        this.valueEl.textContent = text;
        this.el.setAttribute("aria-valuenow", String(i));
        this.el.setAttribute("aria-valuetext", text);
    }
}
