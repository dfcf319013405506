// The page's typefaces: every character it shows is drawn with the faces the bundle embeds, at the weight
// the style sheet asks for, every embedded face is used, and the page draws the same pixels whether or
// not the machine has Inter and JetBrains Mono installed.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { fileURLToPath } from "node:url";
import { TYPES } from "../../../web/src/constants.js";
import { differingShare, hostSet, launch, openPage } from "./browser.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const manifest = JSON.parse(readFileSync(join(here, "..", "..", "..", "web", "fonts.json"), "utf8"));
const sceneScript = readFileSync(join(here, "..", "scene.js"), "utf8");

/** The installed families the embedded faces come from, as fontconfig names them. */
const INSTALLED = ["Inter", "JetBrains Mono"];

/** A fontconfig configuration: the system's, with every installed face of those families rejected. */
function hidingConfig() {
    const folder = mkdtempSync(join(tmpdir(), "sorrel-fonts-"));
    const file = join(folder, "fonts.conf");
    const patterns = INSTALLED.map((f) => `<pattern><patelt name="family"><string>${f}</string></patelt></pattern>`);
    writeFileSync(file, `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
  <selectfont><rejectfont>${patterns.join("")}</rejectfont></selectfont>
</fontconfig>
`);
    return file;
}

/** The family fontconfig gives for a name, under a configuration file (undefined: the system's). */
function fcMatch(/** @type {string} */ family, /** @type {string | undefined} */ config) {
    return execFileSync("fc-match", ["-f", "%{family[0]}", family],
        { encoding: "utf8", env: config ? { ...process.env, FONTCONFIG_FILE: config } : process.env });
}

/** @type {import("playwright-core").Browser} */ let browser;
/** @type {import("playwright-core").Browser} */ let hidden;
/** @type {string} */ let hidingFile;
before(async () => {
    hidingFile = hidingConfig();
    browser = await launch();
    hidden = await launch({ env: { FONTCONFIG_FILE: hidingFile } });
});
after(async () => {
    await browser.close();
    await hidden.close();
    rmSync(dirname(hidingFile), { recursive: true, force: true });
});

/**
 * The page in each state that shows text the others do not: the three panes, every menu, a value in
 * text entry, and a selected cut band with its slope label on the canvas.
 * @type {[string, (page: import("playwright-core").Page) => Promise<void>][]}
 */
const STATES = [
    ["the band pane", async () => {}],
    ["the type menu", async (page) => { await page.click("#type-button"); }],
    ["the preset menu", async (page) => { await page.keyboard.press("Escape"); await page.click("#preset"); }],
    ["a value in text entry", async (page) => {
        await page.keyboard.press("Escape");
        await page.dblclick("#band-fields .field:last-child");
        await page.locator("#band-fields input").waitFor();
    }],
    ["a node's context menu and a cut band's slope label", async (page) => {
        await page.keyboard.press("Escape");
        const sel = await page.evaluate(() => /** @type {any} */ (window).sorrelPage.page.sel);
        await hostSet(page, "toggle", `b${sel + 1}_on`, true);
        await hostSet(page, "comboBox", `b${sel + 1}_type`, TYPES.indexOf("LOW CUT") / (TYPES.length - 1));
        const node = await (await page.waitForFunction((i) =>
            /** @type {any} */ (window).sorrelPage.nodePoints().find((/** @type {any} */ p) => p.index === i), sel)).jsonValue();
        await page.click("#display", { button: "right", position: { x: node.x, y: node.y } });
    }],
    ["the passive pane", async (page) => { await page.keyboard.press("Escape"); await page.click("#tab-pultec"); }],
    ["the saturation pane", async (page) => { await page.click("#tab-stage"); }],
    ["the texture menu", async (page) => { await page.click("#chip-texture"); }],
];

test("every character the page shows is drawn with an embedded face at the weight it asks for; every face is used", async () => {
    const { page, context, errors } = await openPage(browser);
    const cdp = await context.newCDPSession(page);
    await cdp.send("DOM.enable");
    await cdp.send("CSS.enable");
    /** @type {Map<string, Set<string>>} family name -> weights embedded */
    const embedded = new Map(manifest.families.map((/** @type {any} */ f) =>
        [f.family, new Set(f.faces.map((/** @type {any} */ face) => String(face.weight)))]));
    let checked = 0;
    for (const [state, enter] of STATES) {
        await enter(page);
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        // Every element, with the user-agent shadow trees (a text box's own text lives in one).
        const { root } = await cdp.send("DOM.getDocument", { depth: -1, pierce: true });
        /** @type {{ nodeId: number, text: boolean }[]} */
        const elements = [];
        const walk = (/** @type {any} */ node) => {
            const children = node.children ?? [];
            const text = children.some((/** @type {any} */ c) => c.nodeType === 3 && c.nodeValue.trim() !== "");
            if (node.nodeType === 1) elements.push({ nodeId: node.nodeId, text });
            for (const child of [...children, ...(node.shadowRoots ?? [])]) walk(child);
        };
        walk(root);
        for (const { nodeId, text } of elements) {
            // The fonts of the text laid out in the element's box (Chromium counts some of its
            // descendants' text there too), which must all be web fonts...
            const { fonts } = await cdp.send("CSS.getPlatformFontsForNode", { nodeId });
            if (fonts.length === 0) continue;
            const { outerHTML } = await cdp.send("DOM.getOuterHTML", { nodeId });
            const where = `${state}: ${outerHTML.slice(0, 120)}`;
            for (const font of fonts)
                assert.ok(font.isCustomFont, `${where}: ${font.glyphCount} glyphs drawn with the machine's ${font.familyName}`);
            // ...and, for an element holding text itself, the family and weight its style asks for,
            // which must be an embedded face (else the browser draws the nearest weight instead).
            if (!text) continue;
            const { computedStyle } = await cdp.send("CSS.getComputedStyleForNode", { nodeId });
            const style = Object.fromEntries(computedStyle.map((p) => [p.name, p.value]));
            const family = style["font-family"].split(",")[0].trim().replace(/^"|"$/g, "");
            assert.ok(embedded.has(family), `${where} asks first for ${family}, which is not embedded`);
            assert.ok(embedded.get(family)?.has(style["font-weight"]),
                `${where} asks for weight ${style["font-weight"]} of ${family}, which is not embedded`);
            ++checked;
        }
    }
    assert.ok(checked > 100, `only ${checked} elements with text were seen`);
    // Faces load when something is drawn with them, so each one that is loaded is used (the canvas's
    // labels included); a face nothing draws is weight in the page for nothing.
    const faces = await page.evaluate(() => [...document.fonts].map((f) => `${f.family} ${f.weight} ${f.status}`));
    assert.deepEqual(faces, manifest.families.flatMap((/** @type {any} */ f) =>
        f.faces.map((/** @type {any} */ face) => `${f.family} ${face.weight} loaded`)));
    assert.deepEqual(errors, []);
    await context.close();
});

test("the page draws the same pixels with the machine's Inter and JetBrains Mono hidden", async () => {
    // Not vacuous: the machine has both families (the build embeds them from the same packages), and the
    // configuration hides them from fontconfig, so a page that used the installed fonts would differ.
    for (const family of INSTALLED) {
        assert.equal(fcMatch(family, undefined), family, `${family} is not installed`);
        assert.notEqual(fcMatch(family, hidingFile), family, `the configuration does not hide ${family}`);
    }
    /** @type {Map<string, Buffer>[]} */
    const shots = [];
    for (const b of [browser, hidden]) {
        const { page, context, errors } = await openPage(b);
        await page.addScriptTag({ content: sceneScript });
        await page.evaluate(() => /** @type {any} */ (window).applyScene(false));
        const taken = new Map();
        for (const tab of ["band", "pultec", "stage"]) {
            await page.click(`#tab-${tab}`);
            await page.evaluate(() => new Promise((r) => {
                let i = 0;
                const f = () => (++i >= 60 ? r(null) : requestAnimationFrame(f));
                requestAnimationFrame(f);
            }));
            await page.waitForTimeout(400);
            taken.set(tab, await page.screenshot());
        }
        assert.deepEqual(errors, []);
        shots.push(taken);
        await context.close();
    }
    const { page, context } = await openPage(browser);
    for (const [tab, shot] of shots[0]) {
        const share = await differingShare(page, shot, /** @type {Buffer} */ (shots[1].get(tab)));
        assert.equal(share, 0, `${tab}: ${(share * 100).toFixed(3)} % of the pixels differ`);
    }
    await context.close();
});
