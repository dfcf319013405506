// Bundles the page into one self-contained HTML file: the script modules (with the front-end library)
// as one inline script and the style sheet inline, so the page needs no other resource and no network.
// Usage: node web/bundle.mjs OUTPUT

import { build } from "esbuild";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const output = process.argv[2];
if (!output) {
    console.error("usage: node web/bundle.mjs OUTPUT");
    process.exit(2);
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
const page = template
    .replace(linkTag, () => `<style>\n${css}</style>`)
    .replace(scriptTag, () => `<script>${script}</script>`);

mkdirSync(dirname(output), { recursive: true });
writeFileSync(output, page);
console.log(`bundle: ${output} (${page.length} bytes)`);
