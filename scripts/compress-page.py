#!/usr/bin/env python3
"""Stores the editor's page as one zlib stream (RFC 1950), the form the plug-in keeps it in.

Usage: compress-page.py <page.html> <output.z>
"""
import sys
import zlib


def main() -> int:
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as source:
        page = source.read()
    with open(sys.argv[2], "wb") as target:
        target.write(zlib.compress(page, 9))
    return 0


if __name__ == "__main__":
    sys.exit(main())
