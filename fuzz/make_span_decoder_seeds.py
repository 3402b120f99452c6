#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_span_decoder into fuzz/corpus/span_decoder/.

Each input: case byte (low two bits: 0 line runs, 1 fill runs, 2 spans,
3 round trip; the rest picks the destination), width - 1, height - 1, x and y
(signed, divided by 4), operation, then the block or picture bytes.
"""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "span_decoder")


def run_block(rows, colours):
    """Row table of byte offsets, table offset at index height, runs, table."""
    h = len(rows)
    words = [0] * (h + 1)
    for r, runs in enumerate(rows):
        words[r] = len(words) * 4
        words += runs
    words[h] = len(words) * 4
    words += [len(colours) + 1] + colours
    return struct.pack("<%dI" % len(words), *words)


def header(case, choice, w, h, x, y, op):
    return bytes([case | (choice << 2), w - 1, h - 1, x & 255, y & 255, op])


def line_fill(n, i):
    return 0x80000000 | (n << 19) | i


def fill(n, i):
    return (n << 16) | i


colours = [0xFF0000FF, 0x80402010, 0xFFFFFFFF, 0x40102030]
seeds = {
    "line_fill_and_literal": header(0, 0, 6, 2, 0, 0, 0)
    + run_block([[line_fill(2, 1), (4 << 19) | 0x102, 0x00040302], [line_fill(6, 3)]], colours),
    "line_scaled_bgra": header(0, 1, 6, 2, -4, 8, 3 | (9 << 3))
    + run_block([[(6 << 19) | 0x001, 0x02030403, 0x00000001], [line_fill(6, 2)]], colours),
    "fill_composite_clipped": header(1, 0x20, 5, 3, -8, -4, 1)
    + run_block([[fill(2, 1), fill(3, 2)], [fill(5, 0)], [fill(1, 4), fill(4, 3)]], colours),
    "fill_affine": header(1, 3, 5, 3, 4, 4, 6)
    + run_block([[fill(5, 1)], [fill(2, 2), fill(3, 0)], [fill(5, 3)]], colours),
    "fill_short_rows": header(1, 0, 8, 2, 0, 0, 0) + run_block([[fill(3, 1)], [fill(0, 2), fill(9, 1)]], colours),
    "spans_rgba": header(2, 0, 4, 2, 0, 0, 1)
    + struct.pack("<9H", 0, 1, 1, 3, 0x0201, 0x0003, 1, 1, 0x0005) + struct.pack("<H", 0xFFFF),
    "spans_dithered_cover": header(2, 7, 4, 2, 4, 0, 2)
    + struct.pack("<10H", 0, 1, 0, 4, 0x0807, 0x0605, 0, 2, 0x0403, 0xFFFF),
    "spans_crossing_row": header(2, 3 | 0x20, 3, 2, 0, 0, 1)
    + struct.pack("<9H", 0, 1, 2, 2, 0x0201, 0, 1, 0x0003, 0xFFFF),
    "round_trip_grey_and_rgba": header(3, 0, 5, 3, 0, 0, 0)
    + bytes([1, 2, 254, 255, 7, 7, 7, 0, 9, 255, 255, 253, 4, 4, 4] + [0x10, 0x20, 0x30, 0xFF] * 6 + [0] * 36),
}
os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
