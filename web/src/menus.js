// What the menus offer: a band's context menu, the BAND pane's type picker, the SAT pane's choice
// pickers and the preset menu, wired to their buttons. Every choice is an ordinary parameter write.

import { KCOLORS, KMODES, KQUALITIES, KSHAPES, NB, SLOPE_BRICKWALL, SLOPE_TEXT, T, TYPES, TYPE_GROUPS, isCutType } from "./constants.js";
import { renderControls } from "./controls.js";
import { CUT_SLOPE_CYCLE } from "./gestureMath.js";
import { history } from "./history.js";
import { openMenu, startMenu } from "./menu.js";
import { B, band, callNative, choiceIndex, combo, setChoiceIndex, setValue } from "./params.js";
import { setContextMenuOpener } from "./pointer.js";
import { page, selectOnly } from "./state.js";

/** @typedef {import("./menu.js").MenuLine} MenuLine */
/** @typedef {import("./menu.js").MenuItem} MenuItem */

/** Channel labels of the context menu. */
const CHANNEL_SHORT = ["ST", "MID", "SIDE"];

/** Makes band i the primary selection, keeping it in the selected set. */
function makePrimary(/** @type {number} */ i) {
    page.sel = i;
    if (!page.selSet.has(i)) page.selSet = new Set([i]);
}

/** A choice that writes, makes the band primary when asked, and brings the controls up to date. */
function choice(/** @type {string} */ label, /** @type {boolean} */ current, /** @type {() => void} */ write) {
    return /** @type {MenuItem} */ ({ label, current, choose: () => { write(); renderControls(); } });
}

/** The context menu of band i. @returns {MenuLine[]} */
export function contextLines(/** @type {number} */ i) {
    const b = band(i);
    const s = B(i);
    const off = choice("BAND OFF", false, () => setValue(s.on, false));
    if (b.kas) {
        return [{ header: "TEXTURE" },
            { columns: 2, items: KCOLORS.map((name, c) => choice(name, b.color === c, () => { setChoiceIndex(s.color, c); makePrimary(i); })) },
            { separator: true }, { row: [off] }];
    }
    /** @type {MenuLine[]} */
    const lines = [{ header: "CHANNEL" },
        { row: CHANNEL_SHORT.map((name, c) => choice(name, b.chan === c, () => { setChoiceIndex(s.chan, c); makePrimary(i); })) }];
    for (const group of TYPE_GROUPS) {
        lines.push({ header: group.name });
        lines.push({ columns: 1, items: group.types.map((t) => choice(TYPES[t], b.type === t, () => { setChoiceIndex(s.type, t); makePrimary(i); })) });
    }
    if (isCutType(b.type) || b.type === T.BELL) {
        lines.push({ separator: true }, { header: b.type === T.BELL ? "BELL SLOPE" : "SLOPE" });
        lines.push({ columns: 5, items: CUT_SLOPE_CYCLE.map((code) => choice(code === SLOPE_BRICKWALL ? "BRICKWALL" : `${SLOPE_TEXT[code]} dB`,
            b.slope === code, () => setChoiceIndex(s.slope, code))) });
    }
    lines.push({ separator: true }, { row: [off] });
    return lines;
}

/** Slot (0..23) of the selection; 0 when nothing is selected. */
function selectedSlot() {
    return page.sel >= 0 ? page.sel % NB : 0;
}

/** The type picker of the selected slot's EQ band. @returns {MenuLine[]} */
function typeLines() {
    const i = selectedSlot();
    const b = band(i);
    /** @type {MenuLine[]} */
    const lines = [{ header: "EQ \u00b7 TYPE" }];
    for (const group of TYPE_GROUPS) {
        if (TYPE_GROUPS.length > 1) lines.push({ header: group.name });
        lines.push({ columns: 1, items: group.types.map((t) => choice(TYPES[t], b.type === t, () => setChoiceIndex(B(i).type, t))) });
    }
    return lines;
}

/**
 * A SAT pane picker: its heading and choices in two columns, the current one lit.
 * @param {string} heading
 * @param {readonly string[]} names
 * @param {number} current
 * @param {(index: number) => void} write
 * @returns {MenuLine[]}
 */
function pickerLines(heading, names, current, write) {
    return [{ header: heading }, { columns: 2, items: names.map((name, c) => choice(name, current === c, () => write(c))) }];
}

/** Wires the menus to their buttons. */
export function startMenus() {
    startMenu();
    const $ = (/** @type {string} */ id) => /** @type {HTMLElement} */ (document.getElementById(id));
    setContextMenuOpener((i, x, y) => openMenu("context", i, contextLines(i), { at: { x, y } }));
    const typeButton = $("type-button");
    typeButton.addEventListener("click", () => openMenu("type", selectedSlot(), typeLines(), { anchor: typeButton }));
    typeButton.addEventListener("contextmenu", (e) => {
        e.preventDefault();
        const i = selectedSlot();
        openMenu("context", i, contextLines(i), { at: { x: e.clientX, y: e.clientY } });
    });
    const kasSlot = () => NB + selectedSlot();
    /** @type {[string, import("./menu.js").MenuKind, () => MenuLine[]][]} */
    const pickers = [
        ["chip-shape", "shape", () => pickerLines("SHAPE", KSHAPES, band(kasSlot()).type, (c) => {
            setChoiceIndex(B(kasSlot()).type, c);
            selectOnly(kasSlot());
        })],
        ["chip-texture", "color", () => pickerLines("TEXTURE", KCOLORS, band(kasSlot()).color, (c) => {
            setChoiceIndex(B(kasSlot()).color, c);
            selectOnly(kasSlot());
        })],
        ["chip-depth", "mode", () => pickerLines("DEPTH", KMODES, choiceIndex("satMode", 3), (c) => setChoiceIndex(combo("satMode"), c))],
        ["chip-os", "quality", () => pickerLines("OS", KQUALITIES, choiceIndex("satQuality", 3), (c) => setChoiceIndex(combo("satQuality"), c))],
    ];
    for (const [id, kind, lines] of pickers) {
        const chip = $(id);
        chip.addEventListener("click", () => openMenu(kind, kasSlot(), lines(), { anchor: chip }));
    }
    const preset = $("preset");
    preset.addEventListener("click", () => openMenu("preset", -1, [{ header: "PRESET" }, { row: [{ label: "DEFAULT", choose: () => {
        // Its own undo step whatever the time since the last write, so UNDO brings the settings back.
        history.force();
        callNative("presetDefault");
    } }] }], { anchor: preset, below: true }));
}
