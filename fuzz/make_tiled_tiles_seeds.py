#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_tiled_tiles into fuzz/corpus/tiled_tiles/.

Each seed is four choice bytes (reader and level, row, column, second reader)
followed by a small little-endian tiled TIFF of one or more directories, built
here byte by byte.
"""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "tiled_tiles")
SHORT, LONG, RATIONAL = 3, 4, 5


def level(width, height, bits, samples, tile, seed):
    size = tile * tile * samples * bits // 8
    across = (width + tile - 1) // tile
    down = (height + tile - 1) // tile
    tiles = [bytes((seed + 5 * i + 3 * t) & 255 for i in range(size)) for t in range(across * down)]
    entries = {
        256: (LONG, [width]), 257: (LONG, [height]), 258: (SHORT, [bits] * samples), 259: (SHORT, [1]),
        262: (SHORT, [2 if samples >= 3 else 1]), 277: (SHORT, [samples]), 284: (SHORT, [1]),
        282: (RATIONAL, [(72, 1)]), 283: (RATIONAL, [(72, 1)]), 296: (SHORT, [2]),
        322: (LONG, [tile]), 323: (LONG, [tile]), 325: (LONG, [len(t) for t in tiles]),
    }
    if samples in (2, 4):
        entries[338] = (SHORT, [1])
    return entries, tiles


def tiff(levels):
    out = bytearray(b"II*\0\0\0\0\0")
    link_at = 4
    for entries, tiles in levels:
        offsets = []
        for t in tiles:
            offsets.append(len(out))
            out += t
        if len(out) % 2:
            out += b"\0"
        entries = dict(entries)
        entries[324] = (LONG, offsets)
        ifd_at = len(out)
        out[link_at:link_at + 4] = struct.pack("<I", ifd_at)
        extra_at = ifd_at + 2 + 12 * len(entries) + 4
        table = bytearray(struct.pack("<H", len(entries)))
        extra = bytearray()
        for tag in sorted(entries):
            kind, values = entries[tag]
            if kind == SHORT:
                payload = b"".join(struct.pack("<H", v) for v in values)
            elif kind == LONG:
                payload = b"".join(struct.pack("<I", v) for v in values)
            else:
                payload = b"".join(struct.pack("<II", n, d) for n, d in values)
            field = payload.ljust(4, b"\0") if len(payload) <= 4 else struct.pack("<I", extra_at + len(extra))
            if len(payload) > 4:
                extra += payload
            table += struct.pack("<HHI", tag, kind, len(values)) + field
        link_at = ifd_at + len(table)
        table += struct.pack("<I", 0)
        out += table + extra
    return bytes(out)


seeds = {
    # MTIF (bit 0 set), level 1, tile (1, 0), with a second reader of level 0.
    "mtif_two_levels": bytes([0x03, 0, 1, 1]) + tiff([level(40, 20, 8, 4, 16, 1), level(20, 10, 8, 4, 16, 9)]),
    "mtif_grey16_edge": bytes([0x01, 1, 2, 0]) + tiff([level(36, 20, 16, 1, 16, 7)]),
    # TTIF, level 0, tile (0, 1).
    "ttif_rgb": bytes([0x00, 1, 0, 0]) + tiff([level(16, 32, 8, 3, 16, 4)]),
    "ttif_grey_alpha": bytes([0x02, 0, 0, 0]) + tiff([level(16, 16, 8, 2, 16, 2)]),
}

if __name__ == "__main__":
    os.makedirs(here, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(here, name + ".bin"), "wb") as f:
            f.write(data)
