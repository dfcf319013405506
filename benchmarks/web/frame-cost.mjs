// Frame cost of the page's display in headless Chromium: all 24 EQ bands and 24 kas bands on, spectra
// running, once with the bands at rest and once with every band moved by automation every frame (so no
// cached curve can be reused). Also the page's size (raw and zlib-compressed) and the time from
// navigation to the first drawn frame. Usage: node benchmarks/web/frame-cost.mjs [FRAMES]

import { readFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import { PAGE, emit, hostSet, launch, openPage } from "../../tests/web/chromium/browser.mjs";

const frames = Number(process.argv[2] ?? 300);
const html = readFileSync(PAGE);
console.log(`page: ${html.length} bytes, ${deflateSync(html, { level: 9 }).length} bytes zlib-compressed`);

const browser = await launch();
const { page } = await openPage(browser);
await page.waitForFunction(() => /** @type {any} */ (window).sorrelPage.display.firstFrameMs > 0);
const firstFrame = await page.evaluate(() => {
    const nav = /** @type {PerformanceNavigationTiming} */ (performance.getEntriesByType("navigation")[0]);
    return { domContentLoaded: nav.domContentLoadedEventEnd, first: /** @type {any} */ (window).sorrelPage.display.firstFrameMs };
});
const types = [0, 1, 2, 4, 3, 13, 7, 8, 14, 15, 17, 18, 5, 6, 10, 11, 12, 19, 20, 16, 0, 2, 1, 0];
for (let n = 1; n <= 24; ++n) {
    await hostSet(page, "toggle", `b${n}_on`, true);
    await hostSet(page, "comboBox", `b${n}_type`, types[n - 1] / 20);
    await hostSet(page, "slider", `b${n}_gain`, ((n % 7) - 3) * 1.5);
    await hostSet(page, "comboBox", `b${n}_chan`, (n % 3) / 2);
    await hostSet(page, "toggle", `kb${n}_on`, true);
    await hostSet(page, "slider", `kb${n}_gain`, 2 + (n % 5));
}
await hostSet(page, "slider", "b4_dynRange", -6);
const spectrum = Array.from({ length: 240 }, (_, i) => -30 - i / 12 + 3 * Math.sin(i / 5));

/** Mean and worst time of `draw` over the frames, in ms. */
async function measure(moving) {
    return page.evaluate(async ([count, spec, move]) => {
        const w = /** @type {any} */ (window);
        const times = [];
        for (let i = 0; i < count; ++i) {
            w.__JUCE__.backend.emitByBackend("analyzer", JSON.stringify(spec.map((v) => v + Math.sin(i + v))));
            w.__JUCE__.backend.emitByBackend("bandDyn", JSON.stringify(Array.from({ length: 48 }, (_, k) => (k < 24 ? -3 * Math.sin(i / 7) : -20))));
            if (move)
                for (let n = 1; n <= 24; ++n)
                    w.__JUCE__.backend.emitByBackend(`__juce__sliderb${n}_gain`, JSON.stringify({ eventType: "valueChanged", value: Math.sin(i / 9 + n) * 6 }));
            await new Promise((r) => requestAnimationFrame(r));
            const t0 = performance.now();
            w.sorrelPage.draw();
            times.push(performance.now() - t0);
        }
        times.sort((a, b) => a - b);
        return { mean: times.reduce((a, b) => a + b, 0) / times.length, median: times[times.length >> 1], p95: times[Math.floor(times.length * 0.95)] };
    }, [frames, spectrum, moving]);
}

await emit(page, "analyzerPre", spectrum);
const rest = await measure(false);
const moving = await measure(true);
const fmt = (r) => `mean ${r.mean.toFixed(2)} ms, median ${r.median.toFixed(2)} ms, 95th percentile ${r.p95.toFixed(2)} ms`;
console.log(`frame, bands at rest:  ${fmt(rest)}`);
console.log(`frame, bands moving:   ${fmt(moving)}`);
console.log(`navigation to DOMContentLoaded ${firstFrame.domContentLoaded.toFixed(1)} ms, to the first drawn frame ${firstFrame.first.toFixed(1)} ms`);
await browser.close();
