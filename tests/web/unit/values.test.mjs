// The value fields' arithmetic: drags, slope steps and the reading of typed text.

import assert from "node:assert/strict";
import { test } from "node:test";
import * as V from "../../../web/src/valueText.js";

const near = (a, b, tol, what) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} vs ${b}`);

test("typed text: what is accepted and what is refused", () => {
    const eqHz = { kas: false, shownKHz: false };
    const eqK = { kas: false, shownKHz: true };
    const kas = { kas: true, shownKHz: false };
    /** @type {[string, import("../../../web/src/valueText.js").FieldName, object, number | null][]} */
    const cases = [
        ["2.5k", "FREQ", eqHz, 2500], ["2.5 kHz", "FREQ", eqHz, 2500], ["2.5K", "FREQ", eqHz, 2500],
        ["50", "FREQ", eqK, 20000], ["50", "FREQ", eqHz, 50], ["120", "FREQ", eqK, 120], ["1.5", "FREQ", eqK, 1500],
        ["440 Hz", "FREQ", eqHz, 440], ["3", "FREQ", eqHz, 20], ["1e9", "FREQ", eqHz, 20], ["1e9", "GAIN", eqHz, 18],
        ["-6", "GAIN", eqHz, -6], ["\u22126.5", "GAIN", eqHz, -6.5], ["\u221230 dB", "GAIN", eqHz, -18], ["+4.25dB", "GAIN", eqHz, 4.25],
        ["-3", "AMOUNT", kas, 0], ["20", "AMOUNT", kas, 12], ["20", "BOOST", eqHz, 18], ["-2", "BOOST", eqHz, 0],
        ["0", "Q", eqHz, 0.1], ["100", "Q", eqHz, 80], ["100", "Q", kas, 10], ["0.71", "Q", eqHz, 0.71], ["12", "ATTEN", eqHz, 10],
        ["", "GAIN", eqHz, null], ["   ", "FREQ", eqHz, null], ["NaN", "GAIN", eqHz, null], ["abc", "Q", eqHz, null],
        ["k", "FREQ", eqHz, null], ["-", "GAIN", eqHz, null], ["\u2212", "GAIN", eqHz, null], ["Infinity", "Q", eqHz, null],
        [".", "Q", eqHz, null],
    ];
    for (const [text, field, context, want] of cases) {
        const got = V.parseTyped(text, field, /** @type {any} */ (context));
        if (want === null) assert.equal(got, null, `${JSON.stringify(text)} ${field}`);
        else near(/** @type {number} */ (got), want, 1e-9, `${JSON.stringify(text)} ${field}`);
    }
});

test("text offered for typing: kHz with 2 decimals from 1000 Hz, else an integer; gain and Q 1 decimal", () => {
    assert.deepEqual([V.editText("FREQ", 1234), V.editText("FREQ", 999.6), V.editText("GAIN", -3.25), V.editText("Q", 0.707)],
        ["1.23", "1000", "-3.3", "0.7"]);
});

test("field drags: a 3 px dead zone, then each field's scale, four times finer with Shift", () => {
    assert.equal(V.dragDistance(3), null);
    assert.equal(V.dragDistance(-3), null);
    assert.equal(V.dragDistance(10), 7);
    assert.equal(V.dragDistance(-10), -7);
    near(V.dragFieldValue("FREQ", 100, 800, 1, false), 20000, 1e-9, "three decades clamped");
    near(V.dragFieldValue("FREQ", 100, 800, 4, false), 100 * Math.pow(1000, 0.25), 1e-9, "fine");
    near(V.dragFieldValue("GAIN", 0, 100, 1, false), 12, 1e-12, "36 dB over 300 px");
    near(V.dragFieldValue("AMOUNT", 0, 100, 1, true), 4, 1e-12, "12 dB over 300 px");
    near(V.dragFieldValue("BOOST", 0, -100, 1, false), 0, 1e-12, "held at 0");
    near(V.dragFieldValue("Q", 1, 600, 1, false), 80, 1e-9, "Q clamped");
    near(V.dragFieldValue("Q", 1, 300, 1, true), Math.sqrt(100), 1e-9, "kas Q over 0.1..10");
    near(V.dragFieldValue("ATTEN", 2, 30, 1, false), 3, 1e-12, "passive attenuation, linear");
});

test("slope drag steps one slope per 28 px from the current one, held at the ends", () => {
    assert.equal(V.dragSlope(3, 27, 1), 3);
    assert.equal(V.dragSlope(3, 28, 1), 0, "6 -> 12 dB");
    assert.equal(V.dragSlope(0, 56, 1), 1, "12 -> 24 dB");
    assert.equal(V.dragSlope(0, -28, 1), 3);
    assert.equal(V.dragSlope(0, -28 * 5, 1), 3, "held at 6 dB");
    assert.equal(V.dragSlope(8, 28 * 5, 1), 9, "held at brickwall");
    assert.equal(V.dragSlope(0, 28 * 4, 4), 4, "fine: 112 px is one step, 12 -> 18 dB");
});
