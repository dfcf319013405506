#!/usr/bin/env python3
"""The embedded typefaces are the same bytes on every build: scripts/subset-fonts.py run twice, with
different hash seeds, prints the same style sheet, and every face keeps its source file's timestamp
(fontTools stamps the time of saving unless told otherwise, which changed the page every second).

Usage: fonts_reproducible.py SOURCE_ROOT (exit 0 when both hold)."""

import base64
import io
import json
import os
import re
import subprocess
import sys

from fontTools.ttLib import TTFont

# Printable ASCII and the three signs beyond it that the page shows today.
CODE_POINTS = list(range(0x20, 0x7F)) + [0xB1, 0xB7, 0x2212]
FACE = re.compile(r'font-family: "([^"]+)"; font-style: normal; font-weight: (\d+); .*?base64,([A-Za-z0-9+/=]+)\)')


def run(root, seed):
    env = dict(os.environ, PYTHONHASHSEED=str(seed))
    return subprocess.run([sys.executable, os.path.join(root, "scripts", "subset-fonts.py"),
                           os.path.join(root, "web", "fonts.json")], input=json.dumps(CODE_POINTS), env=env,
                          capture_output=True, text=True, check=True).stdout


def main():
    root = sys.argv[1]
    first, second = run(root, 1), run(root, 2)
    if first != second:
        print("fonts: two runs of the subsetter gave different style sheets")
        return 1
    with open(os.path.join(root, "web", "fonts.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    sources = {(family["family"], str(face["weight"])): face["file"]
               for family in manifest["families"] for face in family["faces"]}
    faces = FACE.findall(first)
    if sorted((family, weight) for family, weight, _ in faces) != sorted(sources):
        print(f"fonts: the style sheet embeds {[(f, w) for f, w, _ in faces]}, the manifest names {sorted(sources)}")
        return 1
    status = 0
    for family, weight, data in faces:
        embedded = TTFont(io.BytesIO(base64.b64decode(data)))
        source = TTFont(sources[(family, weight)])
        if embedded["head"].modified != source["head"].modified:
            print(f"fonts: {family} {weight} is stamped {embedded['head'].modified}, its source {source['head'].modified}")
            status = 1
        missing = [hex(c) for c in CODE_POINTS if c not in embedded.getBestCmap() and c in source.getBestCmap()]
        if missing:
            print(f"fonts: {family} {weight} lacks {missing}")
            status = 1
    print(f"fonts: {len(faces)} faces, {len(first)} bytes of style sheet, the same on both runs")
    return status


if __name__ == "__main__":
    sys.exit(main())
