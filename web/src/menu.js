// The single floating menu: the band context menu, the type picker, the SAT pane's choice pickers and
// the preset menu. Opening one replaces the previous; Escape, a press outside it and its anchor, or a
// completed choice close it. Arrow keys move between its items, Enter and Space choose.

/** @typedef {"context" | "type" | "shape" | "color" | "mode" | "quality" | "preset"} MenuKind */
/** @typedef {{ label: string, current?: boolean, choose: () => void }} MenuItem */
/**
 * One line of a menu: a header, a separator, a row of items side by side, or items in columns.
 * @typedef {{ header: string } | { separator: true } | { row: MenuItem[] } | { columns: number, items: MenuItem[] }} MenuLine
 */

/** Distance of a menu from its anchor and from the window's edges (px). */
const MENU_GAP = 8;

/** @type {{ kind: MenuKind, band: number, anchor: HTMLElement | null, below: boolean } | null} */
let open = null;

const menu = () => /** @type {HTMLElement} */ (document.getElementById("menu"));

/** The open menu's kind and band, or null. */
export function openMenuState() {
    return open ? { kind: open.kind, band: open.band } : null;
}

/** Closes the open menu, if any. */
export function closeMenu() {
    if (!open) return;
    open.anchor?.setAttribute("aria-expanded", "false");
    open = null;
    const m = menu();
    m.hidden = true;
    m.replaceChildren();
}

/** Builds one item's button. */
function itemButton(/** @type {MenuItem} */ item) {
    const b = document.createElement("button");
    b.type = "button";
    b.className = "menu-item";
    b.setAttribute("role", "menuitemradio");
    b.setAttribute("aria-checked", String(!!item.current));
    if (item.current) b.classList.add("on");
    b.textContent = item.label;
    b.addEventListener("click", () => {
        closeMenu();
        item.choose();
    });
    return b;
}

/** Fills the menu element with its lines. */
function build(/** @type {MenuLine[]} */ lines) {
    const m = menu();
    m.replaceChildren(...lines.map((line) => {
        const el = document.createElement("div");
        if ("header" in line) {
            el.className = "menu-header";
            el.textContent = line.header;
        } else if ("separator" in line) {
            el.className = "menu-sep";
            el.setAttribute("role", "separator");
        } else if ("row" in line) {
            el.className = "menu-row";
            el.append(...line.row.map(itemButton));
        } else {
            el.className = "menu-grid";
            el.style.gridTemplateColumns = `repeat(${line.columns}, 1fr)`;
            el.append(...line.items.map(itemButton));
        }
        return el;
    }));
}

/** Places the open menu: centred on its anchor above it (below for the preset menu), or at a point. */
function place(/** @type {{ x: number, y: number } | null} */ at = null) {
    if (!open) return;
    const m = menu();
    const w = m.offsetWidth, h = m.offsetHeight;
    let left, top;
    if (open.anchor) {
        const r = open.anchor.getBoundingClientRect();
        left = r.left + r.width / 2 - w / 2;
        top = open.below ? r.bottom + MENU_GAP : r.top - MENU_GAP - h;
    } else {
        left = at ? at.x : 0;
        top = at ? at.y : 0;
    }
    const maxLeft = window.innerWidth - w - MENU_GAP, maxTop = window.innerHeight - h - MENU_GAP;
    m.style.left = `${Math.round(Math.max(MENU_GAP, Math.min(left, maxLeft)))}px`;
    m.style.top = `${Math.round(Math.max(MENU_GAP, Math.min(top, maxTop)))}px`;
}

/**
 * Opens a menu; clicking the anchor of the open menu closes it instead.
 * @param {MenuKind} kind
 * @param {number} band
 * @param {MenuLine[]} lines
 * @param {{ anchor?: HTMLElement, below?: boolean, at?: { x: number, y: number } }} where
 */
export function openMenu(kind, band, lines, { anchor, below = false, at }) {
    if (open && anchor && open.anchor === anchor) {
        closeMenu();
        return;
    }
    closeMenu();
    open = { kind, band, anchor: anchor ?? null, below };
    build(lines);
    const m = menu();
    m.hidden = false;
    anchor?.setAttribute("aria-expanded", "true");
    place(at ?? null);
    const current = /** @type {HTMLElement | null} */ (m.querySelector(".menu-item.on") ?? m.querySelector(".menu-item"));
    current?.focus();
}

/** Arrow keys move the focus through the items in reading order. */
function arrowKeys(/** @type {KeyboardEvent} */ e) {
    const items = /** @type {HTMLElement[]} */ ([...menu().querySelectorAll(".menu-item")]);
    const i = items.indexOf(/** @type {HTMLElement} */ (document.activeElement));
    const step = e.key === "ArrowDown" || e.key === "ArrowRight" ? 1 : e.key === "ArrowUp" || e.key === "ArrowLeft" ? -1 : 0;
    if (step === 0 || items.length === 0) return;
    e.preventDefault();
    items[(i + step + items.length) % items.length].focus();
}

/** Closing by Escape and by a press outside; re-placing on resize. */
export function startMenu() {
    document.addEventListener("keydown", (e) => {
        if (!open) return;
        if (e.key === "Escape") {
            const anchor = open.anchor;
            closeMenu();
            anchor?.focus();
        } else arrowKeys(e);
    });
    document.addEventListener("pointerdown", (e) => {
        if (!open) return;
        const t = /** @type {Node} */ (e.target);
        if (menu().contains(t) || open.anchor?.contains(t)) return;
        closeMenu();
    }, true);
    window.addEventListener("resize", () => {
        if (open?.anchor) place();
    });
}
