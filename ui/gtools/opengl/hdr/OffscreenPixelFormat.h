// Choosing the pixel format of an off-screen OpenGL surface: the check of a
// described format against the bits wanted, the fallbacks, and the one
// record per run of the last request served.
#pragma once
#include "OffscreenGL.h"

// "OK", or why the format does not serve.
const char* check_offscreen_format(const OffscreenFormat& format, int colour_bits, int alpha_bits);

struct OffscreenFormatCache {
    int colour_bits = -1;
    int alpha_bits = -1;
    int index = 0;
};
// The record of the run; tests may clear it.
OffscreenFormatCache& offscreen_format_cache();

// The format index for colour and alpha bits with a depth buffer; 0 when
// none serves. A request equal to the cached one asks the driver nothing.
int choose_offscreen_format(OffscreenGLDriver& driver, int colour_bits, int alpha_bits);

// The driver off-screen bitmaps use: Mesa's by default; tests set another
// or null (no surface can then be made).
OffscreenGLDriver*& offscreen_gl_driver();
