// Screenshots of the page in headless Chromium at the editor's default and largest sizes, light and dark,
// compared with the references in tests/web/references (a pixel-difference threshold). Run with
// SORREL_UPDATE_REFERENCES=1 to write the references again (and the copies in docs/ for the README).

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { COMBOS, SLIDERS, TOGGLES } from "../../../web/src/catalogue.js";
import { differingShare, launch, openPage, pluginInit } from "./browser.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const references = join(here, "..", "references");
const docs = join(here, "..", "..", "..", "docs");
const update = process.env.SORREL_UPDATE_REFERENCES === "1";

/** A pixel differs when a channel moves by more than this; a picture fails above this share of them. */
const CHANNEL_TOLERANCE = 40;
const MAX_DIFFERING_SHARE = 0.004;

/** @type {import("playwright-core").Browser} */ let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const sceneScript = readFileSync(join(here, "..", "scene.js"), "utf8");

/** Applies the shared scene and lets the spectra, the range and the colour transitions settle. */
async function scene(page, dark) {
    await page.addScriptTag({ content: sceneScript });
    await page.evaluate((d) => /** @type {any} */ (window).applyScene(d), dark);
    await page.evaluate(() => new Promise((r) => {
        let i = 0;
        const f = () => (++i >= 120 ? r(null) : requestAnimationFrame(f));
        requestAnimationFrame(f);
    }));
    await page.waitForTimeout(400);
}

const cases = [
    { width: 1040, height: 620, dark: false },
    { width: 1040, height: 620, dark: true },
    { width: 2080, height: 1240, dark: false },
    { width: 2080, height: 1240, dark: true },
];

for (const c of cases) {
    const name = `page-${c.dark ? "dark" : "light"}-${c.width}x${c.height}.png`;
    test(`screenshot ${name} matches its reference`, async () => {
        const { page, context, errors } = await openPage(browser, { width: c.width, height: c.height });
        await scene(page, c.dark);
        const shot = await page.screenshot();
        const reference = join(references, name);
        if (update || !existsSync(reference)) {
            mkdirSync(references, { recursive: true });
            writeFileSync(reference, shot);
            if (c.width === 1040) copyFileSync(reference, join(docs, `page-${c.dark ? "dark" : "light"}.png`));
            assert.ok(update, `${name} had no reference; written, commit it`);
        }
        const share = await differingShare(page, shot, readFileSync(reference), CHANNEL_TOLERANCE);
        assert.ok(share <= MAX_DIFFERING_SHARE, `${name}: ${(share * 100).toFixed(2)} % of pixels differ by more than ${CHANNEL_TOLERANCE}`);
        assert.deepEqual(errors, []);
        await context.close();
    });
}

// The page as the plug-in opens it: the initialisation data of the editor and every relay answered with
// its parameter's range and default, as the plug-in's relays answer (taken from sorrel-render's list of
// parameters), no audio. The editor host tests compare the plug-in's window with this reference, so
// WebKitGTK showing the page from inside the plug-in is held to what Chromium draws.
const render = process.env.SORREL_RENDER;
test("screenshot page-plugin-defaults-1040x620.png matches its reference", { skip: !render && "SORREL_RENDER is not set" }, async () => {
    const parameters = JSON.parse(execFileSync(/** @type {string} */ (render), ["--list-params", "--json"], { encoding: "utf8" }));
    const backend = pluginInit({ SLIDERS, TOGGLES, COMBOS });
    const { page, context, errors } = await openPage(browser, { backend });
    /** @type {[string, object][]} */
    const events = [];
    for (const p of parameters) {
        if (SLIDERS.has(p.id)) {
            const id = `__juce__slider${p.id}`;
            events.push([id, { eventType: "propertiesChanged", start: p.min, end: p.max, skew: 1, name: p.name, label: p.unit,
                numSteps: 0, interval: p.step ?? 0, parameterIndex: p.index - 1 }]);
            events.push([id, { eventType: "valueChanged", value: p.default }]);
        } else if (TOGGLES.includes(p.id)) {
            const id = `__juce__toggle${p.id}`;
            events.push([id, { eventType: "propertiesChanged", name: p.name, parameterIndex: p.index - 1 }]);
            events.push([id, { eventType: "valueChanged", value: p.default > 0.5 }]);
        } else if (COMBOS.has(p.id)) {
            const id = `__juce__comboBox${p.id}`;
            const choices = /** @type {string[]} */ (COMBOS.get(p.id));
            events.push([id, { eventType: "propertiesChanged", name: p.name, parameterIndex: p.index - 1, choices }]);
            events.push([id, { eventType: "valueChanged", value: p.default / Math.max(1, choices.length - 1) }]);
        }
    }
    assert.equal(events.length, 2 * 527);
    await page.evaluate((list) => {
        for (const [id, payload] of list) /** @type {any} */ (window).__JUCE__.backend.emitByBackend(id, JSON.stringify(payload));
    }, events);
    await page.evaluate(() => new Promise((r) => {
        let i = 0;
        const f = () => (++i >= 120 ? r(null) : requestAnimationFrame(f));
        requestAnimationFrame(f);
    }));
    await page.waitForTimeout(400);
    const shot = await page.screenshot();
    const name = "page-plugin-defaults-1040x620.png";
    const reference = join(references, name);
    if (update || !existsSync(reference)) {
        writeFileSync(reference, shot);
        assert.ok(update, `${name} had no reference; written, commit it`);
    }
    const share = await differingShare(page, shot, readFileSync(reference), CHANNEL_TOLERANCE);
    assert.ok(share <= MAX_DIFFERING_SHARE, `${name}: ${(share * 100).toFixed(2)} % of pixels differ by more than ${CHANNEL_TOLERANCE}`);
    assert.deepEqual(errors, []);
    await context.close();
});
