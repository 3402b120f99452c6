#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_tile_stores into fuzz/corpus/tile_stores/.

Each seed is three choice bytes (store kind and level, tile column, tile row)
followed by the store's file: a directory store's contents line, or a tiled
TIFF level built by make_tiled_tiles_seeds.
"""
import os

from make_tiled_tiles_seeds import level, tiff

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "tile_stores")

seeds = {
    # kind 0: contents of a directory store (its tiles missing).
    "contents": bytes([0, 1, 0]) + b"0 640 480 128 0 3 75.000000 60.000000 1.000000 -320.000000 -240.000000 \n",
    # kind 1: level 0 of a .ttif store; kind 2: level 1 of a .mtif store.
    "ttif_level": bytes([1, 1, 0]) + tiff([level(40, 20, 8, 4, 16, 1)]),
    "mtif_levels": bytes([2 + 3, 0, 0]) + tiff([level(40, 20, 16, 4, 16, 3), level(20, 10, 16, 4, 16, 5)]),
}

os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name + ".bin"), "wb") as f:
        f.write(data)
