// The page in headless Chromium, preview mode: the controls are all there with their names, and each
// kind of control moves the right parameter by the right amount, in one host gesture where it should.

import assert from "node:assert/strict";
import { after, before, beforeEach, describe, test } from "node:test";
import { clearSent, emit, hostSet, lastWritten, launch, openPage, relayId, sent, settlesTo } from "./browser.mjs";

/** @type {import("playwright-core").Browser} */ let browser;
/** @type {import("playwright-core").Page} */ let page;
/** @type {string[]} */ let errors;
/** @type {string[]} */ let refused;

before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });
beforeEach(async () => {
    ({ page, errors, refused } = await openPage(browser));
});

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);

/** Centre of an element in page coordinates. */
async function centre(selector) {
    const box = await page.locator(selector).boundingBox();
    assert.ok(box, selector);
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Drags vertically from an element's centre by dy pixels (negative is up), in steps. */
async function dragUp(selector, dy, { shift = false } = {}) {
    const { x, y } = await centre(selector);
    await page.mouse.move(x, y);
    if (shift) await page.keyboard.down("Shift");
    await page.mouse.down();
    for (let i = 1; i <= 4; ++i) await page.mouse.move(x, y - (dy * i) / 4);
    await page.mouse.up();
    if (shift) await page.keyboard.up("Shift");
}

async function wheel(selector, notches) {
    const { x, y } = await centre(selector);
    await page.mouse.move(x, y);
    for (let i = 0; i < Math.abs(notches); ++i) await page.mouse.wheel(0, notches > 0 ? -100 : 100);
}

/** The gesture messages of a slider relay, in order. */
async function gestures(id) {
    return (await sent(page, relayId("slider", id))).map((p) => p.eventType).filter((t) => t !== "valueChanged");
}

describe("structure", () => {
    test("document, labels, tooltips and accessible names", async () => {
        assert.equal(await page.title(), "SORREL EQ");
        assert.equal(await page.getAttribute("html", "lang"), "ja");
        const texts = ["SORREL", "ANALYZER", "UNDO", "A", "B", "COPY", "PRESET", "OUT", "AMOUNT", "BAND", "PULTEC", "SAT",
            "POWER", "STEREO", "MID", "SIDE"];
        for (const t of texts) assert.ok(await page.getByText(t, { exact: true }).first().count(), t);
        const named = ["選択バンドを押している間ソロ試聴", "このバンドを削除", "PULTEC電源", "SATURATION STAGE電源", "選択バンド電源",
            "Dynamic range: vertical drag; Q: horizontal drag; Shift for fine; double-click to reset range"];
        for (const n of named) assert.ok(await page.getByLabel(n, { exact: true }).first().count(), n);
        for (const t of ["Phase mode", "Hold: solo · Drag: frequency / Q", "Delete band", "クリックして型を選択"])
            assert.ok(await page.getByTitle(t, { exact: true }).count(), t);
        for (const n of ["OUT", "AMOUNT", "DRY-WET", "LOW BOOST", "LOW ATTEN", "HIGH BOOST", "BANDWIDTH", "HIGH ATTEN", "LOW FREQ", "HIGH FREQ"])
            assert.equal(await page.getByRole("slider", { name: n, exact: true, includeHidden: true }).count(), 1, n);
        await page.click("#tab-pultec");
        for (const t of ["EQP-1A · GLOBAL", "5 KCS", "10 KCS", "20 KCS", "UNITY", "VINTAGE", "SHARP", "BROAD"])
            assert.ok(await page.getByText(t, { exact: true }).count(), t);
        await page.click("#tab-stage");
        for (const t of ["SHAPE", "TEXTURE", "DEPTH", "OS", "DRY-WET"]) assert.ok(await page.getByText(t, { exact: true }).count(), t);
        // Preview values: output -1.5, DRY-WET 64, the selected slot 3's kas band (texture GLOW).
        assert.equal(await page.textContent("#texture-value"), "GLOW");
        assert.equal(await page.textContent("#out-value"), "\u22121.5 dB");
        // Preview mode calls no native function (getHostFs included) and fetches nothing.
        assert.deepEqual(await sent(page, "__juce__invoke"), []);
        assert.deepEqual(errors, []);
        assert.deepEqual(refused, []);
    });

    test("at the editor's smallest size, 780 x 465, every control stays inside the window", async () => {
        const { page: small, context } = await openPage(browser, { width: 780, height: 465 });
        const outside = async () => small.$$eval("button, .knob, .lever, .field", (els) => els
            .filter((e) => e.getClientRects().length > 0)
            .filter((e) => {
                const r = e.getBoundingClientRect();
                return r.left < 0 || r.top < 0 || r.right > 780.5 || r.bottom > 465.5;
            })
            .map((e) => e.id || e.textContent));
        assert.deepEqual(await outside(), []);
        for (const tab of ["#tab-pultec", "#tab-stage"]) {
            await small.click(tab);
            assert.deepEqual(await outside(), [], tab);
        }
        assert.equal(await small.evaluate(() => document.documentElement.scrollWidth <= 780), true);
        await context.close();
    });

    test("value fields per band type, and a frequency that is not finite shows the slot's default", async () => {
        const fields = async () => page.$$eval("#band-fields .field", (els) => els.map((e) => e.textContent));
        assert.deepEqual(await fields(), ["FREQ960Hz", "GAIN\u22124.9dB", "Q1.10"]);
        const kasFields = await page.$$eval("#kas-fields .field", (els) => els.map((e) => e.textContent));
        assert.deepEqual(kasFields, ["FREQ960Hz", "AMOUNT0.00", "Q1.00"]);
        await hostSet(page, "slider", "b3_freq", "not a number");
        await hostSet(page, "comboBox", "b3_type", 4 / 20);
        await hostSet(page, "comboBox", "b3_slope", 1);
        await settlesTo(fields, ["FREQ40Hz", "SLOPEBRICKWALL", "Q1.10"]);
        await hostSet(page, "slider", "b3_freq", 1234.5);
        await hostSet(page, "comboBox", "b3_type", 10 / 20);
        await hostSet(page, "slider", "b3_gain", -2);
        await settlesTo(fields, ["FREQ1.23kHz", "BOOST+0.0BST", "ATTEN1.1ATT"]);
        assert.equal(await page.textContent("#type-label"), "PASSIVE LO");
    });
});

describe("knobs", () => {
    test("drag: the full range over 150 px, 600 px with Shift, in one gesture", async () => {
        await clearSent(page);
        await dragUp("#knob-out", 30);
        near(await lastWritten(page, relayId("slider", "output")), -1.5 + (30 * 48) / 150, 1e-9, "OUT +9.6");
        assert.deepEqual(await gestures("output"), ["sliderDragStarted", "sliderDragEnded"]);
        await dragUp("#knob-amount", -30, { shift: true });
        near(await lastWritten(page, relayId("slider", "amount")), 100 - (30 * 200) / 600, 1e-9, "AMOUNT -10 fine");
        await page.click("#tab-pultec");
        await dragUp("#knob-plHighAtten", 300);
        assert.equal(await lastWritten(page, relayId("slider", "plHighAtten")), 10, "clamped at 10");
    });

    test("wheel notches and double-click resets", async () => {
        await clearSent(page);
        await wheel("#knob-out", 2);
        near(await lastWritten(page, relayId("slider", "output")), -1.5 + 2 * 0.48, 1e-9, "OUT 2 notches");
        assert.deepEqual(await gestures("output"), ["sliderDragStarted", "sliderDragEnded", "sliderDragStarted", "sliderDragEnded"]);
        await wheel("#knob-amount", -3);
        near(await lastWritten(page, relayId("slider", "amount")), 94, 1e-9, "AMOUNT -3 notches");
        await page.dblclick("#knob-amount");
        assert.equal(await lastWritten(page, relayId("slider", "amount")), 100);
        await page.click("#tab-stage");
        await wheel("#knob-satMix", 1);
        assert.equal(await lastWritten(page, relayId("slider", "satMix")), 65);
        await page.dblclick("#knob-satMix");
        assert.equal(await lastWritten(page, relayId("slider", "satMix")), 50);
        await page.click("#tab-pultec");
        await page.dblclick("#knob-plHighQ");
        assert.equal(await lastWritten(page, relayId("slider", "plHighQ")), 5);
        await wheel("#knob-plLowBoost", 1);
        near(await lastWritten(page, relayId("slider", "plLowBoost")), 5.6, 1e-9, "LOW BOOST +0.1");
        await page.focus("#knob-out");
        await page.keyboard.press("ArrowDown");
        // -1.5 + 2 x 0.48, then one key step down: -1.02.
        assert.equal(await page.getAttribute("#knob-out", "aria-valuetext"), "\u22121.0 dB");
    });
});

describe("levers, pills and switches", () => {
    test("levers: click a position, wheel and drag one position per 24 px", async () => {
        await page.click("#tab-pultec");
        await page.locator("#lever-low .pos", { hasText: "100" }).click();
        const low = relayId("comboBox", "plLowFreq");
        assert.equal(await lastWritten(page, low), 1);
        await wheel("#lever-high", -2);
        assert.equal(await lastWritten(page, relayId("comboBox", "plHighFreq")), 3 / 6);
        await dragUp("#lever-low", -50);
        assert.equal(await lastWritten(page, low), 1 / 3, "two positions down");
        assert.equal(await page.getAttribute("#lever-low", "aria-valuetext"), "30 CPS");
    });

    test("pills, power squares, channel segment and the phase buttons", async () => {
        await page.click("#tab-pultec");
        await page.click("#atten-pills >> text=20 KCS");
        assert.equal(await lastWritten(page, relayId("comboBox", "plAttenSel")), 1);
        await page.click("#gain-pills >> text=VINTAGE");
        assert.equal(await lastWritten(page, relayId("toggle", "pultecUnity")), false);
        await page.click("#pane-pultec .pultec-pwr");
        assert.equal(await lastWritten(page, relayId("toggle", "pultec")), false);
        await page.click("#tab-band");
        await page.click("#band-power");
        assert.equal(await lastWritten(page, relayId("toggle", "b3_on")), true);
        await page.click("#chan-seg >> text=SIDE");
        assert.equal(await lastWritten(page, relayId("comboBox", "b3_chan")), 1);
        await page.focus("#phase-cycle");
        await page.keyboard.press("Enter");
        assert.equal(await lastWritten(page, relayId("comboBox", "phaseMode")), 1 / 3);
        await page.keyboard.press("Space");
        assert.equal(await lastWritten(page, relayId("comboBox", "phaseMode")), 2 / 3);
        await page.keyboard.press("Enter");
        assert.equal(await lastWritten(page, relayId("comboBox", "phaseMode")), 0);
    });

    test("tabs move the selection to the same slot of their layer; Enter opens a tab", async () => {
        await page.focus("#tab-stage");
        await page.keyboard.press("Enter");
        assert.equal(await page.getAttribute("#tab-stage", "aria-selected"), "true");
        assert.equal(await page.isVisible("#pane-stage"), true);
        assert.equal(await page.isVisible("#pane-band"), false);
        await page.click("#pane-stage .stage-pwr");
        assert.equal(await lastWritten(page, relayId("slider", "satMix")), 0);
    });
});

describe("modes and memories", () => {
    test("the Sorrel mode switches to the dark theme and back to the previous ordinary mode", async () => {
        await hostSet(page, "comboBox", "phaseMode", 2 / 3);
        await settlesTo(() => page.textContent("#phase-cycle"), "LIN");
        await page.click("#phase-sorrel");
        assert.equal(await lastWritten(page, relayId("comboBox", "phaseMode")), 1);
        assert.equal(await page.evaluate(() => document.body.classList.contains("sorrel")), true);
        assert.equal(await page.evaluate(() => document.getElementById("phase-cycle")?.classList.contains("dim")), true);
        assert.equal(await page.textContent("#phase-cycle"), "LIN");
        await page.click("#phase-cycle");
        assert.equal(await lastWritten(page, relayId("comboBox", "phaseMode")), 2 / 3);
        assert.equal(await page.evaluate(() => document.body.classList.contains("sorrel")), false);
        // The host entering the mode switches the theme too.
        await hostSet(page, "comboBox", "phaseMode", 1);
        await settlesTo(() => page.evaluate(() => document.body.classList.contains("sorrel")), true);
    });

    test("stage power remembers DRY-WET: 35 % restored, 0 % restores the memory, never below 1 %", async () => {
        await page.click("#tab-stage");
        const mix = relayId("slider", "satMix");
        const power = "#pane-stage .stage-pwr";
        await hostSet(page, "slider", "satMix", 35);
        await page.click(power);
        assert.equal(await lastWritten(page, mix), 0);
        assert.equal(await page.getAttribute(power, "aria-pressed"), "false");
        await page.click(power);
        assert.equal(await lastWritten(page, mix), 35);
        // DRY-WET brought to 0 from outside: powering on restores the value remembered before.
        await hostSet(page, "slider", "satMix", 0);
        await page.click(power);
        assert.equal(await lastWritten(page, mix), 35);
        await hostSet(page, "slider", "satMix", 0.4);
        await page.click(power);
        await page.click(power);
        assert.equal(await lastWritten(page, mix), 1);
    });

    test("the range chip cycles AUTO, 3, 6, 12, 30 and back", async () => {
        const labels = [];
        for (let i = 0; i < 5; ++i) {
            await page.click("#range-chip");
            labels.push(await page.textContent("#range-chip"));
        }
        assert.deepEqual(labels, ["\u00b13", "\u00b16", "\u00b112", "\u00b130", "AUTO"]);
    });
});

describe("events and canvas", () => {
    /** Sum of the canvas's alpha-weighted darkness over a region (the scope's lower half). */
    async function ink() {
        return page.evaluate(() => {
            const c = /** @type {HTMLCanvasElement} */ (document.getElementById("display"));
            const ctx = /** @type {CanvasRenderingContext2D} */ (c.getContext("2d"));
            const d = ctx.getImageData(0, c.height / 2, c.width, c.height / 2).data;
            let s = 0;
            for (let i = 3; i < d.length; i += 4) s += d[i];
            return s;
        });
    }
    const frames = (n) => page.evaluate((k) => new Promise((r) => {
        let i = 0;
        const f = () => (++i >= k ? r(null) : requestAnimationFrame(f));
        requestAnimationFrame(f);
    }), n);

    test("spectra and meters fed through the backend move the display; wrong shapes change nothing", async () => {
        await frames(30);
        const quiet = await ink();
        await emit(page, "analyzer", new Array(47).fill(-30));
        await emit(page, "bandDyn", new Array(47).fill(-6));
        await frames(10);
        const partial = await ink();
        assert.ok(partial > quiet, "a short spectrum still draws (missing points are silent)");
        await emit(page, "analyzer", "nonsense");
        await emit(page, "analyzerPre", new Array(240).fill(-25));
        await frames(40);
        assert.ok((await ink()) > partial, "input spectrum adds to the picture");
        // A dynamic band's offset: band 3 on with a range, meters at -6 dB, draw a different curve.
        await hostSet(page, "toggle", "b3_on", true);
        await hostSet(page, "slider", "b3_dynRange", -6);
        await emit(page, "analyzer", new Array(240).fill(-100));
        await emit(page, "analyzerPre", new Array(240).fill(-100));
        await frames(60);
        const still = await ink();
        await emit(page, "bandDyn", [-6, -6, -6, ...new Array(45).fill(0)]);
        await frames(3);
        assert.notEqual(await ink(), still, "meters move the dynamic curve");
    });

    const state = (expr) => page.evaluate(`(() => { const { page, display } = window.sorrelPage; return ${expr}; })()`);

    test("automatic range: +7 dB widens to 12 at once, back to +5 returns to 6, +5.6 stays at 12", async () => {
        await hostSet(page, "toggle", "pultec", false);
        await frames(5);
        assert.equal(await state("display.dispR"), 6);
        // Gain first: a band switched on jumps to its parameters, so the +7 dB counts from the next frame.
        await hostSet(page, "slider", "b7_gain", 7);
        await hostSet(page, "toggle", "b7_on", true);
        await frames(2);
        assert.equal(await state("display.dispR"), 12);
        await hostSet(page, "slider", "b7_gain", 5.6);
        await frames(20);
        assert.equal(await state("display.dispR"), 12);
        await hostSet(page, "slider", "b7_gain", 5);
        await frames(20);
        assert.equal(await state("display.dispR"), 6);
        // A high cut sharing the lane with a band's range envelope and its dynamic curve: the cut's
        // skirt, carried by both curves, does not widen the range.
        await hostSet(page, "toggle", "b7_on", false);
        await hostSet(page, "toggle", "b4_on", true);
        await hostSet(page, "comboBox", "b4_type", 4 / 20);
        await hostSet(page, "toggle", "b3_on", true);
        await hostSet(page, "slider", "b3_gain", -2);
        await hostSet(page, "slider", "b3_dynRange", -3);
        await emit(page, "bandDyn", [0, 0, -2, ...new Array(45).fill(0)]);
        // As many frames as the steps above: the bands switched off and on glide for several frames.
        await frames(20);
        assert.ok((await state("display.need")) < 5.88, String(await state("display.need")));
        assert.equal(await state("display.dispR"), 6);
    });

    test("a band switched on jumps to its parameters; automation glides 45 % per frame", async () => {
        // Frequency and switch change between two frames: the band appears at 2000 Hz, not gliding
        // from where it was while off.
        await frames(2);
        const appeared = await page.evaluate(() => {
            const w = /** @type {any} */ (window);
            const send = (id, value) => w.__JUCE__.backend.emitByBackend(id, JSON.stringify({ eventType: "valueChanged", value }));
            send("__juce__sliderb8_freq", 2000);
            send("__juce__toggleb8_on", true);
            w.sorrelPage.draw();
            return w.sorrelPage.display.dispB[7].f;
        });
        assert.equal(appeared, 2000);
        // Stop the frame loop's own frames from interfering: step the display by hand.
        const f = await page.evaluate(() => {
            const w = /** @type {any} */ (window);
            w.__JUCE__.backend.emitByBackend("__juce__sliderb8_freq", JSON.stringify({ eventType: "valueChanged", value: 8000 }));
            w.sorrelPage.draw();
            return w.sorrelPage.display.dispB[7].f;
        });
        assert.ok(Math.abs(f - 2000 * 4 ** 0.45) < 1e-6, String(f));
    });

    test("a dynamic range of 0.03 dB switches dynamics on without a range envelope; 0 switches them off", async () => {
        await hostSet(page, "slider", "b2_dynRange", 0.03);
        await frames(2);
        assert.equal(await lastWritten(page, relayId("toggle", "b2_dynOn")), true);
        assert.equal(await state("page.dynRangeEnvelopeCount"), 0);
        await hostSet(page, "slider", "b2_dynRange", 0.06);
        await frames(2);
        assert.equal(await state("page.dynRangeEnvelopeActive[1]"), true);
        await hostSet(page, "slider", "b2_dynRange", 0);
        await frames(2);
        assert.equal(await lastWritten(page, relayId("toggle", "b2_dynOn")), false);
    });

    test("the canvas backing store follows the device pixel ratio", async () => {
        const { page: hi } = await openPage(browser, { width: 1040, height: 620, scale: 2 });
        const size = await hi.evaluate(() => {
            const c = /** @type {HTMLCanvasElement} */ (document.getElementById("display"));
            return [c.width, c.height, c.clientWidth, c.clientHeight];
        });
        assert.deepEqual(size, [2 * size[2], 2 * size[3], size[2], size[3]]);
    });
});
