#!/usr/bin/env python3
"""Fails when a file under source/ includes a header from a folder above its own.

The folders stack up from the framework-free filter designs to the editor: design, parameters,
dsp, phase (whose engines use the DSP layer's vector dispatch), plugin, editor, and the editor's
view helper (webview) on top.
A folder may include its own headers and those of any folder below it. The one call that runs
upward, the framework's createEditor, is linked in (editor/EditorEntry.cpp), never included.

Usage: scripts/check-layers.py [repository root]
"""

import re
import sys
from pathlib import Path

LEVELS = {"design": 0, "parameters": 1, "dsp": 2, "phase": 3, "plugin": 4, "editor": 5, "webview": 6}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z]+)/')


def main() -> int:
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    source = root / "source"
    faults = []
    for path in sorted(source.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        folder = path.relative_to(source).parts[0]
        if folder not in LEVELS:
            faults.append(f"{path.relative_to(root)}: folder '{folder}' has no place in the layers")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) not in LEVELS:
                continue
            target = match.group(1)
            if LEVELS[target] > LEVELS[folder] or (LEVELS[target] == LEVELS[folder] and target != folder):
                faults.append(f"{path.relative_to(root)}:{number}: {folder}/ includes {target}/, which is not below it")
    for fault in faults:
        print(f"check-layers: {fault}", file=sys.stderr)
    if not faults:
        print("check-layers: every include under source/ is of its own folder or one below")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
