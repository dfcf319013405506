// Snapshots of every parameter the page binds, shared by the undo stack and the A/B comparison slots,
// and both of those. Pure: the page supplies a function that takes a snapshot and one that applies it.

/**
 * Every parameter by ID: the scaled value of each continuous one, the switch of each toggle and the
 * index of each choice.
 * @typedef {{ sliders: Map<string, number>, toggles: Map<string, boolean>, combos: Map<string, number> }} Snapshot
 */

/** Continuous values closer than this count as equal when a snapshot is applied. */
export const SNAPSHOT_TOLERANCE = 1e-6;

/**
 * The writes that turn `current` into `target`: continuous values that differ by more than 1e-6,
 * toggles and choices that differ. Parameters missing from either side are left alone.
 * @param {Snapshot} current
 * @param {Snapshot} target
 * @returns {{ sliders: [string, number][], toggles: [string, boolean][], combos: [string, number][] }}
 */
export function snapshotChanges(current, target) {
    /** @type {[string, number][]} */ const sliders = [];
    /** @type {[string, boolean][]} */ const toggles = [];
    /** @type {[string, number][]} */ const combos = [];
    for (const [id, v] of target.sliders) {
        const now = current.sliders.get(id);
        if (now !== undefined && !(Math.abs(now - v) <= SNAPSHOT_TOLERANCE)) sliders.push([id, v]);
    }
    for (const [id, v] of target.toggles) {
        const now = current.toggles.get(id);
        if (now !== undefined && now !== v) toggles.push([id, v]);
    }
    for (const [id, v] of target.combos) {
        const now = current.combos.get(id);
        if (now !== undefined && now !== v) combos.push([id, v]);
    }
    return { sliders, toggles, combos };
}

/** Undo points kept at most, and the gap after which a write starts a new undo step (ms). */
export const UNDO_LIMIT = 60;
export const UNDO_GROUP_MS = 400;

/**
 * The undo stack: a snapshot from before each burst of writes. Writes with gaps of at most 400 ms
 * form one burst, so one UNDO restores the state before it. Nothing is recorded while a snapshot is
 * applied. There is no redo.
 */
export class UndoStack {
    /**
     * @param {() => Snapshot} take takes a snapshot of the parameters as they are now
     * @param {(s: Snapshot) => void} apply writes a snapshot's differing parameters
     * @param {() => number} now the clock in ms
     */
    constructor(take, apply, now) {
        this.take = take;
        this.applyFn = apply;
        this.now = now;
        /** @type {Snapshot[]} */
        this.stack = [];
        this.lastWriteT = -Infinity;
        this.applying = false;
    }

    /** Called before every write of the page: records a snapshot when the last write is over 400 ms old. */
    mark() {
        if (this.applying) return;
        const t = this.now();
        if (t - this.lastWriteT > UNDO_GROUP_MS) this.push();
        this.lastWriteT = t;
    }

    /** Records a snapshot whatever the time since the last write (before a preset, an A/B switch). */
    force() {
        if (this.applying) return;
        this.push();
        this.lastWriteT = this.now();
    }

    push() {
        this.stack.push(this.take());
        if (this.stack.length > UNDO_LIMIT) this.stack.shift();
    }

    /** Restores the latest snapshot; does nothing on an empty stack. */
    undo() {
        const s = this.stack.pop();
        if (s) this.applySilently(s);
    }

    /** Applies a snapshot with recording suspended. */
    applySilently(/** @type {Snapshot} */ s) {
        this.applying = true;
        try {
            this.applyFn(s);
        } finally {
            this.applying = false;
        }
    }
}

/**
 * The A/B comparison: a snapshot per slot, none at first. Switching stores the current settings in the
 * current slot and brings back the other slot's, or keeps the current settings when it has none.
 */
export class CompareSlots {
    /** @param {UndoStack} undo */
    constructor(undo) {
        this.undo = undo;
        /** @type {"A" | "B"} */
        this.current = "A";
        /** @type {{ A: Snapshot | null, B: Snapshot | null }} */
        this.store = { A: null, B: null };
    }

    /** Makes `slot` current; clicking the current slot does nothing. */
    select(/** @type {"A" | "B"} */ slot) {
        if (slot === this.current) return;
        // Its own undo point even right after a write, so UNDO returns to the sound before the switch.
        this.undo.force();
        this.store[this.current] = this.undo.take();
        const other = this.store[slot];
        if (other) this.undo.applySilently(other);
        this.current = slot;
    }

    /** Stores the current settings in the other slot without switching. */
    copy() {
        this.store[this.current === "A" ? "B" : "A"] = this.undo.take();
    }
}
