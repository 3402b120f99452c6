#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_jpeg into fuzz/corpus/jpeg/.

Most seeds are made by cjpeg (libjpeg-turbo-progs) from small pictures made
here; the CMYK seed by a few lines of C against libjpeg, since cjpeg reads no
CMYK. The rest are those files changed where the reader has its own checks:
the JFIF density, a file cut short, a frame claiming more pixels than the file
can hold, and a progressive file with more scans than the reader allows.
"""
import os
import shutil
import subprocess
import tempfile

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "jpeg")

CMYK_WRITER = r"""
#include <stdio.h>
#include <jpeglib.h>
int main(int argc, char** argv) {
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    unsigned char row[8 * 4];
    JSAMPROW rows[1] = {row};
    FILE* f = fopen(argv[1], "wb");
    if (!f) return 1;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = 8;
    c.image_height = 8;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < 8) {
        for (int x = 0; x < 8; ++x) {
            row[4 * x] = (unsigned char)(x * 32);
            row[4 * x + 1] = (unsigned char)(c.next_scanline * 32);
            row[4 * x + 2] = 128;
            row[4 * x + 3] = 200;
        }
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return fclose(f) != 0;
}
"""


def picture(width, height, components):
    """A PNM of smooth ramps."""
    magic = b"P5" if components == 1 else b"P6"
    data = bytearray()
    for y in range(height):
        for x in range(width):
            for c in range(components):
                data.append((x * 29 + y * 17 + c * 80) & 255)
    return magic + b"\n%d %d\n255\n" % (width, height) + bytes(data)


def cjpeg(pnm, *options):
    return subprocess.run(["cjpeg", "-quality", "50", *options], input=pnm, capture_output=True,
                          check=True).stdout


def cmyk(work):
    source = os.path.join(work, "cmyk.c")
    program = os.path.join(work, "cmyk")
    with open(source, "w") as f:
        f.write(CMYK_WRITER)
    subprocess.run(["cc", "-o", program, source, "-ljpeg"], check=True)
    out = os.path.join(work, "cmyk.jpg")
    subprocess.run([program, out], check=True)
    with open(out, "rb") as f:
        return f.read()


def with_density(jpeg, unit, x, y):
    """The JFIF APP0 segment of cjpeg's output sits at offset 2."""
    assert jpeg[6:11] == b"JFIF\0"
    b = bytearray(jpeg)
    b[13] = unit
    b[14:16] = x.to_bytes(2, "big")
    b[16:18] = y.to_bytes(2, "big")
    return bytes(b)


def with_frame_size(jpeg, width, height):
    b = bytearray(jpeg)
    sof = b.find(b"\xff\xc0")
    assert sof > 0
    b[sof + 5:sof + 7] = height.to_bytes(2, "big")
    b[sof + 7:sof + 9] = width.to_bytes(2, "big")
    return bytes(b)


def with_repeated_scan(jpeg, times):
    """The shortest scan of a progressive file again and again before its end:
    libjpeg only warns about each, the reader's scan limit stops them. (cjpeg
    writes no other marker between its scans.)"""
    end = jpeg.rfind(b"\xff\xd9")
    starts = []
    at = jpeg.find(b"\xff\xda")
    while 0 <= at < end:
        starts.append(at)
        at = jpeg.find(b"\xff\xda", at + 2)
    spans = [(b - a, a, b) for a, b in zip(starts, starts[1:] + [end])]
    _, a, b = min(spans)
    return jpeg[:end] + jpeg[a:b] * times + jpeg[end:]


def main():
    os.makedirs(here, exist_ok=True)
    for name in os.listdir(here):
        os.remove(os.path.join(here, name))
    grey = picture(8, 8, 1)
    colour = picture(16, 8, 3)
    odd = picture(17, 9, 3)
    progressive_grey = cjpeg(grey, "-progressive")
    seeds = {
        "grey.jpg": cjpeg(grey),
        "rgb_dpi.jpg": with_density(cjpeg(colour), 1, 72, 144),
        "rgb_dpcm.jpg": with_density(cjpeg(colour), 2, 28, 28),
        "subsampled_odd.jpg": cjpeg(odd, "-sample", "2x2", "-restart", "1B"),
        "progressive.jpg": cjpeg(colour, "-progressive"),
        "arithmetic.jpg": cjpeg(odd, "-arithmetic"),
        "cut_short.jpg": cjpeg(colour, "-progressive")[:200],
        "frame_too_large.jpg": with_frame_size(cjpeg(grey), 65500, 65500),
        "many_scans.jpg": with_repeated_scan(progressive_grey, 1001),
    }
    work = tempfile.mkdtemp()
    try:
        seeds["cmyk.jpg"] = cmyk(work)
    finally:
        shutil.rmtree(work)
    for name, data in seeds.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
