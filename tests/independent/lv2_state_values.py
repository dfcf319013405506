#!/usr/bin/env python3
"""Prints the parameter values held in a saved LV2 state of the plug-in, one "id value" a line.

A host saves the plug-in's settings block (see the state file's format) as the string property
<URI>:StateString of the state. The framework writes that block as "<size>.<text>": six bits a
character from the alphabet below, least significant bits first, and the block itself is the
binary wrapper of an XML document (a 4-byte magic number, a 4-byte length, the UTF-8 text).

Usage: lv2_state_values.py STATE_TTL
"""
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
XML_MAGIC = 0x21324356


def decode_block(text):
    """The bytes of a block written as "<size>.<text>"."""
    size_text, _, body = text.partition(".")
    size = int(size_text)
    digits = {c: i for i, c in enumerate(ALPHABET)}
    out = bytearray()
    # Four characters carry 24 bits: three whole bytes.
    for start in range(0, len(body), 4):
        group = 0
        for shift, c in enumerate(body[start:start + 4]):
            group |= digits[c] << (6 * shift)
        out += group.to_bytes(3, "little")
    if len(out) < size:
        raise SystemExit(f"lv2_state_values: {len(out)} bytes decoded, the block says {size}")
    return bytes(out[:size])


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    turtle = open(sys.argv[1], encoding="utf-8").read()
    found = re.search(r':StateString>\s+"([^"]*)"', turtle)
    if not found:
        raise SystemExit(f"lv2_state_values: no StateString in {sys.argv[1]}")
    block = decode_block(found.group(1))
    magic, length = struct.unpack_from("<II", block)
    if magic != XML_MAGIC:
        raise SystemExit(f"lv2_state_values: the block starts with {magic:#x}, not the XML wrapper")
    root = ElementTree.fromstring(block[8:8 + length].rstrip(b"\0").decode("utf-8"))
    for param in root.iter("PARAM"):
        print(param.get("id"), param.get("value"))


if __name__ == "__main__":
    main()
