#!/usr/bin/env python3
"""Completes the LV2 metadata that JUCE 7.0.5 writes into a built bundle, so hosts can class the
plug-in and the Turtle validates against the LV2 specifications:

- the plug-in is typed lv2:EQPlugin (hosts group plug-ins by class) in manifest.ttl and dsp.ttl, and
  doap:Project in dsp.ttl, the domain of the doap:maintainer and doap:release it carries;
- the UI's opts:interface is extension data, not a feature, and ui:noUserResize is a feature the
  resizable editor does not claim: both leave the UI's wrong lists;
- the property under which the Default preset stores its program number is declared with a label;
- the maintainer's empty foaf:mbox <> (which resolves to dsp.ttl itself) goes: there is no address.

Usage: fix-lv2-metadata.py BUNDLE_FOLDER PLUGIN_URI
"""
import re
import sys
from pathlib import Path


def retype(text, uri, classes, name):
    """Adds `classes` to the `a lv2:Plugin` line of the plug-in's own subject."""
    pattern = re.compile(r"(^<" + re.escape(uri) + r">\n(?:\t[^\n]*\n)*?\ta )lv2:Plugin ;", re.M)
    result, count = pattern.subn(lambda m: m.group(1) + "lv2:Plugin , " + " , ".join(classes) + " ;", text)
    if count != 1:
        raise SystemExit(f"fix-lv2-metadata: no 'a lv2:Plugin' for <{uri}> in {name}")
    return result


def drop_from_list(text, predicate, item, name):
    """Removes `item` from the object list of `predicate` (one object per line, as JUCE writes them)."""
    lines = text.split("\n")
    for i, line in enumerate(lines):
        if line.strip() != predicate:
            continue
        j = i + 1
        while j < len(lines) and lines[j].startswith("\t\t"):
            if lines[j].strip().rstrip(" ,;") == item:
                last = lines[j].rstrip().endswith(";")
                del lines[j]
                if last:
                    previous = lines[j - 1].rstrip()
                    if previous.strip() == predicate:
                        raise SystemExit(f"fix-lv2-metadata: {predicate} would be left empty in {name}")
                    lines[j - 1] = previous[:-1].rstrip() + " ;"
                return "\n".join(lines)
            j += 1
    raise SystemExit(f"fix-lv2-metadata: {item} is not in the {predicate} list of {name}")


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    bundle, uri = Path(sys.argv[1]), sys.argv[2]

    manifest = bundle / "manifest.ttl"
    manifest.write_text(retype(manifest.read_text(), uri, ["lv2:EQPlugin"], "manifest.ttl"))

    dsp = bundle / "dsp.ttl"
    text = retype(dsp.read_text(), uri, ["lv2:EQPlugin", "doap:Project"], "dsp.ttl")
    text, mailboxes = re.subn(r"^\t\tfoaf:mbox <> ;\n", "", text, flags=re.M)
    if mailboxes != 1:
        raise SystemExit("fix-lv2-metadata: expected one empty foaf:mbox in dsp.ttl")
    text = text.rstrip("\n") + (
        f"\n\n<{uri}:Program>\n\ta rdf:Property ;\n\trdfs:label \"Program\" ;\n"
        "\trdfs:comment \"The program number a preset restores.\" ;\n\trdfs:range xsd:int .\n")
    dsp.write_text(text)

    ui = bundle / "ui.ttl"
    text = ui.read_text()
    text = drop_from_list(text, "lv2:extensionData", "ui:noUserResize", "ui.ttl")
    text = drop_from_list(text, "lv2:optionalFeature", "opts:interface", "ui.ttl")
    ui.write_text(text)
    print("fix-lv2-metadata: EQPlugin and doap:Project types, UI lists and the preset property", file=sys.stderr)


if __name__ == "__main__":
    main()
