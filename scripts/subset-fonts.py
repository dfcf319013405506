#!/usr/bin/env python3
"""Subsets the page's typefaces to the characters it uses and prints them as a style sheet block of
@font-face rules with WOFF2 data: URLs, preceded by the typefaces' copyright notices and licence.

Usage: subset-fonts.py MANIFEST < CODEPOINTS
MANIFEST is web/fonts.json; CODEPOINTS is a JSON array of the Unicode code points to keep (web/bundle.mjs
gathers them from the page's sources). Needs Debian's python3-fonttools and python3-brotli.

The output depends only on the inputs: each face keeps its own timestamp (fontTools would otherwise
stamp the time of saving into the head table), and WOFF2's Brotli stream is a pure function of the
data, so the bundled page is the same bytes on every build.
"""

import base64
import io
import json
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Name records kept in each subset: family and style names (1-6), and the copyright notice (0) and
# licence description and URL (13, 14) that the licence asks to travel with every copy of the fonts.
NAME_IDS = [0, 1, 2, 3, 4, 5, 6, 13, 14]
NAME_COPYRIGHT, NAME_FAMILY, NAME_VERSION, NAME_LICENCE, NAME_TYPOGRAPHIC_FAMILY = 0, 1, 5, 13, 16
WINDOWS_PLATFORM = 3
LICENCE_MARK = "SIL Open Font License, Version 1.1"


def name(font, name_id):
    """A name record's text (Windows platform first), or an empty string."""
    record = font["name"].getName(name_id, WINDOWS_PLATFORM, 1, 0x409) or font["name"].getName(name_id, 1, 0, 0)
    return record.toUnicode() if record else ""


def licence_text(path, paragraph):
    """The text of the `License: <paragraph>` stanza of a Debian machine-readable copyright file."""
    lines = open(path, encoding="utf-8").read().splitlines()
    header = f"License: {paragraph}"
    if header not in lines:
        sys.exit(f"subset-fonts: {path} has no '{header}' stanza")
    body = []
    for line in lines[lines.index(header) + 1:]:
        if not line.startswith(" "):
            break
        # Continuation lines are indented by one space; a lone "." stands for an empty line.
        body.append("" if line.strip() == "." else line[1:])
    return "\n".join(body).strip()


def subset_face(path, codepoints, features, weight):
    """The WOFF2 bytes of one face cut down to `codepoints`, and its family, copyright and version."""
    font = TTFont(path, recalcTimestamp=False)
    if font["OS/2"].usWeightClass != weight:
        sys.exit(f"subset-fonts: {path} has weight {font['OS/2'].usWeightClass}, the manifest says {weight}")
    if LICENCE_MARK not in name(font, NAME_LICENCE):
        sys.exit(f"subset-fonts: {path} does not say it is licensed under the {LICENCE_MARK}")
    family = name(font, NAME_TYPOGRAPHIC_FAMILY) or name(font, NAME_FAMILY)
    notice = (family, name(font, NAME_COPYRIGHT), name(font, NAME_VERSION))
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = features
    options.name_IDs = NAME_IDS
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codepoints)
    subsetter.subset(font)
    data = io.BytesIO()
    font.flavor = "woff2"
    font.save(data, reorderTables=True)
    return data.getvalue(), notice


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        manifest = json.load(f)
    codepoints = sorted(set(json.load(sys.stdin)))
    rules, notices = [], []
    for family in manifest["families"]:
        for face in family["faces"]:
            woff2, notice = subset_face(face["file"], codepoints, family["features"], face["weight"])
            if notice not in notices:
                notices.append(notice)
            data = base64.b64encode(woff2).decode("ascii")
            rules.append(f'@font-face {{ font-family: "{family["family"]}"; font-style: normal; '
                         f'font-weight: {face["weight"]}; font-display: block; '
                         f'src: url(data:font/woff2;base64,{data}) format("woff2"); }}')
    licence = manifest["licence"]
    text = licence_text(licence["text"], licence["paragraph"])
    if "*/" in text:
        sys.exit("subset-fonts: the licence text would end the style sheet comment")
    header = ["Typefaces embedded in this page, cut down to the characters of its sources:"]
    header += [f"  {family}, {version}. {copyright}." for family, copyright, version in notices]
    header += [f"They are licensed under the {licence['name']}:", "", text]
    print("/*\n" + "\n".join(header) + "\n*/")
    print("\n".join(rules))


if __name__ == "__main__":
    main()
