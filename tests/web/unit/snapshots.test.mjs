// Snapshots, the undo stack with its 400 ms grouping and 60-step limit, and the A/B slots, on a small
// fake parameter set with a clock the test moves.

import assert from "node:assert/strict";
import { test } from "node:test";
import { CompareSlots, UNDO_LIMIT, UndoStack, snapshotChanges } from "../../../web/src/snapshots.js";

/** A parameter set whose writes record an undo point first, as the page's writers do. */
function fixture() {
    const params = { sliders: new Map([["gain", 0], ["freq", 1000]]), toggles: new Map([["on", false]]), combos: new Map([["type", 0]]) };
    let t = 0;
    const writes = [];
    const take = () => ({ sliders: new Map(params.sliders), toggles: new Map(params.toggles), combos: new Map(params.combos) });
    const apply = (s) => {
        const c = snapshotChanges(take(), s);
        for (const kind of ["sliders", "toggles", "combos"])
            for (const [id, v] of c[kind]) {
                writes.push(id);
                write(kind, id, v);
            }
    };
    const undo = new UndoStack(take, apply, () => t);
    const write = (kind, id, v) => {
        undo.mark();
        params[kind].set(id, v);
    };
    return { params, undo, write, writes, take, tick: (ms) => { t += ms; } };
}

test("snapshot changes: only what differs beyond 1e-6, unknown IDs ignored", () => {
    const a = { sliders: new Map([["x", 1], ["y", 2]]), toggles: new Map([["t", true]]), combos: new Map([["c", 3]]) };
    const b = { sliders: new Map([["x", 1 + 5e-7], ["y", 2.1], ["z", 9]]), toggles: new Map([["t", false]]), combos: new Map([["c", 3]]) };
    assert.deepEqual(snapshotChanges(a, b), { sliders: [["y", 2.1]], toggles: [["t", false]], combos: [] });
});

test("undo: writes within 400 ms are one step, a longer gap starts the next; applying records nothing", () => {
    const f = fixture();
    for (let i = 1; i <= 10; ++i) {
        f.write("sliders", "gain", i);
        f.tick(399);
    }
    f.tick(2);
    f.write("toggles", "on", true);
    f.tick(500);
    f.write("combos", "type", 4);
    assert.equal(f.undo.stack.length, 3);
    f.undo.undo();
    assert.equal(f.params.combos.get("type"), 0);
    assert.equal(f.undo.stack.length, 2, "applying pushed nothing");
    f.undo.undo();
    assert.equal(f.params.toggles.get("on"), false);
    assert.equal(f.params.sliders.get("gain"), 10);
    f.undo.undo();
    assert.equal(f.params.sliders.get("gain"), 0, "ten moves undone as one");
    f.undo.undo();
    assert.equal(f.params.sliders.get("gain"), 0, "an empty stack does nothing");
});

test("undo keeps the latest 60 steps; force records even right after a write", () => {
    const f = fixture();
    for (let i = 1; i <= UNDO_LIMIT + 5; ++i) {
        f.tick(401);
        f.write("sliders", "freq", 1000 + i);
    }
    assert.equal(f.undo.stack.length, UNDO_LIMIT);
    while (f.undo.stack.length) f.undo.undo();
    assert.equal(f.params.sliders.get("freq"), 1005, "the oldest five steps were dropped");
    f.tick(10);
    f.undo.force();
    f.tick(10);
    f.undo.force();
    assert.equal(f.undo.stack.length, 2);
});

test("A/B: an empty slot keeps the sound, switching back restores A, COPY fills the other slot", () => {
    const f = fixture();
    const ab = new CompareSlots(f.undo);
    f.write("sliders", "gain", 3);
    ab.select("B");
    assert.equal(ab.current, "B");
    assert.equal(f.params.sliders.get("gain"), 3, "B was empty: the current settings carry over");
    f.tick(1000);
    f.write("sliders", "gain", -5);
    f.write("toggles", "on", true);
    ab.select("B");
    assert.equal(f.params.sliders.get("gain"), -5, "clicking the current slot does nothing");
    ab.select("A");
    assert.deepEqual([f.params.sliders.get("gain"), f.params.toggles.get("on")], [3, false]);
    ab.select("B");
    assert.deepEqual([f.params.sliders.get("gain"), f.params.toggles.get("on")], [-5, true]);
    ab.copy();
    f.tick(1000);
    f.write("sliders", "gain", 7);
    ab.select("A");
    assert.equal(f.params.sliders.get("gain"), -5, "A holds the copy of B");
    f.tick(1000);
    f.undo.undo();
    assert.equal(f.params.sliders.get("gain"), 7, "the switch itself is undoable");
});
