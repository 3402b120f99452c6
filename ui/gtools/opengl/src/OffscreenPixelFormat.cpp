/*
 * Picks a pixel format for off-screen OpenGL and remembers the last one that passed the check, so
 * repeating that request does not ask the driver again. The cache is keyed by bit depths and not
 * by driver, so it has to be reset when the driver is replaced through offscreen_gl_driver.
 */
#include "OffscreenPixelFormat.h"

#include <cstring>
#include <mutex>

namespace {
std::mutex cache_lock;

OffscreenFormat wanted(int colour_bits, int alpha_bits) {
    OffscreenFormat f;
    f.supports_opengl = f.draw_to_bitmap = f.rgba = true;
    f.colour_bits = colour_bits;
    f.alpha_bits = alpha_bits;
    f.depth_bits = 32;
    return f;
}

// An index of 0 or less means no format; a positive one still has to be described and pass the
// check.
bool serves(OffscreenGLDriver& driver, int index, int colour_bits, int alpha_bits) {
    OffscreenFormat found;
    return index > 0 && driver.describe_format(index, found) &&
           std::strcmp(check_offscreen_format(found, colour_bits, alpha_bits), "OK") == 0;
}
}  // namespace

const char* check_offscreen_format(const OffscreenFormat& f, int colour_bits, int alpha_bits) {
    if (!f.supports_opengl) return "OpenGL is not supported";
    if (!f.draw_to_bitmap) return "Offscreen drawing is not supported.";
    if (!f.rgba) return "RGBA format is not available.";
    if (f.colour_bits != colour_bits || f.alpha_bits != alpha_bits) return "A required bit depth is not available.";
    if (f.depth_bits <= 0) return "Depth buffer is not available.";
    return "OK";
}

OffscreenFormatCache& offscreen_format_cache() {
    static OffscreenFormatCache cache;
    return cache;
}

int choose_offscreen_format(OffscreenGLDriver& driver, int c, int a) {
    std::lock_guard<std::mutex> hold(cache_lock);
    OffscreenFormatCache& cache = offscreen_format_cache();
    if (cache.index > 0 && cache.colour_bits == c && cache.alpha_bits == a) return cache.index;
    auto keep = [&](int index) {
        cache.colour_bits = c;
        cache.alpha_bits = a;
        cache.index = index;
        return index;
    };
    const int first = driver.choose_format(wanted(c, a));
    if (serves(driver, first, c, a)) return keep(first);
    // The second request counts alpha as colour: 24 and 8 become 32 and 0.
    const int second = driver.choose_format(wanted(c + a, 0));
    if (serves(driver, second, c + a, 0)) return keep(second);
    if (c + a == 32 && first == 2 && second == 2 && serves(driver, 5, 32, 0)) return keep(5);
    // Failure is not cached, so the next call asks the driver again.
    return 0;
}

OffscreenGLDriver*& offscreen_gl_driver() {
    static OffscreenGLDriver* driver = mesa_offscreen_driver();
    return driver;
}
