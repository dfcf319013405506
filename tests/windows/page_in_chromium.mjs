// The editor's page with the Windows editor's own backend script in Chromium, the engine WebView2 is
// built on: window.chrome.webview is stood in for by a recorder, the page is served at
// https://juce.backend/ from the files the Windows editor served (EditorWebView2Test.cpp left them
// in FOLDER), and nothing else is reachable. The page must run without an error and ask the editor,
// through window.chrome.webview, for the state of every parameter it binds.
//
//   node page_in_chromium.mjs FOLDER
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const require = createRequire(join(root, "web", "package.json"));
const { chromium } = require("playwright-core");

const folder = process.argv[2];
const script = readFileSync(join(folder, "backend-script.js"), "utf8");
const files = new Map([
    ["https://juce.backend/", ["index.html", "text/html"]],
    ["https://juce.backend/index.html", ["index.html", "text/html"]],
    ["https://juce.backend/juce-frontend.js", ["juce-frontend.js", "text/javascript"]],
    ["https://juce.backend/check_native_interop.js", ["check_native_interop.js", "text/javascript"]],
]);
// The parameters the page binds through relays: at least this many initial requests must arrive.
const minimumRequests = 500;
const timeoutMs = 60000;

const browser = await chromium.launch({
    executablePath: process.env.SORREL_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update"],
});
let failed = false;
try {
    const context = await browser.newContext({ viewport: { width: 1040, height: 620 } });
    const refused = [];
    await context.route("**/*", (route) => {
        const entry = files.get(route.request().url().split(/[?#]/)[0]);
        if (entry === undefined) {
            refused.push(route.request().url());
            return route.abort();
        }
        return route.fulfill({ status: 200, contentType: entry[1], body: readFileSync(join(folder, entry[0])) });
    });
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(String(error)));
    // WebView2's channel, recording what the page posts; then the editor's script, as WebView2 adds it
    // to every new document.
    await page.addInitScript(() => {
        const w = /** @type {any} */ (window);
        w.__posted = [];
        w.chrome = w.chrome ?? {};
        w.chrome.webview = { postMessage: (/** @type {string} */ text) => w.__posted.push(text) };
    });
    await page.addInitScript({ content: script });
    await page.goto("https://juce.backend/");
    await page.waitForFunction((n) => /** @type {any} */ (window).__posted.length >= n, minimumRequests,
        { timeout: timeoutMs });

    const posted = await page.evaluate(() => /** @type {any} */ (window).__posted);
    const messages = posted.map((/** @type {string} */ text) => JSON.parse(text));
    const initial = messages.filter((m) => m.payload?.eventType === "requestInitialUpdate");
    const gain = initial.some((m) => m.eventId === "__juce__sliderb1_gain");
    const platform = await page.evaluate(() => /** @type {any} */ (window).__JUCE__.initialisationData.__juce__platform[0]);
    console.log(`page in Chromium: ${posted.length} messages through window.chrome.webview, ` +
        `${initial.length} initial requests, platform ${platform}, ${errors.length} errors, ${refused.length} refused`);
    if (errors.length > 0) console.error(errors.join("\n"));
    if (refused.length > 0) console.error(`refused: ${refused.join(" ")}`);
    failed = errors.length > 0 || initial.length < minimumRequests || !gain || platform !== "windows";
} catch (error) {
    console.error(String(error));
    failed = true;
} finally {
    await browser.close();
}
process.exit(failed ? 1 : 0);
