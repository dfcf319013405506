// Launches Debian's Chromium through playwright-core (headless, no downloaded browser) and opens the
// bundled page in preview mode.

import { existsSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "..");
const require = createRequire(join(root, "web", "package.json"));
const { chromium } = require("playwright-core");

/** The bundled page: $SORREL_WEB_PAGE, else build/web/index.html. */
export const PAGE = process.env.SORREL_WEB_PAGE ?? join(root, "build", "web", "index.html");
export const CHROMIUM = process.env.SORREL_CHROMIUM ?? "/usr/bin/chromium";

/** Starts the browser. */
export async function launch() {
    if (!existsSync(PAGE)) throw new Error(`${PAGE} is missing: build the sorrel_web_page target`);
    return chromium.launch({
        executablePath: CHROMIUM,
        headless: true,
        args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
            "--font-render-hinting=none"],
    });
}

/**
 * Opens the page at a size and device pixel ratio; every request other than the page file is refused,
 * so the test also proves the page needs no network.
 * @param {import("playwright-core").Browser} browser
 */
export async function openPage(browser, { width = 1040, height = 620, scale = 1, colorScheme = "light", backend = null } = {}) {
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
    await page.addInitScript((init) => {
        const w = /** @type {any} */ (window);
        w.__sent = [];
        w.__JUCE__ = { postMessage: (/** @type {string} */ m) => w.__sent.push(JSON.parse(m)) };
        if (init) w.__JUCE__.initialisationData = init;
    }, backend);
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
