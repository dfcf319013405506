// The display's arithmetic: spectrum and meter intake, smoothing, the automatic range, coordinates.

import assert from "node:assert/strict";
import { test } from "node:test";
import * as M from "../../../web/src/displayMath.js";

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);

test("spectrum points: silence, the 4.5 dB/octave tilt and the clamps at the ends of the axis", () => {
    near(M.spectrumCentre(239, 240), 19714, 1, "top centre");
    near(M.spectrumCentre(0, 240), 20.29, 0.01, "lowest centre");
    near(M.spectrumPoint(-20, 239, 240), -0.64, 0.01, "top point lifted 19.36 dB");
    assert.equal(M.spectrumPoint(0, 239, 240), 10);
    near(M.spectrumPoint(-30, 0, 240), -30 - 25.3, 0.05, "lowest point lowered 25.3 dB");
    for (const v of [-79.6, -79.5, -200, Number.NaN, Infinity, "x", null]) assert.equal(M.spectrumPoint(v, 120, 240), -90);
    near(M.spectrumPoint(-79.4, 120, 240), -79.4 + 4.5 * Math.log2(M.spectrumCentre(120, 240) / 1000), 1e-12, "just above silence");
});

test("spectrum targets: 1-2-1 smoothing, missing points silent, non-arrays ignored", () => {
    assert.equal(M.spectrumTargets({ length: 240 }), null);
    assert.equal(M.spectrumTargets("nope"), null);
    const values = new Array(240).fill(-100);
    values[100] = -40;
    const t = M.spectrumTargets(values);
    const raw = M.spectrumPoint(-40, 100, 240);
    near(t[100], 0.5 * raw + 0.5 * -90, 1e-12, "centre");
    near(t[99], 0.25 * raw + 0.75 * -90, 1e-12, "neighbour");
    assert.equal(t[98], -90);
    const short = M.spectrumTargets([-20]);
    near(short[0], 0.75 * M.spectrumPoint(-20, 0, 1) + 0.25 * -90, 1e-12, "end point uses itself");
    assert.equal(short[5], -90);
});

test("spectra rise by half the difference and fall by at most 0.55 dB per frame", () => {
    const shown = Float64Array.from([-90, 0]);
    M.stepSpectrum(shown, Float64Array.from([-50, -20]));
    assert.deepEqual([...shown], [-70, -0.55]);
});

test("meters: an array shorter than 48 is ignored; values that are not finite read 0 or -90", () => {
    assert.equal(M.meterValues(new Array(47).fill(1)), null);
    assert.equal(M.meterValues(null), null);
    const v = M.meterValues([Number.NaN, ...new Array(23).fill(-3), Infinity, ...new Array(23).fill(-20)]);
    assert.equal(v[0], 0);
    assert.equal(v[1], -3);
    assert.equal(v[24], -90);
    assert.equal(v[47], -20);
});

test("dynamic offsets: instant attack and sign change, 66 ms half-life release, snap below 0.005", () => {
    // Falling from -6 to 0 shows half after 66 ms, in frames of any length.
    let shown = -6;
    for (let t = 0; t < 66; t += 16.5) shown = M.stepDynamic(shown, 0, M.releaseFactor(16.5));
    near(shown, -3, 1e-9, "half after 66 ms");
    assert.equal(M.stepDynamic(-6, -8, M.releaseFactor(16)), -8);
    assert.equal(M.stepDynamic(-6, 2, M.releaseFactor(16)), 2);
    assert.equal(M.stepDynamic(0.009, 0, 0.5), 0);
    assert.equal(M.stepDynamic(0.004, 0.004, 0.5), 0);
});

test("nodes glide 45 % of the remaining distance per frame, as a ratio for frequency and Q", () => {
    const next = M.glide({ f: 100, g: 0, q: 1 }, { f: 10000, g: 10, q: 4 });
    near(next.f, 100 * 100 ** 0.45, 1e-9, "f");
    near(next.g, 4.5, 1e-12, "g");
    near(next.q, 4 ** 0.45, 1e-12, "q");
});

test("automatic range: rests at 6, grows at once, shrinks only within 90 % of the smaller step", () => {
    assert.equal(M.autoRange(0, 6), 6);
    assert.equal(M.autoRange(7, 6), 12);
    assert.equal(M.autoRange(5, 12), 6);
    assert.equal(M.autoRange(5.6, 12), 12);
    assert.equal(M.autoRange(5.88, 6), 6);
    assert.equal(M.autoRange(5.89, 6), 12);
    assert.equal(M.autoRange(29, 12), 30);
    assert.equal(M.autoRange(40, 12), 30);
    assert.equal(M.autoRange(0, 3), 6, "never +/-3");
});

test("coordinates: 20 Hz to 20 kHz across the width, the range 20 px inside top and bottom", () => {
    assert.equal(M.X(20, 1000), 0);
    near(M.X(20000, 1000), 1000, 1e-9, "right edge");
    near(M.Fof(M.X(632, 1000), 1000), 632, 1e-9, "inverse");
    assert.equal(M.Fof(-5, 1000), 20);
    assert.equal(M.Y(6, 400, 6), 20);
    assert.equal(M.Y(-9, 400, 6), 380);
    assert.equal(M.Y(0, 400, 6), 200);
    assert.deepEqual(M.gridLevels(3), [1.5, 3]);
    assert.deepEqual(M.gridLevels(30), [15, 30]);
    assert.deepEqual([1.5, -3, 0, 12].map(M.levelLabel), ["+1.5", "-3", "0", "+12"]);
});
