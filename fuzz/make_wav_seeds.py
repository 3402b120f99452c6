#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_wav into fuzz/corpus/wav/.

WAV files of the forms the reader takes apart: the extensible form (24 and
32 bits, 24 valid bits in 32, six channels), floats of 32 and 64 bits, A-law
and mu-law (plain and extensible), streamed files whose sizes were left
unset, data that end in part of a frame, and fields past the formats' bounds.
"""
import math
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "wav")
GUID_TAIL = bytes([0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])


def fmt(tag, ch, rate, bits, block=None, byte_rate=None, ext=None):
    block = ch * (bits // 8) if block is None else block
    byte_rate = rate * block if byte_rate is None else byte_rate
    body = struct.pack("<HHIIHH", 0xFFFE if ext else tag, ch, rate, byte_rate & 0xFFFFFFFF, block & 0xFFFF, bits)
    if ext:
        valid, mask = ext
        body += struct.pack("<HHIH", 22, valid, mask, tag) + GUID_TAIL
    elif tag != 1:
        body += struct.pack("<H", 0)
    return fmt_of(body)


def fmt_of(body):
    return b"fmt " + struct.pack("<I", len(body)) + body


def wav(fmt_chunk, data, form=None, data_size=None):
    body = b"WAVE" + fmt_chunk + b"data" + struct.pack("<I", len(data) if data_size is None else data_size) + data
    if len(data) % 2 and data_size is None:
        body += b"\0"
    return b"RIFF" + struct.pack("<I", len(body) if form is None else form) + body


def sine(n, ch, scale, pack):
    return b"".join(pack(scale * math.sin(i / 5.0)) for i in range(n) for _ in range(ch))


s16 = lambda x: struct.pack("<h", int(x))
s24 = lambda x: int(x).to_bytes(3, "little", signed=True)
s32 = lambda x: struct.pack("<i", int(x))
f32 = lambda x: struct.pack("<f", x)
f64 = lambda x: struct.pack("<d", x)
law = lambda x: bytes([int(x) & 0xFF])

seeds = {
    "ext_s24_stereo.wav": wav(fmt(1, 2, 48000, 24, ext=(24, 3)), sine(40, 2, 8e6, s24)),
    "ext_s24_in_32.wav": wav(fmt(1, 1, 48000, 32, ext=(24, 4)), sine(40, 1, 2e9, s32)),
    "ext_s16_six.wav": wav(fmt(1, 6, 48000, 16, ext=(16, 0x3F)), sine(20, 6, 3e4, s16)),
    "float32.wav": wav(fmt(3, 2, 44100, 32), sine(40, 2, 1.2, f32)),
    "float64.wav": wav(fmt(3, 1, 44100, 64), sine(40, 1, 0.9, f64) + f64(float("nan"))),
    "ext_float32.wav": wav(fmt(3, 2, 44100, 32, ext=(32, 3)), sine(40, 2, 0.5, f32)),
    "mulaw.wav": wav(fmt(7, 1, 8000, 8), bytes(range(256))),
    "alaw.wav": wav(fmt(6, 2, 8000, 8), bytes(range(256))),
    "ext_mulaw.wav": wav(fmt(7, 2, 8000, 8, ext=(8, 3)), bytes(range(64))),
    "streamed.wav": wav(fmt(1, 2, 22050, 16), sine(40, 2, 1e4, s16), form=0xFFFFFFFF, data_size=0xFFFFFFFF),
    "streamed_partial.wav": wav(fmt(1, 2, 22050, 16), sine(40, 2, 1e4, s16) + b"\1\2\3", 0xFFFFFFFF, 0xFFFFFFFF),
    "placeholder_sizes.wav": wav(fmt(1, 2, 48000, 16), sine(40, 2, 1e4, s16), 0x7FFFF048, 0x7FFFF000),
    "partial_frame_46.wav": wav(fmt(1, 2, 22050, 16), b"\xff\x7f"),
    "bits40.wav": wav(fmt(1, 1, 22050, 40), bytes(50)),
    "channels65535.wav": wav(fmt(1, 65535, 22050, 8), bytes(64)),
    "rate2p31.wav": wav(fmt(1, 1, 0x80000000, 8), bytes(64)),
    "byte_rate_off.wav": wav(fmt(1, 2, 22050, 16, byte_rate=22051), bytes(64)),
    "short_extension.wav": wav(fmt_of(struct.pack("<HHIIHHH", 0xFFFE, 2, 22050, 88200, 4, 16, 12) + bytes(12)),
                               bytes(64)),
}

os.makedirs(here, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
