// The display's gestures in headless Chromium, scripted like a person with the mouse and keys, with a
// stand-in editor behind the page that echoes every write as the plug-in does and records native calls.

import assert from "node:assert/strict";
import { after, before, beforeEach, describe, test } from "node:test";
import * as catalogue from "../../../web/src/catalogue.js";
import { clearSent, fakeEditor, hostSet, launch, nativeCalls, openPage, relayId, sent } from "./browser.mjs";

/** @type {import("playwright-core").Browser} */ let browser;
/** @type {import("playwright-core").Page} */ let page;
/** @type {string[]} */ let errors;
/** Top-left corner of the display in the window. */
let origin = { x: 0, y: 0 };
const W = 1040;
const editor = fakeEditor(catalogue, catalogue.previewValues());

before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });
beforeEach(async () => {
    ({ page, errors } = await openPage(browser, { editor }));
    const box = await page.locator("#display").boundingBox();
    assert.ok(box);
    origin = { x: box.x, y: box.y };
    assert.equal(box.width, W);
});

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);
const Fof = (x) => 20 * Math.pow(1000, x / W);

/** Every parameter's value as the page reads it. */
const params = () => page.evaluate(() => /** @type {any} */ (window).sorrelPage.params());
const selection = () => page.evaluate(() => {
    const p = /** @type {any} */ (window).sorrelPage.page;
    return { sel: p.sel, set: [...p.selSet].sort((a, b) => a - b) };
});
/** The drawn nodes of the edited layer once they have stopped gliding. */
async function nodes() {
    let last = "";
    for (;;) {
        const now = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() =>
            resolve(JSON.stringify(/** @type {any} */ (window).sorrelPage.nodePoints())))));
        if (now === last) return JSON.parse(now);
        last = now;
    }
}
async function node(/** @type {number} */ index) {
    const n = (await nodes()).find((p) => p.index === index);
    assert.ok(n, `node ${index} drawn`);
    return n;
}
const move = (x, y, steps = 1) => page.mouse.move(origin.x + x, origin.y + y, { steps });
/** Presses at (x, y) in display pixels, moves by (dx, dy) in `steps` events and releases. */
async function dragBy(x, y, dx, dy, { steps = 1, keys = [] } = {}) {
    await move(x, y);
    for (const k of keys) await page.keyboard.down(k);
    await page.mouse.down();
    await move(x + dx, y + dy, steps);
    await page.mouse.up();
    for (const k of keys) await page.keyboard.up(k);
}
const dblclick = (x, y) => page.mouse.dblclick(origin.x + x, origin.y + y);
/** More than the undo grouping's 400 ms. */
const pause = () => page.waitForTimeout(450);
const on = (p, n) => p[`b${n}_on`];
/** Every parameter equal, numbers to within the relays' normalised round trip. */
function sameParams(actual, expected) {
    assert.deepEqual(Object.keys(actual).sort(), Object.keys(expected).sort());
    for (const [id, v] of Object.entries(expected)) {
        if (typeof v === "number") near(actual[id], v, 1e-9, id);
        else assert.equal(actual[id], v, id);
    }
}

describe("creating", () => {
    test("double-click: one band at the pointer, gain 0 whatever its height; cuts at the edges; one undo step", async () => {
        await dblclick(520, 60);
        let p = await params();
        assert.deepEqual([on(p, 1), p.b1_type, p.b1_gain, p.b1_q, p.b1_slope, p.b1_chan, on(p, 2)], [true, 0, 0, 1, 0, 0, false]);
        near(p.b1_freq, Fof(520), 1e-6, "frequency at the pointer");
        assert.deepEqual(await selection(), { sel: 0, set: [0] });
        await pause();
        // A double-click whose hand moved 3 px between its clicks still makes one band.
        await move(700, 400);
        await page.mouse.down();
        await page.mouse.up();
        await move(703, 402);
        await page.mouse.down({ clickCount: 2 });
        await page.mouse.up({ clickCount: 2 });
        p = await params();
        assert.deepEqual([on(p, 2), on(p, 3), p.b2_gain], [true, false, 0]);
        await pause();
        await dblclick(30, 200);
        await pause();
        await dblclick(1020, 200);
        p = await params();
        assert.deepEqual([p.b3_type, p.b4_type], [3, 4], "LOW CUT and HIGH CUT at the edges");
        await page.click("#undo");
        p = await params();
        assert.deepEqual([on(p, 3), on(p, 4)], [true, false], "UNDO takes back the whole last creation");
        assert.deepEqual(errors, []);
    });

    test("create-on-drag from the curve follows the pointer; a click on the curve creates nothing", async () => {
        // Find the curve at x = 600 the way a user does: where the add marker and pointer cursor appear.
        let curveY = -1;
        for (let y = 20; y < 440 && curveY < 0; y += 3) {
            await move(600, y);
            if (await page.evaluate(() => /** @type {any} */ (window).sorrelPage.pointer.hoverX !== null)) curveY = y;
        }
        assert.ok(curveY > 0, "the add marker shows on the curve");
        assert.equal(await page.$eval("#display", (c) => /** @type {HTMLElement} */ (c).style.cursor), "pointer");
        await page.mouse.down();
        await page.mouse.up();
        assert.equal(on(await params(), 1), false, "a click creates nothing");
        await dragBy(600, curveY, 60, 0, { steps: 6 });
        const p = await params();
        assert.deepEqual([on(p, 1), p.b1_type, p.b1_gain], [true, 0, 0]);
        near(p.b1_freq, Fof(660), 1e-6, "frequency where the pointer stopped");
        await move(40, 440);
        assert.equal(await page.evaluate(() => /** @type {any} */ (window).sorrelPage.pointer.hoverX), null, "no marker away from the curve");
    });

    test("with five kas bands on in the SAT tab, no sixth is created and no add marker shows", async () => {
        await page.click("#tab-stage");
        for (let n = 1; n <= 5; ++n) await hostSet(page, "toggle", `kb${n}_on`, true);
        await dblclick(520, 200);
        for (let y = 20; y < 440; y += 3) {
            await move(560, y);
            assert.equal(await page.evaluate(() => /** @type {any} */ (window).sorrelPage.pointer.hoverX), null, `y ${y}`);
        }
        await dragBy(560, 200, 80, 0, { steps: 4 });
        const p = await params();
        assert.equal(p.kb6_on, false);
        assert.equal(on(p, 1), false, "nor an EQ band");
        await hostSet(page, "toggle", "kb5_on", false);
        await dblclick(520, 200);
        const q = await params();
        assert.deepEqual([q.kb5_on, q.kb5_type], [true, 0], "below five the first free kas band is created");
    });
});

describe("dragging", () => {
    test("a node: three decades across the width and the range over half the height; Shift a quarter; one gesture", async () => {
        await dblclick(520, 200);
        const n = await node(0);
        const { dispR, H } = await page.evaluate(() => /** @type {any} */ (window).sorrelPage.display);
        await clearSent(page);
        await dragBy(n.x, n.y, 104, -20);
        let p = await params();
        near(p.b1_freq, Fof(520) * Math.pow(1000, 0.1), 1e-6, "frequency");
        near(p.b1_gain, (20 * dispR) / (H / 2 - 20), 1e-6, "gain");
        const events = (await sent(page, relayId("slider", "b1_freq"))).map((m) => m.eventType);
        assert.deepEqual([events[0], events.at(-1), events.filter((e) => e !== "valueChanged").length], ["sliderDragStarted", "sliderDragEnded", 2]);
        const m = await node(0);
        await dragBy(m.x, m.y, 104, 0, { keys: ["Shift"] });
        p = await params();
        near(p.b1_freq, Fof(520) * Math.pow(1000, 0.1 + 0.025), 1e-6, "fine frequency");
        // Cmd/Ctrl: Q; down raises a boosting bell's Q.
        const k = await node(0);
        await dragBy(k.x, k.y, 0, 25, { keys: ["Control"] });
        near((await params()).b1_q, Math.exp(25 * 0.012), 1e-6, "Q");
    });

    test("a group of three: all move in frequency, only gain types in gain; a cut dragged up changes no gain", async () => {
        for (const x of [300, 520, 760]) {
            await dblclick(x, 200);
            await pause();
        }
        await hostSet(page, "comboBox", "b2_type", 3 / 20);
        await hostSet(page, "comboBox", "b3_type", 2 / 20);
        await dragBy(150, 8, 800, 440, { steps: 5 });
        assert.deepEqual(await selection(), { sel: 0, set: [0, 1, 2] }, "rubber band");
        const before = await params();
        const { dispR, H } = await page.evaluate(() => /** @type {any} */ (window).sorrelPage.display);
        const bell = await node(0);
        await clearSent(page);
        await dragBy(bell.x, bell.y, 52, -15);
        const p = await params();
        const ratio = Math.pow(1000, 52 / W);
        for (const n of [1, 2, 3]) near(p[`b${n}_freq`], before[`b${n}_freq`] * ratio, 1e-6, `b${n} frequency`);
        const rise = (15 * dispR) / (H / 2 - 20);
        near(p.b1_gain, before.b1_gain + rise, 1e-6, "the bell's gain");
        near(p.b3_gain, before.b3_gain + rise, 1e-6, "the shelf's by the same amount");
        assert.deepEqual(await sent(page, relayId("slider", "b2_gain")), [], "the cut's gain untouched");
        const cut = await node(1);
        await clearSent(page);
        await dragBy(cut.x, cut.y, 0, -40);
        // Gestures open on the gain types' gains, but the cut moves no gain at all.
        for (const n of [1, 2, 3]) {
            const writes = (await sent(page, relayId("slider", `b${n}_gain`))).filter((m) => m.eventType === "valueChanged");
            assert.deepEqual(writes, [], `b${n} gain`);
        }
    });

    test("Alt-clicks on a node: Ctrl cycles the type, Shift the slope, alone switches it off; the wheel sets Q", async () => {
        await dblclick(520, 200);
        const altClick = async (/** @type {string[]} */ keys) => {
            const n = await node(0);
            for (const k of keys) await page.keyboard.down(k);
            await page.mouse.click(origin.x + n.x, origin.y + n.y);
            for (const k of [...keys].reverse()) await page.keyboard.up(k);
            await pause();
        };
        await altClick(["Alt", "Shift"]);
        assert.equal((await params()).b1_slope, 4, "bell 12 -> 18 dB");
        await altClick(["Alt", "Control"]);
        await altClick(["Alt", "Control"]);
        assert.equal((await params()).b1_type, 3, "BELL -> LOW SHELF -> LOW CUT");
        await altClick(["Alt", "Shift"]);
        assert.equal((await params()).b1_slope, 1, "the cut cycle from 18 dB goes on to 24 dB");
        const n = await node(0);
        await move(n.x, 20);
        await page.mouse.wheel(0, -200);
        near((await params()).b1_q, 1.08 * 1.08, 1e-9, "two notches up");
        await altClick(["Alt"]);
        assert.equal(on(await params(), 1), false);
    });

    test("a rubber band that catches nothing keeps the selection; a plain click clears it", async () => {
        await dblclick(520, 200);
        await dragBy(20, 8, 40, 30);
        assert.deepEqual(await selection(), { sel: 0, set: [0] });
        await page.mouse.click(origin.x + 20, origin.y + 8);
        assert.deepEqual((await selection()).set, []);
    });
});

describe("deleting and the toolbar", () => {
    test("Delete switches off the selected set; the toolbar's button the band under it", async () => {
        for (const x of [300, 520, 760]) await dblclick(x, 200);
        await dragBy(250, 8, 350, 440, { steps: 3 });
        assert.deepEqual((await selection()).set, [0, 1]);
        await page.keyboard.press("Delete");
        let p = await params();
        assert.deepEqual([on(p, 1), on(p, 2), on(p, 3)], [false, false, true]);
        const n = await node(2);
        await move(n.x + 10, n.y + 5);
        await page.waitForSelector("#node-toolbar:not([hidden])");
        await page.click("#tb-delete");
        p = await params();
        assert.equal(on(p, 3), false);
        assert.equal(await page.$eval("#node-toolbar", (e) => /** @type {HTMLElement} */ (e).hidden), true);
    });

    /** Creates a band in the middle, brings up its toolbar and presses the solo button; returns its centre. */
    async function holdSolo() {
        await dblclick(520, 200);
        const n = await node(0);
        await move(n.x + 10, n.y);
        await page.waitForSelector("#node-toolbar:not([hidden])");
        const box = await page.locator("#tb-solo").boundingBox();
        assert.ok(box);
        const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
        await page.mouse.move(at.x, at.y);
        await page.mouse.down();
        return at;
    }
    const soloCalls = async () => (await nativeCalls(page)).filter((c) => c[0] === "soloBand");

    test("holding solo calls soloBand with the band, tunes it while moved, and -1 on release", async () => {
        const at = await holdSolo();
        assert.deepEqual(await soloCalls(), [["soloBand", 0]]);
        assert.equal(await page.$eval("#tb-solo", (e) => e.classList.contains("lit")), true);
        await page.mouse.move(at.x + 100, at.y);
        near((await params()).b1_freq, Fof(520) * Math.pow(1000, 1 / 8), 1e-6, "100 px right is x2.37");
        await page.mouse.up();
        assert.deepEqual(await soloCalls(), [["soloBand", 0], ["soloBand", -1]]);
        assert.equal(await page.$eval("#tb-solo", (e) => e.classList.contains("lit")), false);
    });

    for (const [name, end] of /** @type {[string, () => Promise<unknown>][]} */ ([
        ["released outside the window", async () => { await page.mouse.move(1200, 800); await page.mouse.up(); }],
        ["the pointer leaves the window", () => page.evaluate(() => document.documentElement.dispatchEvent(new PointerEvent("pointerleave")))],
        ["the window loses focus", () => page.evaluate(() => window.dispatchEvent(new Event("blur")))],
        ["the page is hidden", () => page.evaluate(() => window.dispatchEvent(new PageTransitionEvent("pagehide")))],
        ["the SAT tab opens", () => page.evaluate(() => document.getElementById("tab-stage")?.click())],
    ])) {
        test(`a held solo ends with -1 when ${name}`, async () => {
            await holdSolo();
            await end();
            assert.deepEqual(await soloCalls(), [["soloBand", 0], ["soloBand", -1]]);
            await page.mouse.up();
            assert.equal((await soloCalls()).length, 2, "never repeated");
        });
    }

    test("the range pill: drag up raises the range and switches dynamics on; double-click resets it", async () => {
        await dblclick(520, 200);
        const n = await node(0);
        await move(n.x + 10, n.y);
        await page.waitForSelector("#node-toolbar:not([hidden])");
        const box = await page.locator("#tb-dyn").boundingBox();
        assert.ok(box);
        const x = box.x + box.width / 2, y = box.y + box.height / 2;
        await page.mouse.move(x, y);
        await page.mouse.down();
        await page.mouse.move(x, y - 30);
        await page.mouse.up();
        let p = await params();
        near(p.b1_dynRange, 4.8, 1e-6, "48 dB over 300 px");
        assert.equal(p.b1_dynOn, true);
        assert.equal(await page.textContent("#tb-dyn"), "DYN +4.8 dB");
        await page.mouse.dblclick(x, y);
        p = await params();
        assert.deepEqual([p.b1_dynRange, p.b1_dynOn], [0, false]);
    });

    test("the range pill: the wheel sets Q (finer with Shift); a Ctrl drag sets Q and leaves the range", async () => {
        await dblclick(520, 200);
        const n = await node(0);
        await move(n.x + 10, n.y);
        await page.waitForSelector("#node-toolbar:not([hidden])");
        const box = await page.locator("#tb-dyn").boundingBox();
        assert.ok(box);
        const x = box.x + box.width / 2, y = box.y + box.height / 2;
        await page.mouse.move(x, y);
        /** @type {[number, string[], number][]} */
        const notches = [[-100, [], 1.08], [100, [], 0.93], [-100, ["Shift"], 1.02], [100, ["Shift"], 0.985]];
        for (const [deltaY, keys, factor] of notches) {
            const before = (await params()).b1_q;
            for (const k of keys) await page.keyboard.down(k);
            await page.mouse.wheel(0, deltaY);
            for (const k of keys) await page.keyboard.up(k);
            await page.waitForFunction((want) => Math.abs(/** @type {any} */ (window).sorrelPage.params().b1_q - want) < 1e-6,
                before * factor);
        }
        // Down raises the Q of a bell at 0 dB by e^(0.012 per px); the range stays where it was.
        const before = await params();
        await page.keyboard.down("Control");
        await page.mouse.down();
        await page.mouse.move(x, y + 50);
        await page.mouse.up();
        await page.keyboard.up("Control");
        const p = await params();
        near(p.b1_q, before.b1_q * Math.exp(50 * 0.012), 1e-6, "Ctrl drag 50 px down");
        assert.deepEqual([p.b1_dynRange, p.b1_dynOn, p.b1_freq], [before.b1_dynRange, before.b1_dynOn, before.b1_freq]);
    });
});

describe("undo", () => {
    test("twenty mixed edits more than 400 ms apart undo back exactly; ten quick knob moves undo as one", async () => {
        const start = await params();
        for (let i = 0; i < 5; ++i) {
            await dblclick(200 + 150 * i, 200);
            await pause();
            const n = await node((await selection()).sel);
            await dragBy(n.x, n.y, 20 * (i - 2), -10 - i);
            await pause();
            await page.mouse.move(origin.x + n.x, origin.y + 5);
            await page.mouse.wheel(0, -100);
            await pause();
            await page.click("#band-power");
            await pause();
        }
        assert.notDeepEqual(await params(), start);
        for (let i = 0; i < 20; ++i) await page.click("#undo");
        sameParams(await params(), start);

        const knob = await page.locator("#knob-out").boundingBox();
        assert.ok(knob);
        await page.mouse.move(knob.x + knob.width / 2, knob.y + knob.height / 2);
        // The ten notches go in one task, so they are "quick" however busy the machine is: ten
        // separate wheel calls from the test can be more than 400 ms apart on a loaded machine.
        await page.evaluate(([x, y]) => {
            const target = /** @type {Element} */ (document.elementFromPoint(x, y));
            for (let i = 0; i < 10; ++i)
                target.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, clientX: x, clientY: y, bubbles: true, cancelable: true }));
        }, [knob.x + knob.width / 2, knob.y + knob.height / 2]);
        near((await params()).output, -1.5 + 10 * 0.48, 1e-6, "ten notches");
        await page.click("#undo");
        assert.equal((await params()).output, -1.5);
    });
});
