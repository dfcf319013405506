#!/usr/bin/env python3
"""Compares two float WAV files of the same shape sample by sample.

Usage: compare_wav.py TEST REFERENCE LIMIT_DB
Prints the peak of TEST - REFERENCE in dB relative to the peak of REFERENCE and exits 1 when it is
not below LIMIT_DB (or the files differ in channels or length). Only the standard library is used.
"""
import array
import math
import struct
import sys

WAVE_FORMAT_IEEE_FLOAT = 3
WAVE_FORMAT_EXTENSIBLE = 0xFFFE


def read_float_wav(path):
    """Returns (channels, samples as an array of floats, interleaved) of a 32-bit float WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, channels, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels, _, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == WAVE_FORMAT_EXTENSIBLE:
                tag = struct.unpack("<H", body[24:26])[0]
            if tag != WAVE_FORMAT_IEEE_FLOAT or bits != 32:
                raise ValueError(f"{path}: not 32-bit float")
        elif chunk == b"data":
            samples = array.array("f")
            samples.frombytes(body[:len(body) - len(body) % 4])
            if sys.byteorder != "little":
                samples.byteswap()
        pos += 8 + size + (size & 1)
    if channels is None or samples is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    return channels, samples


def main():
    test_path, reference_path, limit_db = sys.argv[1], sys.argv[2], float(sys.argv[3])
    test_channels, test = read_float_wav(test_path)
    reference_channels, reference = read_float_wav(reference_path)
    if test_channels != reference_channels or len(test) != len(reference):
        print(f"shape differs: {test_channels} channels x {len(test) // test_channels} samples against "
              f"{reference_channels} x {len(reference) // reference_channels}")
        return 1
    peak = max(abs(x) for x in reference)
    difference = max(abs(a - b) for a, b in zip(test, reference))
    if peak == 0.0:
        print("the reference is silent")
        return 1
    level = 20.0 * math.log10(difference / peak) if difference > 0.0 else -math.inf
    print(f"peak difference {level:.1f} dB below the reference's peak ({len(test) // test_channels} samples, "
          f"{test_channels} channels)")
    return 0 if level < limit_db else 1


if __name__ == "__main__":
    sys.exit(main())
