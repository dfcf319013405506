// The page with a backend behind it, as inside the editor: it binds all 527 relays, asks for the host
// sample rate once, takes "hostFs", writes through the relays' ranges and answers nothing of preview mode.

import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { COMBOS, SLIDERS, TOGGLES } from "../../../web/src/catalogue.js";
import { clearSent, emit, launch, openPage, pluginInit, relayId, sent, settlesTo } from "./browser.mjs";

/** @type {import("playwright-core").Browser} */ let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const backend = pluginInit({ SLIDERS, TOGGLES, COMBOS });

test("all 527 relays are bound, getHostFs is asked once and its answer and hostFs events are taken", async () => {
    const { page, errors } = await openPage(browser, { backend });
    const all = await page.evaluate(() => /** @type {any} */ (window).__sent);
    const requested = new Set(all.filter((m) => m.payload?.eventType === "requestInitialUpdate").map((m) => m.eventId));
    assert.equal(SLIDERS.size + TOGGLES.length + COMBOS.size, 527);
    assert.equal(requested.size, 527);
    for (const id of ["b24_dynRange", "kb24_chan", "plHighAtten", "pultecUnity", "engine"])
        assert.ok([...requested].some((r) => r.endsWith(id)), id);
    const invokes = all.filter((m) => m.eventId === "__juce__invoke");
    assert.deepEqual(invokes.map((m) => m.payload.name), ["getHostFs"]);
    const fs = () => page.evaluate(() => /** @type {any} */ (window).sorrelPage.curves().hostFs);
    assert.equal(await fs(), 48000);
    await emit(page, "__juce__complete", { promiseId: invokes[0].payload.resultId, result: 0 });
    assert.equal(await fs(), 48000, "0 (not prepared yet) is not a rate");
    await emit(page, "hostFs", 96000);
    assert.equal(await fs(), 96000);
    await emit(page, "hostFs", "fast");
    assert.equal(await fs(), 96000);
    assert.deepEqual(errors, []);
});

test("writes go through the relay's range and interval, inside a gesture", async () => {
    const { page } = await openPage(browser, { backend });
    const out = relayId("slider", "output");
    await emit(page, out, { eventType: "propertiesChanged", start: -24, end: 24, skew: 1, name: "Output", label: "",
        numSteps: 481, interval: 0.1, parameterIndex: 3 });
    await emit(page, out, { eventType: "valueChanged", value: -1.5 });
    await clearSent(page);
    const box = await page.locator("#knob-out").boundingBox();
    assert.ok(box);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, -100);
    const messages = await sent(page, out);
    assert.deepEqual(messages.map((m) => m.eventType), ["sliderDragStarted", "valueChanged", "sliderDragEnded"]);
    // -1.5 + 0.48 on the relay's 0.1 grid.
    assert.ok(Math.abs(messages[1].value - -1.0) < 1e-9, String(messages[1].value));
    // Nothing is echoed locally: the knob shows the backend's value until the backend answers.
    await emit(page, out, { eventType: "valueChanged", value: -1.0 });
    await settlesTo(() => page.textContent("#out-value"), "\u22121.0 dB");
});

test("dynamics are switched only from values that have arrived, never from placeholders", async () => {
    const { page } = await openPage(browser, { backend });
    const dynOn = relayId("toggle", "b1_dynOn");
    // The switch arrives on before its range: nothing is written while the range is a placeholder.
    await emit(page, dynOn, { eventType: "valueChanged", value: true });
    await page.waitForTimeout(30);
    assert.deepEqual((await sent(page, dynOn)).filter((m) => m.eventType === "valueChanged"), []);
    await emit(page, relayId("slider", "b1_dynRange"), { eventType: "valueChanged", value: -6 });
    await page.waitForTimeout(30);
    assert.deepEqual((await sent(page, dynOn)).filter((m) => m.eventType === "valueChanged"), []);
    // A range brought to 0 by the host then switches the dynamics off.
    await emit(page, relayId("slider", "b1_dynRange"), { eventType: "valueChanged", value: 0 });
    await page.waitForTimeout(30);
    assert.deepEqual((await sent(page, dynOn)).filter((m) => m.eventType === "valueChanged").map((m) => m.value), [false]);
});
