// The page's response-curve math against golden responses written by the processor's own design
// library (tests/web/WebGoldenResponses.cpp), and against the display's own stated numbers.

import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import * as C from "../../../web/src/curves.js";
import { laneSignatures, nodeDb } from "../../../web/src/curveCache.js";

const golden = JSON.parse(readFileSync(new URL("../golden-responses.json", import.meta.url), "utf8"));

/** A band view with the given fields. */
function eq(fields) {
    return { kas: false, on: true, type: 0, f: 1000, g: 0, q: 1, slope: 0, color: 0, chan: 0, ...fields };
}
function kas(fields) {
    return { ...eq(fields), kas: true };
}

/** A curve context with every global term neutral but those of `v`. */
function context(v = {}) {
    return C.curveContext({ phaseMode: 0, amount: 100, tilt: 0, airLevel: 0, airTone: 1, pultec: null, satQuality: 0,
        hostFs: 48000, satTab: false, ...v });
}

/** What the page draws for one golden case at f. */
function pageDb(c, ctx, f) {
    if (c.band) return C.bandMag(eq(c.band), f, c.phaseMode === 3, 1);
    if (c.kas) return C.kasMag(ctx, kas(c.kas), f);
    return C.laneMag(ctx, f, [], 0, "eq");
}

/**
 * Tolerances, by what the page evaluates. Where the page runs the processor's own design or analogue
 * form, 0.01 dB. Where the Part gives a display approximation of a digital design, the measured
 * agreement: the low cut's analogue Butterworth sections and the global tilt's analogue shelves follow
 * the 48 kHz designs within 0.01 dB; "Flat Tilt" drawn as a straight line stays within 0.25 dB of the
 * processor's four shelves; "Band Pass" on the unwarped axis within 0.1 dB up to 2.5 f0 (above, the
 * bilinear design's warping towards Nyquist takes over); steep bells (bellSlopeDb) agree at the centre
 * and beyond 2.5 octaves within 0.1 dB but have narrower skirts than the processor's steep bell
 * design in between, so only those regions are compared.
 */
function tolerance(c, f) {
    if (c.tol > 0) return c.tol;
    if (c.name.startsWith("low cut") || c.name.startsWith("global tilt")) return 0.01;
    if (c.name === "flat tilt") return 0.25;
    if (c.name === "band pass") return f <= 2.5 * c.band.f ? 0.1 : null;
    if (c.name.startsWith("steep bell")) {
        const octaves = Math.abs(Math.log2(f / c.band.f));
        return octaves < 0.01 || octaves >= 2.5 ? 0.1 : null;
    }
    throw new Error(`no tolerance for ${c.name}`);
}

test("every golden case agrees with the processor's design within its tolerance", () => {
    assert.ok(golden.cases.length > 100);
    const failures = [];
    for (const c of golden.cases) {
        const ctx = context({ phaseMode: c.phaseMode ?? 0, tilt: c.tilt ?? 0, pultec: c.pultec ?? null,
            hostFs: c.hostFs ?? 48000, satQuality: c.satQuality ?? 0 });
        golden.frequencies.forEach((f, i) => {
            const tol = tolerance(c, f);
            // Deep stop bands (below -60 dB) are not compared: rounding dominates there.
            if (tol === null || c.db[i] < -60) return;
            const v = pageDb(c, ctx, f);
            if (!(Math.abs(v - c.db[i]) <= tol)) failures.push(`${c.name} at ${f.toFixed(1)} Hz: ${v} vs ${c.db[i]}`);
        });
    }
    assert.deepEqual(failures, []);
});

test("the centre of a steep bell has the band's gain, and a steeper slope narrows it", () => {
    let previous = Infinity;
    for (const slope of [0, 1, 2, 7]) {
        const b = eq({ g: 6, slope });
        assert.ok(Math.abs(C.bandMag(b, 1000, false, 1) - 6) < 1e-9);
        const skirt = C.bandMag(b, 600, false, 1);
        assert.ok(skirt < previous, `slope ${slope}`);
        previous = skirt;
    }
});

test("flat tilt: -6 dB below 31.62 Hz and +5.204 dB at 20 kHz for g 6 at 1 kHz", () => {
    assert.equal(C.flatTiltDb(31.5, 1000, 6), -6);
    assert.equal(C.flatTiltDb(20, 1000, 6), -6);
    assert.ok(C.flatTiltDb(32, 1000, 6) > -6);
    assert.ok(Math.abs(C.flatTiltDb(1000 * 2 ** -4.983, 1000, 6) + 6) < 1e-3);
    assert.ok(Math.abs(C.flatTiltDb(20000, 1000, 6) - 5.204) < 5e-4);
    assert.equal(C.flatTiltDb(1000, 1000, 6), 0);
});

test("a high cut is the 48 kHz design whatever the host rate; a low cut the analogue Butterworth", () => {
    const hc = eq({ type: 4, f: 1000, q: 0.7071, slope: 1 });
    const at44 = [500, 1000, 8000, 20000].map((f) => C.bandOnlyMag(context({ hostFs: 44100 }), hc, f));
    assert.deepEqual([500, 1000, 8000, 20000].map((f) => C.bandOnlyMag(context({ hostFs: 96000 }), hc, f)), at44);
    // The 48 kHz design's zeros pull the top end far below the analogue 24 dB/oct slope.
    assert.ok(at44[3] < -100);
    const lc = eq({ type: 3, f: 100, q: 1, slope: 0 });
    assert.ok(Math.abs(C.bandMag(lc, 100, false, 1) - -3.0103) < 1e-3);
    assert.ok(Math.abs(C.bandMag(lc, 50, false, 1) - C.lcDb(50, 100, Math.SQRT1_2)) < 1e-12);
});

test("cut/boost mode: cut targets on the warped axis, boost targets on the unwarped axis", () => {
    const cutBell = eq({ g: -6, q: 1 });
    assert.equal(C.bandMag(cutBell, 3000, true, 1), 20 * Math.log10(C.maatOrangeMagnitude(0, 3000, 1000, -6, 1, 48000, 0)));
    assert.ok(Math.abs(C.bandMag(cutBell, 1000, true, 1) - -6) < 0.01);
    const boost = eq({ g: 6, q: 1 });
    const expected = 20 * Math.log10(C.maatBellMagnitude(3000 / 1000, 6, 10 ** (-3 / 40)));
    assert.equal(C.bandMag(boost, 3000, true, 1), expected);
    assert.ok(Math.abs(C.bandMag(boost, 1000, true, 1) - 6) < 1e-9);
    // A bell's slope is ignored by the cut target.
    assert.equal(C.bandMag(eq({ g: -6, slope: 7 }), 700, true, 1), C.bandMag(cutBell, 700, true, 1));
    // Sword: Q times 0.857 in this mode only.
    const sword = eq({ type: 7, g: 5, q: 2 });
    assert.equal(C.bandMag(sword, 1300, true, 1), C.bandMag({ ...sword, q: 2 * 0.857 }, 1300, false, 1));
    assert.notEqual(C.bandMag(sword, 1300, true, 1), C.bandMag(sword, 1300, false, 1));
    // Shelves of either sign: the low shelf boost is G times the high shelf of -g.
    const ls = eq({ type: 1, g: 6, q: 0.8 });
    assert.ok(Math.abs(C.bandMag(ls, 20, true, 1) - 6) < 0.01);
});

test("the amount scales gain types only", () => {
    const bell = eq({ g: 6 });
    assert.ok(Math.abs(C.bandMag(bell, 1000, false, 0.5) - 3) < 1e-9);
    const notch = eq({ type: 5, q: 3 });
    assert.equal(C.bandMag(notch, 900, false, 0.5), C.bandMag(notch, 900, false, 1));
});

test("lanes: tilt, air and the passive section only on lane 0 outside the kas layer", () => {
    const pultec = { lowBoost: 5, lowAtten: 0, highBoost: 4, bandwidth: 5, highAtten: 0, lowFreq: 1, highFreq: 3,
        attenSel: 1, unity: true };
    const ctx = context({ tilt: 4, airLevel: 50, airTone: 1, pultec });
    const bands = [eq({ g: 3, chan: 0 }), eq({ g: 2, chan: 1, f: 300 }), kas({ type: 0, g: 6, f: 2000 })];
    const f = 8000;
    const extra = C.globalTermsDb(ctx, f);
    assert.ok(Math.abs(extra) > 1);
    assert.equal(C.laneMag(ctx, f, bands, 0, "eq"), C.bandMag(bands[0], f, false, 1) + extra);
    assert.equal(C.laneMag(ctx, f, bands, 1, "eq"), C.bandMag(bands[1], f, false, 1));
    assert.equal(C.laneMag(ctx, f, bands, 2, "all"), 0);
    assert.equal(C.laneMag(ctx, f, bands, 0, "kas"), C.kasMag(ctx, bands[2], f));
    assert.equal(C.laneMag(ctx, f, bands, 0, "all"),
        C.bandMag(bands[0], f, false, 1) + C.kasMag(ctx, bands[2], f) + extra);
    // Air: the highpass added in phase, 20 log10 (1 + m) far above the corner.
    const air = context({ airLevel: 100, airTone: 2 });
    assert.ok(Math.abs(C.globalTermsDb(air, 1e7) - 20 * Math.log10(2)) < 1e-3);
    assert.ok(C.globalTermsDb(air, 20) < 0.01);
    assert.equal(C.laneMag(context(), f, [{ ...bands[0], on: false }], 0, "eq"), 0);
});

test("node positions: cut nodes on their own curve, others on their lane's sum with the band moved", () => {
    const ctx = context({ tilt: 2 });
    const bands = [eq({ g: 4, f: 500 }), eq({ type: 4, f: 3000 }), eq({ g: -3, f: 4000, chan: 2 })];
    assert.equal(C.nodeCurveDb(ctx, 1, bands, 3000, 0, 1), C.bandOnlyMag(ctx, { ...bands[1], f: 3000 }, 3000));
    const moved = bands.slice();
    moved[0] = { ...bands[0], f: 800, g: 5 };
    assert.equal(C.nodeCurveDb(ctx, 0, bands, 800, 5, 1), C.laneMag(ctx, 800, moved, 0, "eq"));
    assert.equal(C.nodeCurveDb(ctx, 2, bands, 4000, -3, 1), C.bandMag(bands[2], 4000, false, 1));
    const sat = context({ tilt: 2, satTab: true });
    const withKas = [...bands, kas({ g: 5, f: 1000 })];
    assert.equal(C.editCurveMag(sat, 1000, withKas), C.kasMag(sat, withKas[3], 1000));
    assert.equal(C.editCurveMag(ctx, 1000, withKas), C.laneMag(ctx, 1000, bands, 0, "eq"));
});

test("saturation bands: gain held in [0, 12], no curve for shapeless types, rate times oversampling", () => {
    const ctx = context({ hostFs: 44100, satQuality: 0 });
    assert.ok(Math.abs(C.kasMag(ctx, kas({ g: -3 }), 1000)) < 1e-12);
    assert.ok(Math.abs(C.kasMag(ctx, kas({ g: 20 }), 1000) - 12) < 1e-9);
    assert.equal(C.kasMag(ctx, kas({ type: 3, g: 6 }), 1000), 0);
    const hs = kas({ type: 2, g: 6, f: 15000 });
    const at1 = C.kasMag(ctx, hs, 20000);
    assert.notEqual(C.kasMag(context({ hostFs: 44100, satQuality: 2 }), hs, 20000), at1);
    // Only the rate the section runs at counts: 8 x 44.1 kHz is 4 x 88.2 kHz.
    assert.equal(C.kasMag(context({ hostFs: 44100, satQuality: 2 }), hs, 20000),
        C.kasMag(context({ hostFs: 88200, satQuality: 1 }), hs, 20000));
});

test("the shelf cache empties after 128 designs and gives the same results", () => {
    C.PRO_SHELF_CACHE.clear();
    const shelf = eq({ type: 2, f: 3000, g: 5, q: 2 });
    const before = C.bandMag(shelf, 9000, false, 1);
    for (let i = 0; i < 127; ++i) C.bandMag(eq({ type: 1, f: 100 + i, g: 3 }), 50, false, 1);
    assert.equal(C.PRO_SHELF_CACHE.size, 128);
    C.bandMag(eq({ type: 1, f: 5000, g: 3 }), 50, false, 1);
    assert.equal(C.PRO_SHELF_CACHE.size, 1);
    assert.equal(C.bandMag(shelf, 9000, false, 1), before);
});

test("the passive section is 0 dB when off and adds its make-up gain unless unity is on", () => {
    assert.equal(C.pultecMag(context(), 1000), 0);
    const flat = { lowBoost: 0, lowAtten: 0, highBoost: 0, bandwidth: 5, highAtten: 0, lowFreq: 1, highFreq: 3,
        attenSel: 1, unity: false };
    assert.ok(Math.abs(C.pultecMag(context({ pultec: flat }), 100) - 20 * Math.log10(1.1406690713)) < 1e-4);
    const unity = context({ pultec: { ...flat, unity: true, lowBoost: Number.NaN, bandwidth: Number.NaN } });
    assert.ok(Math.abs(C.pultecMag(unity, 100)) < 1e-4);
});

test("a context guards raw values, keeps what is left out and never changes the one it came from", () => {
    const base = context({ hostFs: 44100, tilt: 3 });
    const cases = [
        [{ phaseMode: 3 }, { combined: true }],
        [{ phaseMode: 3.7 }, { combined: true }],
        [{ phaseMode: 9 }, { combined: true }],
        [{ phaseMode: Number.NaN }, { combined: false }],
        [{ amount: 250 }, { amt: 2 }],
        [{ amount: -5 }, { amt: 0 }],
        [{ amount: Number.NaN }, { amt: 1 }],
        [{ tilt: Infinity }, { tilt: 0 }],
        [{ airLevel: Number.NaN }, { airLevel: 0 }],
        [{ airTone: 5 }, { airTone: 2 }],
        [{ satQuality: -1 }, { satQuality: 0 }],
        [{ hostFs: 96000 }, { hostFs: 96000 }],
        [{ hostFs: 0 }, { hostFs: 44100 }],
        [{ hostFs: Number.NaN }, { hostFs: 44100 }],
        [{ hostFs: -Infinity }, { hostFs: 44100 }],
        [{}, { tilt: 3, hostFs: 44100, amt: 1, combined: false }],
    ];
    for (const [raw, expected] of cases) {
        const next = C.curveContext(raw, base);
        for (const [field, v] of Object.entries(expected)) assert.equal(next[field], v, JSON.stringify(raw));
    }
    assert.equal(base.hostFs, 44100);
    assert.equal(base.tilt, 3);
    assert.ok(Object.isFrozen(base));
    assert.equal(C.curveContext({}).hostFs, 48000);
});

test("two contexts used side by side give each its own curves", () => {
    const pultec = { lowBoost: 6, lowAtten: 2, highBoost: 5, bandwidth: 4, highAtten: 3, lowFreq: 2, highFreq: 4,
        attenSel: 0, unity: false };
    const bands = [eq({ g: -5, f: 400 }), eq({ g: 4, f: 2500, type: 2 }), kas({ type: 2, g: 6, f: 12000 })];
    const make = () => [
        context({ phaseMode: 3, amount: 60, tilt: 2, airLevel: 40, pultec, hostFs: 44100, satQuality: 0 }),
        context({ phaseMode: 0, amount: 150, tilt: -3, airLevel: 0, pultec: null, hostFs: 96000, satQuality: 2,
            satTab: true }),
    ];
    const curve = (ctx) => [30, 180, 1000, 6000, 19000].map((f) => [
        C.laneMag(ctx, f, bands, 0), C.editCurveMag(ctx, f, bands), C.nodeCurveDb(ctx, 1, bands, f, 3, 1),
        C.globalTermsDb(ctx, f), C.pultecMag(ctx, f), C.bandOnlyMag(ctx, bands[2], f),
    ]).flat();
    // Each alone, with nothing else built or evaluated in between ...
    const aloneA = curve(make()[0]);
    const aloneB = curve(make()[1]);
    assert.notDeepEqual(aloneA, aloneB);
    // ... and both built first, then evaluated in turn, value by value.
    const [a, b] = make();
    const fa = curve(a), fb = curve(b), again = curve(a);
    assert.deepEqual(fa, aloneA);
    assert.deepEqual(fb, aloneB);
    assert.deepEqual(again, aloneA);
});

test("the passive model is worked out once per setting and follows every change of it", () => {
    const pultec = { lowBoost: 6, lowAtten: 0, highBoost: 4, bandwidth: 5, highAtten: 0, lowFreq: 1, highFreq: 3,
        attenSel: 1, unity: false };
    const first = context({ pultec });
    assert.ok(first.passiveModel);
    // The page reads the parameters afresh each frame: an equal setting reuses the model.
    const same = C.curveContext({ pultec: { ...pultec }, tilt: 1 }, first);
    assert.equal(same.passiveModel, first.passiveModel);
    assert.equal(C.curveContext({ tilt: 2 }, first).passiveModel, first.passiveModel);
    const louder = C.curveContext({ pultec: { ...pultec, lowBoost: 9 } }, first);
    assert.notEqual(louder.passiveModel, first.passiveModel);
    assert.ok(C.pultecMag(louder, 40) > C.pultecMag(first, 40) + 1);
    const off = C.curveContext({ pultec: null }, louder);
    assert.equal(off.passiveModel, null);
    assert.equal(C.pultecMag(off, 40), 0);
    // Back on after being off: the model of this setting again, not one left over.
    const back = C.curveContext({ pultec }, off);
    assert.equal(C.pultecMag(back, 40), C.pultecMag(first, 40));
});

test("a cached node follows the other bands of its lane, saturation bands included", () => {
    const ctx = context();
    // Node 0 of each pair sits on the sum of its lane; node 1 changes under it.
    for (const make of [eq, kas]) {
        const bands = [make({ f: 1000, g: 6 }), make({ f: 1400, g: 3 })];
        const before = nodeDb(ctx, 0, bands, laneSignatures(ctx, bands));
        bands[1] = make({ f: 1400, g: 9 });
        const after = nodeDb(ctx, 0, bands, laneSignatures(ctx, bands));
        assert.notEqual(after, before);
        assert.equal(after, C.nodeCurveDb(ctx, 0, bands, 1000, 6, 1), make === kas ? "saturation" : "eq");
    }
});
