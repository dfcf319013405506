// Launches Debian's Chromium through playwright-core (headless, no downloaded browser) and opens the
// bundled page in preview mode.

import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { isDeepStrictEqual } from "node:util";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
const require = createRequire(join(root, "web", "package.json"));
const { chromium } = require("playwright-core");

/** The bundled page: $SORREL_WEB_PAGE, else build/web/index.html. */
export const PAGE = process.env.SORREL_WEB_PAGE ?? join(root, "build", "web", "index.html");
export const CHROMIUM = process.env.SORREL_CHROMIUM ?? "/usr/bin/chromium";

/**
 * Starts the browser; `env` adds to its environment (a fontconfig configuration, for instance).
 * @param {{ env?: Record<string, string> }} [options]
 */
export async function launch({ env } = {}) {
    if (!existsSync(PAGE)) throw new Error(`${PAGE} is missing: build the sorrel_web_page target`);
    return chromium.launch({
        executablePath: CHROMIUM,
        headless: true,
        args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
            "--font-render-hinting=none"],
        env: env && { ...process.env, ...env },
    });
}

/**
 * Opens the page at a size and device pixel ratio; every request other than the page file is refused,
 * so the test also proves the page needs no network.
 * @param {import("playwright-core").Browser} browser
 */
export async function openPage(browser, { width = 1040, height = 620, scale = 1, colorScheme = "light", backend = null,
    editor = null } = {}) {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale,
        colorScheme: /** @type {"light"} */ (colorScheme) });
    const url = pathToFileURL(PAGE).href;
    const refused = [];
    await context.route("**/*", (route) => {
        if (route.request().url() === url) return route.continue();
        refused.push(route.request().url());
        return route.abort();
    });
    const page = await context.newPage();
    // Preview mode (no platform in the initialisation data), with the messages the page posts towards a
    // backend recorded so tests can see every parameter write and gesture.
    // With `backend` (the initialisation data of a plug-in), the page runs as inside the editor instead.
    // With `editor` (from fakeEditor) a stand-in editor also answers each relay's initial request and
    // echoes every value the page writes, as the parameter attachments do, so the page runs as in the
    // plug-in and its native calls are recorded.
    await page.addInitScript(([init, fake]) => {
        const w = /** @type {any} */ (window);
        w.__sent = [];
        const reply = (/** @type {string} */ id, /** @type {unknown} */ payload) =>
            setTimeout(() => w.__JUCE__.backend.emitByBackend(id, JSON.stringify(payload)), 0);
        w.__JUCE__ = { postMessage: (/** @type {string} */ m) => {
            const message = JSON.parse(m);
            w.__sent.push(message);
            if (!fake) return;
            const type = message.payload?.eventType;
            if (type === "requestInitialUpdate") for (const p of fake.answers[message.eventId] ?? []) reply(message.eventId, p);
            // The default preset: every relay back to the value it started with.
            else if (message.eventId === "__juce__invoke" && message.payload.name === "presetDefault")
                for (const [id, answers] of Object.entries(fake.answers)) reply(id, answers[1]);
            else if (type === "valueChanged") reply(message.eventId, { eventType: "valueChanged", value: message.payload.value });
        } };
        if (fake) w.__JUCE__.initialisationData = fake.init;
        else if (init) w.__JUCE__.initialisationData = init;
    }, [backend, editor]);
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(url);
    await page.waitForFunction(() => document.querySelector("#band-fields .field") !== null);
    await page.waitForFunction(() => /** @type {any} */ (window).sorrelPage?.display.firstFrameMs > 0);
    return { page, context, errors, refused };
}

/** Relay event ID of a parameter state. */
export function relayId(/** @type {"slider" | "toggle" | "comboBox"} */ kind, /** @type {string} */ id) {
    return `__juce__${kind}${id}`;
}

/**
 * The messages the page posted for one relay since the last call to `clearSent`.
 * @param {import("playwright-core").Page} page
 * @param {string} eventId
 */
export async function sent(page, eventId) {
    return page.evaluate((id) => /** @type {any} */ (window).__sent.filter((m) => m.eventId === id).map((m) => m.payload), eventId);
}

/** Forgets the recorded messages. */
export async function clearSent(/** @type {import("playwright-core").Page} */ page) {
    await page.evaluate(() => { /** @type {any} */ (window).__sent.length = 0; });
}

/** The last value the page wrote to a relay, or undefined. */
export async function lastWritten(/** @type {import("playwright-core").Page} */ page, /** @type {string} */ eventId) {
    const writes = (await sent(page, eventId)).filter((p) => p.eventType === "valueChanged");
    return writes.length ? writes[writes.length - 1].value : undefined;
}

/**
 * Sends an event to the page as the editor would (a relay's value, a spectrum, the meters).
 * @param {import("playwright-core").Page} page
 * @param {string} eventId
 * @param {unknown} payload
 */
export async function emit(page, eventId, payload) {
    await page.evaluate(([id, json]) => /** @type {any} */ (window).__JUCE__.backend.emitByBackend(id, json),
        [eventId, JSON.stringify(payload)]);
}

/** Sets a parameter as the host would. */
export async function hostSet(/** @type {import("playwright-core").Page} */ page, /** @type {"slider" | "toggle" | "comboBox"} */ kind,
    /** @type {string} */ id, /** @type {unknown} */ value) {
    await emit(page, relayId(kind, id), { eventType: "valueChanged", value });
}

/**
 * A stand-in editor for openPage's `editor`: all relays and native functions, each relay answering
 * with its range or choices and the given values, which "presetDefault" brings back.
 * @param {{ SLIDERS: Map<string, { start: number, end: number }>, TOGGLES: string[], COMBOS: Map<string, string[]> }} catalogue
 * @param {Map<string, number | boolean>} values
 */
export function fakeEditor({ SLIDERS, TOGGLES, COMBOS }, values) {
    /** @type {Record<string, unknown[]>} */
    const answers = {};
    let index = 0;
    for (const [id, r] of SLIDERS) answers[relayId("slider", id)] = [{ eventType: "propertiesChanged", start: r.start, end: r.end,
        skew: 1, name: id, label: "", numSteps: 0, interval: 0, parameterIndex: index++ }, { eventType: "valueChanged", value: values.get(id) }];
    for (const id of TOGGLES) answers[relayId("toggle", id)] = [{ eventType: "propertiesChanged", name: id, parameterIndex: index++ },
        { eventType: "valueChanged", value: values.get(id) }];
    for (const [id, choices] of COMBOS) answers[relayId("comboBox", id)] = [{ eventType: "propertiesChanged", name: id,
        parameterIndex: index++, choices }, { eventType: "valueChanged", value: Number(values.get(id)) / (choices.length - 1) }];
    return { init: pluginInit({ SLIDERS, TOGGLES, COMBOS }), answers };
}

/**
 * The initialisation data the plug-in's editor gives the page: the platform, every native function
 * and every relay of the catalogue.
 * @param {{ SLIDERS: Map<string, unknown>, TOGGLES: string[], COMBOS: Map<string, unknown> }} catalogue
 */
export function pluginInit({ SLIDERS, TOGGLES, COMBOS }) {
    return {
        __juce__platform: ["linux"],
        __juce__functions: ["returnFocusToHost", "setPultecOpen", "resizeTo", "soloBand", "presetDefault", "getHostFs"],
        __juce__registeredGlobalEventIds: [], __juce__sliders: [...SLIDERS.keys()], __juce__toggles: [...TOGGLES],
        __juce__comboBoxes: [...COMBOS.keys()],
    };
}

/**
 * Reads until the value deep-equals `expected`, then asserts it: the page shows what the host set on its
 * next frame, which a busy machine can hold back far longer than any fixed pause.
 * @param {() => Promise<unknown>} read
 * @param {unknown} expected
 * @param {string} [message]
 */
export async function settlesTo(read, expected, message, timeoutMs = 10000) {
    const deadline = Date.now() + timeoutMs;
    let actual = await read();
    while (!isDeepStrictEqual(actual, expected) && Date.now() < deadline) {
        await new Promise((resolve) => setTimeout(resolve, 20));
        actual = await read();
    }
    assert.deepEqual(actual, expected, message);
}

/** The native calls the page made, as [name, ...arguments]. */
export async function nativeCalls(/** @type {import("playwright-core").Page} */ page) {
    return page.evaluate(() => /** @type {any} */ (window).__sent.filter((m) => m.eventId === "__juce__invoke")
        .map((m) => [m.payload.name, ...m.payload.params]));
}

/**
 * Share of pixels that differ by more than `tolerance` in some channel between two PNG images (1 when
 * their sizes differ), computed in the page's own canvas.
 * @param {import("playwright-core").Page} page
 * @param {Buffer} a
 * @param {Buffer} b
 */
export async function differingShare(page, a, b, tolerance = 0) {
    return page.evaluate(async ([x, y, limit]) => {
        const load = async (/** @type {string} */ b64) => {
            const img = new Image();
            img.src = `data:image/png;base64,${b64}`;
            await img.decode();
            const c = document.createElement("canvas");
            c.width = img.width;
            c.height = img.height;
            const ctx = /** @type {CanvasRenderingContext2D} */ (c.getContext("2d"));
            ctx.drawImage(img, 0, 0);
            return ctx.getImageData(0, 0, c.width, c.height);
        };
        const [p, q] = [await load(/** @type {string} */ (x)), await load(/** @type {string} */ (y))];
        if (p.width !== q.width || p.height !== q.height) return 1;
        let differing = 0;
        for (let i = 0; i < p.data.length; i += 4) {
            const d = Math.max(Math.abs(p.data[i] - q.data[i]), Math.abs(p.data[i + 1] - q.data[i + 1]),
                Math.abs(p.data[i + 2] - q.data[i + 2]));
            if (d > /** @type {number} */ (limit)) ++differing;
        }
        return differing / (p.width * p.height);
    }, [a.toString("base64"), b.toString("base64"), tolerance]);
}
