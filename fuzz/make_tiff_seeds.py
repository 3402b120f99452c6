#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_tiff_reader into fuzz/corpus/tiff_reader/.

Each seed is a small little-endian TIFF built here byte by byte: pixel data
first, then one directory whose entries are sorted by tag.
"""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "tiff_reader")

SHORT, LONG, RATIONAL = 3, 4, 5


def tiff(entries, data_blocks):
    """entries: {tag: (type, [values])}; values of tags 273 / 324 (offsets) are
    indexes into data_blocks and become their file offsets."""
    out = bytearray(b"II*\0\0\0\0\0")
    offsets = []
    for block in data_blocks:
        offsets.append(len(out))
        out += block
        if len(out) % 2:
            out += b"\0"
    extra = bytearray()
    ifd_at = len(out)
    count = len(entries)
    extra_at = ifd_at + 2 + 12 * count + 4
    table = bytearray(struct.pack("<H", count))
    for tag in sorted(entries):
        kind, values = entries[tag]
        if tag in (273, 324):
            values = [offsets[v] for v in values]
        if kind == SHORT:
            payload = b"".join(struct.pack("<H", v) for v in values)
        elif kind == LONG:
            payload = b"".join(struct.pack("<I", v) for v in values)
        else:
            payload = b"".join(struct.pack("<II", n, d) for n, d in values)
        n = len(values)
        if len(payload) <= 4:
            field = payload.ljust(4, b"\0")
        else:
            field = struct.pack("<I", extra_at + len(extra))
            extra += payload
        table += struct.pack("<HHI", tag, kind, n) + field
    table += struct.pack("<I", 0)
    out[4:8] = struct.pack("<I", ifd_at)
    return bytes(out + table + extra)


def image(width, height, bits, samples, photometric, blocks, planar=1, more=None, tiled=None):
    e = {
        256: (LONG, [width]),
        257: (LONG, [height]),
        258: (SHORT, [bits] * samples),
        259: (SHORT, [1]),
        262: (SHORT, [photometric]),
        277: (SHORT, [samples]),
        284: (SHORT, [planar]),
        282: (RATIONAL, [(72, 1)]),
        283: (RATIONAL, [(72, 1)]),
        296: (SHORT, [2]),
    }
    ids = list(range(len(blocks)))
    counts = [len(b) for b in blocks]
    if tiled:
        e[322] = (LONG, [tiled])
        e[323] = (LONG, [tiled])
        e[324] = (LONG, ids)
        e[325] = (LONG, counts)
    else:
        e[273] = (LONG, ids)
        e[278] = (LONG, [max(1, height // max(1, len(blocks) // (samples if planar == 2 else 1)))])
        e[279] = (LONG, counts)
    if more:
        e.update(more)
    return tiff(e, blocks)


def ramp(n, step=7):
    return bytes((3 + step * i) & 255 for i in range(n))


seeds = {
    "grey8": image(8, 4, 8, 1, 1, [ramp(16), ramp(16, 5)]),
    "rgb8": image(5, 3, 8, 3, 2, [ramp(45)]),
    "rgba_straight_flipped": image(4, 2, 8, 4, 2, [ramp(32)], more={338: (SHORT, [2]), 274: (SHORT, [4])}),
    "rgb16_planar": image(3, 2, 16, 3, 2, [ramp(12), ramp(12, 3), ramp(12, 9)], planar=2),
    "rgb8_planar": image(3, 2, 8, 3, 2, [ramp(6), ramp(6, 3), ramp(6, 9)], planar=2),
    "rgb4": image(6, 2, 4, 3, 2, [ramp(18)]),
    "bilevel": image(10, 2, 1, 1, 0, [bytes([0xA5, 0x40, 0xFF, 0xC0])]),
    "palette2": image(4, 1, 2, 1, 3, [bytes([0x1B])],
                      more={320: (SHORT, [65535, 0, 0, 9000, 0, 65535, 0, 9000, 0, 0, 65535, 9000])}),
    "tiled_rgb": image(20, 18, 8, 3, 2, [ramp(768), ramp(768, 3), ramp(768, 5), ramp(768, 11)], tiled=16),
    "cmyk": image(2, 1, 8, 4, 5, [bytes([0, 0, 0, 0, 0, 255, 255, 0])]),
    "grey_alpha": image(3, 2, 8, 2, 1, [ramp(12)], more={338: (SHORT, [1])}),
    "signed16": image(2, 2, 16, 1, 1, [ramp(8)], more={339: (SHORT, [2])}),
    # 64 bytes of pixels for a picture of about 240 MB.
    "claims_more_than_it_holds": image(65535, 900, 8, 4, 2, [ramp(64)], more={338: (SHORT, [1])}),
}

os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name + ".tif"), "wb") as f:
        f.write(data)
