#!/usr/bin/env python3
"""Reads an X window dump (xwd, 24- or 32-bit TrueColor) and checks that a region is not blank.

Usage: xwd_image.py <dump.xwd> [--region X Y W H] [--min-colours N] [--png out.png]
                    [--compare reference.png [--max-share S]]

Prints the number of distinct colours in the region and the share of its commonest colour, and exits 1
when there are fewer than --min-colours (default 8): a blank or single-colour window fails. --png writes the region as a PNG
for a person to look at. --compare also prints the share of the region's pixels that differ from the
reference (8-bit RGB or RGBA PNG of the region's size) by more than 40 in a channel, and exits 1 when
it is above --max-share (default 0.03) or the sizes differ.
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


def read_png(path):
    """Rows of (r, g, b) from an 8-bit RGB or RGBA PNG without interlacing."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour_type, _c, _f, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise SystemExit(f"{path}: only 8-bit RGB or RGBA PNGs without interlacing are read")
    size = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * size
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            left = line[x - size] if x >= size else 0
            up = previous[x]
            corner = previous[x - size] if x >= size else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[x] = (line[x] + predictor) & 0xFF
        rows.append([tuple(line[x * size:x * size + 3]) for x in range(width)])
        previous = line
    return rows, width, height


def differing_share(rows, reference_path, tolerance=40):
    reference, width, height = read_png(reference_path)
    if height != len(rows) or width != len(rows[0]):
        return 1.0
    differing = sum(1 for a_row, b_row in zip(rows, reference) for a, b in zip(a_row, b_row)
                    if max(abs(a[0] - b[0]), abs(a[1] - b[1]), abs(a[2] - b[2])) > tolerance)
    return differing / (width * height)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dump")
    parser.add_argument("--region", nargs=4, type=int, metavar=("X", "Y", "W", "H"))
    parser.add_argument("--min-colours", type=int, default=8)
    parser.add_argument("--png")
    parser.add_argument("--compare")
    parser.add_argument("--max-share", type=float, default=0.03)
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
    if args.compare:
        share = differing_share(rows, args.compare)
        print(f"{share * 100:.2f} % of the pixels differ from {args.compare}")
        if share > args.max_share:
            return 1
    return 0 if len(colours) >= args.min_colours else 1


if __name__ == "__main__":
    sys.exit(main())
