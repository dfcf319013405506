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
export async function openPage(browser, { width = 1040, height = 620, scale = 1, colorScheme = "light" } = {}) {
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
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    await page.goto(url);
    await page.waitForFunction(() => document.querySelector("#band-fields .field") !== null);
    return { page, context, errors, refused };
}
