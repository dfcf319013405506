// The pointer gestures' arithmetic: hit tests, drag, wheel, solo and range maps, cycles, new band types.

import assert from "node:assert/strict";
import { test } from "node:test";
import * as G from "../../../web/src/gestureMath.js";

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);

test("hit test: the nearest node strictly inside the radius; rectangles in either direction", () => {
    const nodes = [{ index: 3, x: 100, y: 100 }, { index: 7, x: 112, y: 100 }, { index: 30, x: 400, y: 50 }];
    assert.equal(G.nearestBand(nodes, 104, 100), 3);
    assert.equal(G.nearestBand(nodes, 107, 100), 7);
    assert.equal(G.nearestBand(nodes, 400, 69.9), 30);
    assert.equal(G.nearestBand(nodes, 400, 70), -1, "exactly 20 px away is outside");
    assert.equal(G.nearestBand(nodes, 400, 80, 36), 30, "wider radius (the toolbar's)");
    assert.equal(G.nearestBand([], 0, 0), -1);
    assert.deepEqual(G.nodesInRect(nodes, { x0: 120, y0: 120, x1: 90, y1: 40 }), [3, 7]);
    assert.deepEqual(G.nodesInRect(nodes, { x0: 0, y0: 0, x1: 50, y1: 50 }), []);
    assert.equal(G.rubberBandCounts({ x0: 0, y0: 0, x1: 6, y1: -6 }), false);
    assert.equal(G.rubberBandCounts({ x0: 0, y0: 0, x1: 0, y1: 6.5 }), true);
});

test("drag maths: three decades across the width, gain over the range, Shift a quarter, clamps", () => {
    const W = 1000, H = 440, r = 12;
    near(1000 * G.freqRatio(W / 3, 1, W), 10000, 1e-9, "a third of the width is a decade");
    near(1000 * G.freqRatio(W / 3, G.fineOf(true), W), 1000 * Math.pow(10, 0.25), 1e-9, "Shift");
    assert.equal(G.fineOf(false), 1);
    near(G.gainDelta(-200, 1, r, H), 12, 1e-12, "up by the half height less 20 px is the full range");
    near(G.gainDelta(100, 0.25, r, H), -1.5, 1e-12, "down with Shift");
    assert.equal(G.clampFreq(5), 20);
    assert.equal(G.clampFreq(1e6), 20000);
    assert.deepEqual([G.clampGain(-30, false), G.clampGain(30, false), G.clampGain(-3, true), G.clampGain(30, true)], [-18, 18, 0, 12]);
    assert.deepEqual([G.clampQ(0.01, false), G.clampQ(100, false), G.clampQ(100, true)], [0.1, 80, 10]);
});

test("Q gestures: direction by type and gain, wheel notches", () => {
    near(G.qDragFactor(10, 1, 0, 3), Math.exp(0.12), 1e-12, "down raises a boosting bell's Q");
    near(G.qDragFactor(10, 1, 0, -3), Math.exp(-0.12), 1e-12, "and lowers a cutting bell's");
    near(G.qDragFactor(10, 0.25, 1, 3), Math.exp(-0.03), 1e-12, "and a shelf's, finer with Shift");
    near(G.wheelQFactor(2), 1.08 * 1.08, 1e-12, "two notches up");
    near(G.wheelQFactor(-1), 0.93, 1e-12, "one notch down");
    assert.deepEqual([G.pillWheelQFactor(true, true), G.pillWheelQFactor(false, true), G.pillWheelQFactor(false, false)], [1.02, 0.985, 0.93]);
});

test("solo hold: 100 px right is 1000^(1/8), a quarter of that in octaves with Shift; Q up the screen", () => {
    const start = { x: 200, y: 200, f: 1000, q: 1 };
    near(G.soloTune(start, 300, 200, false).f / 1000, 2.371, 0.001, "plain");
    near(G.soloTune(start, 300, 200, true).f / 1000, 1.241, 0.001, "Shift");
    near(G.soloTune(start, 200, 125, false).q, Math.pow(800, 0.125), 1e-9, "75 px up");
    assert.deepEqual(G.soloTune(start, 5000, 5000, false), { f: 20000, q: 0.1 });
});

test("dynamic-range pill: 48 dB over 300 px upwards, frequency over 800 px, Shift four times finer, clamps", () => {
    const v = G.rangeDragStep({ range: 0, f: 1000 }, 0, -30, false);
    near(v.range, 4.8, 1e-12, "30 px up");
    near(G.rangeDragStep({ range: 0, f: 1000 }, 0, -30, true).range, 1.2, 1e-12, "with Shift");
    near(G.rangeDragStep({ range: 0, f: 1000 }, 800, 0, false).f, 20000, 1e-9, "three decades clamped");
    assert.equal(G.rangeDragStep({ range: 20, f: 1000 }, 0, -300, false).range, 24);
    assert.equal(G.rangeDragStep({ range: -20, f: 1000 }, 0, 300, false).range, -24);
});

test("type and slope cycles; types outside a cycle go to its start", () => {
    const eq = [0, 1, 3, 2, 4].map((t) => G.cycleType(t, false));
    assert.deepEqual(eq, [1, 3, 2, 4, 0]);
    assert.deepEqual([0, 1, 2].map((t) => G.cycleType(t, true)), [1, 2, 0]);
    assert.equal(G.cycleType(13, false), 0);
    assert.equal(G.cycleType(3, true), 0);
    assert.equal(G.cycleSlope(0, 8), 0, "bell wraps from 96 dB to 12 dB");
    assert.equal(G.cycleSlope(0, 3), 0, "a bell at 6 dB goes to the start");
    assert.equal(G.cycleSlope(3, 9), 3, "cut wraps from brickwall to 6 dB");
    assert.equal(G.cycleSlope(4, 3), 0);
    assert.equal(G.cycleSlope(1, 0), null, "shelves do nothing");
});

test("new band types: cuts at the edges on a double-click in the EQ layer, shelves otherwise", () => {
    const W = 1000;
    const cases = [[50, false, true, 3], [950, false, true, 4], [500, false, true, 0], [50, false, false, 1],
        [950, false, false, 2], [50, true, true, 1], [950, true, true, 2], [120, false, true, 0], [119, false, true, 3]];
    for (const [x, kas, dbl, type] of cases) assert.equal(G.newBandType(x, W, kas, dbl), type, `${x} ${kas} ${dbl}`);
});
