// Bundles the page into one self-contained HTML file: the script modules (with the front-end library)
// as one inline script and the style sheet inline, led by the typefaces of web/fonts.json cut down to
// the characters the page's sources contain (scripts/subset-fonts.py), so the page needs no other
// resource and no network, and draws its text with the same faces on every machine.
// Usage: node web/bundle.mjs OUTPUT ($SORREL_PYTHON: a Python with fontTools, default /usr/bin/python3)

import { build } from "esbuild";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const output = process.argv[2];
if (!output) {
    console.error("usage: node web/bundle.mjs OUTPUT");
    process.exit(2);
}
const python = process.env.SORREL_PYTHON ?? "/usr/bin/python3";

/** Printable ASCII is kept whole in the fonts: values users type, names and units the plug-in sends. */
const ASCII_FIRST = 0x20;
const ASCII_LAST = 0x7e;
/** Beyond ASCII, characters from here up (past the C1 controls) are kept when the sources hold them. */
const LATIN1_PRINTABLE = 0xa0;
const LAST_CODE_POINT = 0x10ffff;

/**
 * Every code point the page can draw: printable ASCII and each other character in the sources, written
 * out, escaped in the script (esbuild writes it in ASCII, as \xB1 and \u2212) or as a character reference.
 * @param {string[]} texts
 */
function pageCodePoints(...texts) {
    const points = new Set();
    for (let c = ASCII_FIRST; c <= ASCII_LAST; ++c) points.add(c);
    const escape = /\\x([0-9a-fA-F]{2})|\\u([0-9a-fA-F]{4})|\\u\{([0-9a-fA-F]+)\}|&#x([0-9a-fA-F]+);|&#([0-9]+);/g;
    for (const text of texts) {
        const decoded = text.replace(escape, (_, x, u, braced, hex, dec) => {
            const c = dec ? Number(dec) : parseInt(x ?? u ?? braced ?? hex, 16);
            return c <= LAST_CODE_POINT ? String.fromCodePoint(c) : "";
        });
        for (const ch of decoded) {
            const c = /** @type {number} */ (ch.codePointAt(0));
            if (c >= LATIN1_PRINTABLE) points.add(c);
        }
    }
    return [...points].sort((a, b) => a - b);
}

const result = await build({
    entryPoints: [join(here, "src", "main.js")],
    bundle: true,
    format: "iife",
    minify: process.env.SORREL_WEB_NO_MINIFY !== "1",
    target: ["chrome100", "safari15"],
    write: false,
    legalComments: "inline",
    logLevel: "error",
});
const script = result.outputFiles[0].text.replace(/<\/script/gi, "<\\/script");
const css = readFileSync(join(here, "style.css"), "utf8");
const template = readFileSync(join(here, "index.html"), "utf8");

const linkTag = '<link rel="stylesheet" href="style.css">';
const scriptTag = '<script type="module" src="src/main.js"></script>';
if (!template.includes(linkTag) || !template.includes(scriptTag)) {
    console.error("bundle: index.html lacks the style sheet link or the script tag to replace");
    process.exit(1);
}

const fonts = execFileSync(python, [join(here, "..", "scripts", "subset-fonts.py"), join(here, "fonts.json")], {
    input: JSON.stringify(pageCodePoints(template, css, script)),
    encoding: "utf8",
    maxBuffer: 64 << 20,
    stdio: ["pipe", "pipe", "inherit"],
});

const page = template
    .replace(linkTag, () => `<style>\n${fonts}${css}</style>`)
    .replace(scriptTag, () => `<script>${script}</script>`);

mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, page);
console.log(`bundle: ${output} (${page.length} bytes)`);
