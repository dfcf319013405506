#!/usr/bin/env python3
"""Completes the LV2 metadata that JUCE 7.0.5 writes into a built bundle, so hosts can class the
plug-in and the Turtle validates against the LV2 specifications:

- the plug-in is typed lv2:EQPlugin (hosts group plug-ins by class) in manifest.ttl and dsp.ttl, and
  doap:Project in dsp.ttl, the domain of the doap:maintainer and doap:release it carries;
- the UI's opts:interface is extension data, not a feature, and ui:noUserResize is a feature the
  resizable editor does not claim: both leave the UI's wrong lists;
- the property under which the Default preset stores its program number is declared with a label;
- the maintainer's empty foaf:mbox <> (which resolves to dsp.ttl itself) goes: there is no address;
- switches and choices are typed by their value: JUCE gives every parameter rdfs:range atom:Float, and
  hosts class a parameter by its range, not by lv2:portProperty (which the LV2 core defines for
  ports): a DAW then offers a switch as a 0..1 slider and a choice as a continuous slider. A switch
  (lv2:toggled) becomes atom:Bool and a choice (lv2:enumeration alone) atom:Int; the plug-in reads
  patch:Set values of either type, and its scale points already hold the choice indices.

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


def type_discrete_parameters(text):
    """Gives switches the range atom:Bool and choices atom:Int (see the module comment)."""
    blocks = text.split("\n\n")
    counts = {"atom:Bool": 0, "atom:Int": 0}
    for i, block in enumerate(blocks):
        if not (block.startswith("plug:") and "\n\ta lv2:Parameter ;" in block):
            continue
        if "\tlv2:portProperty lv2:enumeration , lv2:toggled ;" in block:
            wanted = "atom:Bool"
        elif "\tlv2:portProperty lv2:enumeration ;" in block:
            wanted = "atom:Int"
        else:
            continue
        block, found = re.subn(r"^\trdfs:range atom:Float ;$", f"\trdfs:range {wanted} ;", block, flags=re.M)
        if found != 1:
            raise SystemExit(f"fix-lv2-metadata: no rdfs:range atom:Float in {block.splitlines()[0]}")
        blocks[i] = block
        counts[wanted] += 1
    if not all(counts.values()):
        raise SystemExit(f"fix-lv2-metadata: expected switches and choices in dsp.ttl, typed {counts}")
    return "\n\n".join(blocks), counts


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    bundle, uri = Path(sys.argv[1]), sys.argv[2]

    manifest = bundle / "manifest.ttl"
    manifest.write_text(retype(manifest.read_text(), uri, ["lv2:EQPlugin"], "manifest.ttl"))

    dsp = bundle / "dsp.ttl"
    text = retype(dsp.read_text(), uri, ["lv2:EQPlugin", "doap:Project"], "dsp.ttl")
    text, typed = type_discrete_parameters(text)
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
    print(f"fix-lv2-metadata: EQPlugin and doap:Project types, UI lists, the preset property, "
          f"{typed['atom:Bool']} switches typed atom:Bool and {typed['atom:Int']} choices atom:Int", file=sys.stderr)


if __name__ == "__main__":
    main()
