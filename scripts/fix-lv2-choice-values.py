#!/usr/bin/env python3
"""Rewrites the scale points of choice parameters in a generated LV2 dsp.ttl so that each
rdf:value is the choice index.

JUCE 7.0.5 writes the scale points of a choice on a 0..1 scale while the parameter's range, and
the value the plug-in reads, run from 0 to count - 1, so a host's menu would pick the wrong entry.
Switches (range 0..1) are already right and are left alone.

Usage: fix-lv2-choice-values.py DSP_TTL
"""
import re
import sys

MAXIMUM = re.compile(r"^\s*lv2:maximum\s+([0-9.]+)")
VALUE = re.compile(r"^(\s*rdf:value\s+)([-0-9.e+]+)(\s*;\s*)$")


def fix(lines):
    maximum = None
    index = 0
    fixed = 0
    for line in lines:
        if not line.strip():
            maximum, index = None, 0
        elif (m := MAXIMUM.match(line)) is not None:
            maximum, index = float(m.group(1)), 0
        elif maximum is not None and maximum > 1 and (v := VALUE.match(line)) is not None:
            expected = index / maximum
            if abs(float(v.group(2)) - expected) > 1e-4 and abs(float(v.group(2)) - index) > 1e-9:
                raise SystemExit(f"unexpected scale point {v.group(2)} (entry {index} of 0..{maximum:g})")
            line = f"{v.group(1)}{index}{v.group(3)}"
            index += 1
            fixed += 1
        yield line
    print(f"fix-lv2-choice-values: {fixed} scale points now hold their index", file=sys.stderr)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    path = sys.argv[1]
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    result = "\n".join(fix(lines))
    with open(path, "w", encoding="utf-8") as f:
        f.write(result)


if __name__ == "__main__":
    main()
