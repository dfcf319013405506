#!/usr/bin/env python3
"""Reads an X window dump (xwd, 24- or 32-bit TrueColor) and checks that a region is not blank.

Usage: xwd_image.py <dump.xwd> [--region X Y W H] [--min-colours N] [--png out.png]

Prints the number of distinct colours in the region and the share of its commonest colour, and exits 1
when there are fewer than --min-colours (default 8): a blank or single-colour window fails. --png writes the region as a PNG
for a person to look at.
"""
import argparse
import struct
import sys
import zlib


def read_xwd(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, _version, _fmt, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolours = fields[19]
    if bits_per_pixel not in (24, 32):
        raise SystemExit(f"unsupported xwd: {bits_per_pixel} bits per pixel")
    offset = header_size + 12 * ncolours
    return data[offset:], width, height, bytes_per_line, byte_order, bits_per_pixel // 8


def pixel(image, x, y):
    pixels, _w, _h, bytes_per_line, byte_order, size = image
    i = y * bytes_per_line + size * x
    b = pixels[i:i + size]
    # LSBFirst: blue, green, red (then pad); MSBFirst: (pad), red, green, blue.
    return (b[2], b[1], b[0]) if byte_order == 0 else tuple(b[-3:])


def write_png(path, rows, width, height):
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dump")
    parser.add_argument("--region", nargs=4, type=int, metavar=("X", "Y", "W", "H"))
    parser.add_argument("--min-colours", type=int, default=8)
    parser.add_argument("--png")
    args = parser.parse_args()

    image = read_xwd(args.dump)
    width, height = image[1], image[2]
    x0, y0, w, h = args.region if args.region else (0, 0, width, height)
    x0, y0 = max(0, x0), max(0, y0)
    w, h = min(w, width - x0), min(h, height - y0)
    rows = [[pixel(image, x, y) for x in range(x0, x0 + w)] for y in range(y0, y0 + h)]
    counts = {}
    for row in rows:
        for p in row:
            counts[p] = counts.get(p, 0) + 1
    top = max(counts.values()) / max(1, w * h)
    print(f"{len(counts)} colours in {w}x{h} at {x0},{y0}; the commonest covers {top:.3f}")
    colours = counts
    if args.png:
        write_png(args.png, rows, w, h)
    return 0 if len(colours) >= args.min_colours else 1


if __name__ == "__main__":
    sys.exit(main())
