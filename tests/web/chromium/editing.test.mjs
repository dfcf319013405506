// Value fields, menus, the preset, undo, A/B and the focus hand-back in headless Chromium, scripted
// like a person, behind a stand-in editor that echoes every write and records native calls.

import assert from "node:assert/strict";
import { after, before, beforeEach, describe, test } from "node:test";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import * as catalogue from "../../../web/src/catalogue.js";
import { fakeEditor, hostSet, launch, nativeCalls, openPage } from "./browser.mjs";

/** @type {import("playwright-core").Browser} */ let browser;
/** @type {import("playwright-core").Page} */ let page;
/** @type {string[]} */ let errors;
const editor = fakeEditor(catalogue, catalogue.previewValues());

before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });
beforeEach(async () => {
    ({ page, errors } = await openPage(browser, { editor }));
    // The relays' answers have arrived once the first band's fields show its values.
    await page.waitForFunction(() => document.querySelector('#band-fields [data-field="FREQ"]')?.textContent === "FREQ62Hz");
});

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);
const params = () => page.evaluate(() => /** @type {any} */ (window).sorrelPage.params());
const field = (pane, name) => `#${pane}-fields [data-field="${name}"]`;
const menuText = () => page.$eval("#menu", (m) => /** @type {HTMLElement} */ (m).hidden ? null : [...m.children].map((c) => c.textContent));
const pause = () => page.waitForTimeout(450);

/** Double-clicks a field, types text and ends with a key. */
async function type(selector, text, key = "Enter") {
    await page.dblclick(selector);
    const input = page.locator(`${selector} input`);
    await input.fill(text);
    await input.press(key);
}

describe("value fields", () => {
    test("typed values of each field kind: units, kHz, U+2212, clamps; text that is no number changes nothing", async () => {
        /** @type {[string, string, string, string, number][]} */
        const cases = [
            ["band", "FREQ", "2.5k", "b1_freq", 2500], ["band", "FREQ", "50", "b1_freq", 20000],
            ["band", "GAIN", "\u22126.5 dB", "b1_gain", -6.5], ["band", "GAIN", "NaN", "b1_gain", -6.5], ["band", "GAIN", "", "b1_gain", -6.5],
            ["band", "GAIN", "1e9", "b1_gain", 18], ["band", "Q", "100", "b1_q", 80], ["band", "Q", "0.71", "b1_q", 0.71],
        ];
        for (const [pane, name, text, id, want] of cases) {
            await type(field(pane, name), text);
            near((await params())[id], want, 1e-9, `${name} ${JSON.stringify(text)}`);
        }
        await hostSet(page, "slider", "b1_freq", 800);
        await type(field("band", "FREQ"), "50");
        assert.equal((await params()).b1_freq, 50, "a field that showed Hz takes 50 as Hz");
        await type(field("band", "GAIN"), "3", "Escape");
        assert.equal((await params()).b1_gain, 18, "Escape cancels");
        assert.equal(await page.locator("#band-fields input").count(), 0);
        await hostSet(page, "comboBox", "b1_type", 10 / 20);
        await page.waitForSelector(field("band", "BOOST"));
        await type(field("band", "BOOST"), "-2");
        await type(field("band", "ATTEN"), "12");
        let p = await params();
        assert.deepEqual([p.b1_gain, p.b1_q], [0, 10]);
        await page.click("#tab-stage");
        await type(field("kas", "AMOUNT"), "20");
        await type(field("kas", "Q"), "50");
        p = await params();
        assert.deepEqual([p.kb1_gain, p.kb1_q], [12, 10]);
        assert.deepEqual(errors, []);
    });

    test("drags: 3 px changes nothing, then the field's scale in one gesture; no text box right after a drag", async () => {
        const box = await page.locator(field("band", "GAIN")).boundingBox();
        assert.ok(box);
        const x = box.x + box.width / 2, y = box.y + box.height / 2;
        await page.mouse.move(x, y);
        await page.mouse.down();
        await page.mouse.move(x, y - 3);
        await page.mouse.up();
        assert.equal((await params()).b1_gain, 4.6);
        await page.mouse.move(x, y);
        await page.mouse.down();
        await page.mouse.move(x, y - 33, { steps: 3 });
        assert.equal(await page.evaluate(() => document.body.classList.contains("value-drag")), true, "resize cursor everywhere");
        await page.mouse.up();
        near((await params()).b1_gain, 4.6 + (30 * 36) / 300, 1e-9, "36 dB over 300 px");
        await page.mouse.dblclick(x, y - 33);
        assert.equal(await page.locator("#band-fields input").count(), 0, "no text box");
        await hostSet(page, "comboBox", "b1_type", 3 / 20);
        await hostSet(page, "comboBox", "b1_slope", 3 / 9);
        await page.waitForFunction((sel) => document.querySelector(sel)?.textContent === "SLOPE6dB/OCT", field("band", "SLOPE"));
        const slope = await page.locator(field("band", "SLOPE")).boundingBox();
        assert.ok(slope);
        await page.mouse.move(slope.x + slope.width / 2, slope.y + slope.height / 2);
        await page.mouse.down();
        await page.mouse.move(slope.x + slope.width / 2, slope.y + slope.height / 2 - 3 - 56, { steps: 4 });
        await page.mouse.up();
        assert.equal((await params()).b1_slope, 4, "two steps: 6 -> 12 -> 18 dB");
    });
});

describe("menus", () => {
    test("context menu by mouse and keys; Escape and an outside press close it", async () => {
        await page.dblclick("#display", { position: { x: 520, y: 100 } });
        /** Right-clicks band 1's node where it is drawn now (its lane changes where it sits). */
        const rightClickNode = async () => {
            await page.waitForTimeout(300);
            const n = await page.evaluate(() => /** @type {any} */ (window).sorrelPage.nodePoints().find((p) => p.index === 0));
            assert.ok(n);
            await page.click("#display", { button: "right", position: { x: n.x, y: n.y } });
        };
        await rightClickNode();
        assert.deepEqual(await menuText(), ["CHANNEL", "STMIDSIDE", "BASIC", "BELLLOW SHELFHIGH SHELFLOW CUTHIGH CUT", "", "BELL SLOPE",
            "6 dB12 dB18 dB24 dB30 dB36 dB48 dB72 dB96 dBBRICKWALL", "", "BAND OFF"]);
        await page.getByRole("menuitemradio", { name: "MID" }).click();
        assert.equal(await menuText(), null, "a choice closes the menu");
        assert.equal((await params()).b1_chan, 1);
        await rightClickNode();
        // The first lit item has the focus: the current channel.
        assert.equal(await page.evaluate(() => document.activeElement?.textContent), "MID");
        for (let i = 0; i < 4; ++i) await page.keyboard.press("ArrowDown");
        assert.equal(await page.evaluate(() => document.activeElement?.textContent), "HIGH SHELF");
        await page.keyboard.press("Enter");
        assert.equal((await params()).b1_type, 2);
        await rightClickNode();
        await page.keyboard.press("Escape");
        assert.equal(await menuText(), null);
        await rightClickNode();
        await page.mouse.click(5, 5);
        assert.equal(await menuText(), null, "closed by a press outside");
    });

    test("type picker and the SAT pickers: headings, current choice lit, anchor toggles, pick by mouse and keys", async () => {
        await page.click("#type-button");
        assert.equal(await page.getAttribute("#type-button", "aria-expanded"), "true");
        assert.deepEqual(await menuText(), ["EQ \u00b7 TYPE", "BELLLOW SHELFHIGH SHELFLOW CUTHIGH CUT"]);
        assert.equal(await page.$eval("#menu .menu-item.on", (e) => e.textContent), "LOW SHELF");
        await page.click("#type-button");
        assert.equal(await menuText(), null, "the anchor closes its own menu");
        assert.equal(await page.getAttribute("#type-button", "aria-expanded"), "false");
        await page.click("#type-button");
        await page.keyboard.press("ArrowDown");
        await page.keyboard.press(" ");
        assert.equal((await params()).b1_type, 2);
        await page.click("#tab-stage");
        /** @type {[string, string, string, string, number][]} */
        const chips = [["#chip-shape", "SHAPE", "HS", "kb1_type", 2], ["#chip-texture", "TEXTURE", "EDGE", "kb1_color", 5],
            ["#chip-depth", "DEPTH", "DEEP", "satMode", 2], ["#chip-os", "OS", "BEST", "satQuality", 2]];
        for (const [chip, heading, pick, id, want] of chips) {
            await page.click(chip);
            assert.equal((await menuText())?.[0], heading);
            await page.getByRole("menuitemradio", { name: pick, exact: true }).click();
            assert.equal((await params())[id], want, heading);
        }
        // By keys alone: Enter on the focused chip opens its picker at the current choice, an arrow
        // moves to the choice before it, Enter takes it and closes the picker.
        for (const [chip, heading, , id, want] of chips) {
            await page.focus(chip);
            await page.keyboard.press("Enter");
            assert.equal((await menuText())?.[0], heading);
            await page.keyboard.press("ArrowUp");
            await page.keyboard.press("Enter");
            assert.equal(await menuText(), null, `${heading} closed by its choice`);
            assert.equal((await params())[id], want - 1, `${heading} by keys`);
        }
    });

    test("PRESET: DEFAULT calls presetDefault, then UNDO restores the settings from before it", async () => {
        await page.click("#type-button");
        await page.getByRole("menuitemradio", { name: "HIGH CUT" }).click();
        await hostSet(page, "slider", "output", 6);
        const before = await params();
        await page.click("#preset");
        assert.deepEqual(await menuText(), ["PRESET", "DEFAULT"]);
        await page.getByRole("menuitemradio", { name: "DEFAULT" }).click();
        assert.ok((await nativeCalls(page)).some((c) => c[0] === "presetDefault"));
        await page.waitForFunction(() => /** @type {any} */ (window).sorrelPage.params().output === -1.5);
        assert.equal((await params()).b1_type, 1);
        await page.click("#undo");
        const p = await params();
        assert.deepEqual([p.b1_type, p.output], [before.b1_type, before.output]);
    });
});

describe("A/B, COPY and the focus hand-back", () => {
    test("A -> B with B empty keeps the sound; back to A restores it; COPY fills the other slot", async () => {
        await type(field("band", "GAIN"), "3");
        await page.click("#slot-b");
        assert.equal(await page.getAttribute("#slot-b", "aria-pressed"), "true");
        assert.equal((await params()).b1_gain, 3);
        await pause();
        await type(field("band", "GAIN"), "-9");
        await page.click("#slot-a");
        assert.equal((await params()).b1_gain, 3);
        await page.click("#slot-b");
        assert.equal((await params()).b1_gain, -9);
        await page.click("#copy");
        await type(field("band", "GAIN"), "1");
        await page.click("#slot-a");
        assert.equal((await params()).b1_gain, -9, "A now holds B's copy");
    });

    test("returnFocusToHost after a click, once; not while typing", async () => {
        const focusCalls = async () => (await nativeCalls(page)).filter((c) => c[0] === "returnFocusToHost").length;
        await page.click("#analyzer");
        // The hand-back runs from a zero-delay timer, which a busy machine can hold back a while.
        for (let i = 0; i < 100 && (await focusCalls()) === 0; ++i) await page.waitForTimeout(50);
        assert.equal(await focusCalls(), 1);
        // The first click of a double-click may hand the keyboard back before the second one
        // arrives (its task can run in between); once the text box is open, nothing does.
        await page.dblclick(field("band", "Q"));
        const input = page.locator(`${field("band", "Q")} input`);
        await input.waitFor();
        const whileTyping = await focusCalls();
        await input.click();
        await page.waitForTimeout(200);
        assert.equal(await focusCalls(), whileTyping, "the text box keeps the keyboard");
        await page.keyboard.press("Escape");
    });
});

describe("pictures", () => {
    // Written into docs/ with SORREL_DOCS_PICTURES=1, else into the temporary folder.
    test("the open menus and a node drag in progress, for the documentation", async () => {
        const docs = (/** @type {string} */ name) => process.env.SORREL_DOCS_PICTURES === "1"
            ? fileURLToPath(new URL(`../../../docs/${name}`, import.meta.url)) : join(tmpdir(), name);
        await page.click("#type-button");
        assert.equal((await menuText())?.[0], "EQ \u00b7 TYPE");
        await page.screenshot({ path: docs("page-type-picker.png") });
        await page.keyboard.press("Escape");
        await page.click("#preset");
        assert.deepEqual(await menuText(), ["PRESET", "DEFAULT"]);
        await page.screenshot({ path: docs("page-preset-menu.png") });
        await page.keyboard.press("Escape");
        await page.click("#tab-stage");
        await page.click("#chip-texture");
        assert.equal((await menuText())?.[0], "TEXTURE");
        await page.screenshot({ path: docs("page-sat-picker.png") });
        await page.keyboard.press("Escape");
        await page.click("#tab-band");
        assert.equal(await menuText(), null);
        await page.dblclick("#display", { position: { x: 520, y: 100 } });
        // The new band reaches the page through the editor's echo: its node is drawn a frame or more later.
        const n = await (await page.waitForFunction(() =>
            /** @type {any} */ (window).sorrelPage.nodePoints().find((p) => p.index === 0))).jsonValue();
        await page.click("#display", { button: "right", position: { x: n.x, y: n.y } });
        assert.equal((await menuText())?.[0], "CHANNEL");
        await page.screenshot({ path: docs("page-context-menu.png") });
        await page.keyboard.press("Escape");
        const box = await page.locator("#display").boundingBox();
        assert.ok(box);
        await page.mouse.move(box.x + n.x, box.y + n.y);
        await page.mouse.down();
        await page.mouse.move(box.x + n.x + 120, box.y + n.y - 60, { steps: 6 });
        await page.waitForTimeout(200);
        assert.equal(await page.evaluate(() => /** @type {any} */ (window).sorrelPage.pointer.dragB), 0, "drag in progress");
        await page.screenshot({ path: docs("page-node-drag.png") });
        await page.mouse.up();
    });
});
