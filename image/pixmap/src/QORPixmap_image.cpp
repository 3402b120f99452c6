// QORPixmap as a source of pixels for other images: the line lookup through
// which mipmaps draw a pixmap under a transform, and the conversion table
// between pixmap types.
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "PixOpConvertType.h"
#include "ProgramError.h"
#include "QORPixelRow.h"
#include "QORPixmap.h"
#include "QORPixmap_image_Generic.h"
#include "Vector.h"

namespace {

// Gives other images this pixmap's pixels in two independent ways. One fills an RGBA row by
// walking a straight line through the unit square: the line is clipped to the square, turned into
// 20.12 fixed point and handed to a loop chosen by sample type, sample count and filter. The other
// builds a new pixmap of another type: a mask of allowed pairs is asked first, then a nested
// switch runs a per-pixel function over each row. Both load the pixmap and check that its rows are
// long enough before reading any sample, because the inner loops do no bounds checks.
constexpr const char* kSource = "image/pixmap/src/QORPixmap_image";

using pixmap_image::LineSource;
using pixmap_image::LineSteps;

// ceil of a count of steps, kept within -1 .. limit + 1 so that any value
// outside the row reads as out of range.
long steps_up(double v, long limit) {
    // With a = 1.5 and d = -0.2 the caller passes 2.5 and gets 3, the first whole step that lands
    // at or below 1.
    const double c = std::ceil(v);
    // The negated test also catches NaN, which fails every comparison and so becomes -1 instead of
    // reaching the cast.
    if (!(c >= -1.0)) return -1;
    // Capping before the cast matters: a tiny step can give a quotient far beyond what a long
    // holds, and such a conversion is undefined.
    if (c > double(limit) + 1.0) return limit + 1;
    return static_cast<long>(c);
}

// Fixed point 20.12 of a normalised coordinate over size pixels, clamped inside.
int fixed_of(double t, int size) {
    // The largest value still belonging to the last pixel: for size 4 it is 16383, and 16383 >> 12
    // is 3.
    const double top = double(size) * 4096.0 - 1.0;
    // For size 4, t = 0.5 gives 8192, the left edge of pixel 2, while t = 1.0 gives 16384, which
    // the clamp below brings back to 16383.
    double f = std::round(t * double(size) * 4096.0);
    if (!(f >= 0.0)) f = 0.0;
    if (f > top) f = top;
    return static_cast<int>(f);
}

// The shape shared by the lookup_line instances, so that the choice is made once a line and not at
// each pixel.
template <typename S>
using LineLoop = void (*)(const LineSource&, const LineSteps&, S*, int);

// Picks the loop for spp samples a pixel. There is no range check here: the caller must have made
// sure that spp is 1 to 4 and filter 0 or 1.
template <typename S>
LineLoop<S> line_loop(uint32_t spp, int filter) {
    using pixmap_image::lookup_line;
    // Rows are filters and columns are sample counts, since both are template arguments and need a
    // compiled loop for each pair.
    static const LineLoop<S> loops[2][4] = {
        {lookup_line<S, 1, 0>, lookup_line<S, 2, 0>, lookup_line<S, 3, 0>, lookup_line<S, 4, 0>},
        {lookup_line<S, 1, 1>, lookup_line<S, 2, 1>, lookup_line<S, 3, 1>, lookup_line<S, 4, 1>},
    };
    return loops[filter][spp - 1];
}

}  // namespace

// Fills row with the pixels found at start, start + step and so on, in coordinates where the
// pixmap spans 0 to 1 and y grows upwards. Pixels whose points fall outside become transparent.
// False means that nothing usable was drawn; the failures up to the inside test leave the row's
// samples as they were.
bool QORPixmap::render_line(QORPixelRow* row, const Vector2& start, const Vector2& step, int filter) {
    // The loops copy or weigh samples without changing their depth, so the row must be four-sample
    // and exactly as deep as the pixmap.
    if (row == nullptr || row->samples_per_pixel() != 4 ||
        !((row->bytes_per_sample() == 2 && bits_per_sample_ == 16) ||
          (row->bytes_per_sample() == 1 && bits_per_sample_ == 8))) {
        program_error_stream(kSource, __LINE__) << "Program error.\n";
        return false;
    }
    // Loading comes first because the checks and the lookup below depend on the loaded pixmap's
    // fields.
    if (!ensure_loaded() || !rows_hold_width()) return false;
    if (samples_per_pixel_ < 1 || samples_per_pixel_ > 4) {
        program_error_stream(kSource, __LINE__) << "Unsupported samples per pixel: " << samples_per_pixel_ << ".\n";
        return false;
    }
    // 20.12 coordinates of the whole pixmap must fit an int.
    if (width_ <= 0 || height_ <= 0 || width_ > INT_MAX / 4096 || height_ > INT_MAX / 4096) return false;
    const long n = static_cast<long>(row->width());
    if (n <= 0) return false;
    // The end point is tested again below, as finite inputs can still overflow when the step is
    // multiplied by the pixel count.
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(step.x) || !std::isfinite(step.y))
        return false;

    // Clip the line to the unit square: first index g, last index o.
    const double last = double(n - 1);
    // s and t are the points of pixels g and o. They move together with their indexes, so each
    // pair must be updated in the same pass.
    Vector2 s = start;
    const Vector2 end(start.x + last * step.x, start.y + last * step.y);
    if (!std::isfinite(end.x) || !std::isfinite(end.y)) return false;
    // First pass: move the start forward. The y axis is examined from the point already moved for
    // x, so the two step counts add up in g.
    long g = 0;
    for (int axis = 0; axis < 2; ++axis) {
        const double a = axis == 0 ? s.x : s.y;
        const double e = axis == 0 ? end.x : end.y;
        const double d = axis == 0 ? step.x : step.y;
        long k = 0;
        if (a > 1.0) {
            // Start and end beyond the same edge mean that the whole line misses. Past this test d
            // is nonzero and points towards the square, which makes the division below valid.
            if (e > 1.0) return false;
            k = steps_up((1.0 - a) / d, n);
        } else if (a < 0.0) {
            if (e < 0.0) return false;
            k = steps_up(-a / d, n);
        }
        g += k;
        // Both coordinates advance by k, not just the clipped one, or the point would leave the
        // line.
        s = Vector2(s.x + double(k) * step.x, s.y + double(k) * step.y);
    }
    // Second pass: pull the end back in the same way. With e = 1.3 and d = 0.2 the quotient 1.5
    // rounds up to 2 steps, so o drops by 2 and the coordinate becomes 0.9.
    long o = n - 1;
    Vector2 t = end;
    for (int axis = 0; axis < 2; ++axis) {
        const double e = axis == 0 ? t.x : t.y;
        const double d = axis == 0 ? step.x : step.y;
        long k = 0;
        if (e > 1.0) k = steps_up((e - 1.0) / d, n);
        else if (e < 0.0) k = steps_up(e / d, n);
        o -= k;
        t = Vector2(t.x - double(k) * step.x, t.y - double(k) * step.y);
    }
    // Clipping from both sides can cross over, and a -1 from steps_up can push an index out of the
    // row. Either would make the memset sizes or the loop count below wrong.
    if (g < 0 || o < g || o >= n) {
        program_error_stream(kSource, __LINE__) << "n_start=" << g << ", n_end=" << o << "\n";
        return false;
    }

    // Each axis is clipped once, so a line that passes a corner outside the
    // image can keep ends beyond the other edge: it misses.
    auto inside = [](const Vector2& q) {
        // The slack absorbs rounding from the repeated additions; fixed_of then clamps a
        // coordinate that is a hair outside.
        constexpr double e = 1e-9;
        return q.x >= -e && q.x <= 1.0 + e && q.y >= -e && q.y <= 1.0 + e;
    };
    if (!inside(s) || !inside(t)) return false;

    // This marks the samples as already multiplied by alpha, so a later premultiply on the row
    // does not scale them again. The pixmap's own samples are thus taken to be premultiplied.
    row->set_premultiplied(true);
    const size_t bps = size_t(row->bytes_per_sample());
    unsigned char* out = row->pixel(0);
    // Zero bytes are transparent black at either depth. With n = 10, g = 3 and o = 7, this clears
    // pixels 0 to 2 and the next call pixels 8 and 9.
    std::memset(out, 0, size_t(g) * 4 * bps);
    std::memset(out + size_t(o + 1) * 4 * bps, 0, size_t(n - 1 - o) * 4 * bps);
    // Must stand before line_loop, which uses filter directly as an array index.
    if (filter != 0 && filter != 1) return false;

    // Row 0 is the top of the pixmap while y = 1 is the top of the unit square, hence 1.0 - y.
    const IntVector2 a(fixed_of(s.x, width_), fixed_of(1.0 - s.y, height_));
    const IntVector2 b(fixed_of(t.x, width_), fixed_of(1.0 - t.y, height_));
    const int count = static_cast<int>(o - g + 1);
    // count pixels have count - 1 gaps between them, so the last pixel falls exactly on b. Going
    // from 0 to 10 in 4 steps has quotient 2 and remainder 2, and step_along visits 0, 2, 5, 7 and
    // 10 without drift.
    const IntLineStepper line(a, b, count - 1);
    const LineSteps steps{a.x, a.y, line.quot_x, line.quot_y, line.rem_x, line.rem_y, line.n};
    // Borrows the pixmap's buffer for the length of the call; nothing is copied.
    const LineSource src{data_, bytes_per_row_, width_, height_};
    unsigned char* first = out + size_t(g) * 4 * bps;
    // Testing the pixmap's depth is enough to choose the row's sample type, because the check at
    // the top made the two equal.
    if (bits_per_sample_ == 16)
        line_loop<uint16_t>(samples_per_pixel_, filter)(src, steps, reinterpret_cast<uint16_t*>(first), count);
    else
        line_loop<uint8_t>(samples_per_pixel_, filter)(src, steps, first, count);
    return true;
}

// ---- The conversion table

namespace {

// Composites a premultiplied sample c with alpha a over white: c = 64 and a = 128 give 64 + 127 =
// 191. A colour greater than its alpha, which premultiplied data should not hold, would pass 255
// and is clamped.
inline uint8_t over_white(int c, int a) {
    const int v = c + 255 - a;
    return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
}

// The weights add up to 16, so the shift restores the scale: white gives 4080 >> 4 = 255 and pure
// green 2295 >> 4 = 143.
inline int grey_of(int r, int g, int b) { return (5 * r + 9 * g + 2 * b) >> 4; }

// One pass over every pixel: f(source pixel, destination pixel, x).
template <typename S, int InSpp, int OutSpp, typename F>
void each_pixel(const QORPixmap& from, QORPixmap& to, F f) {
    // The loops take their size from the source, so the destination must be at least as large;
    // converted_to creates it with the same width and height.
    const int w = from.width();
    for (int y = 0; y < from.height(); ++y) {
        const S* s = reinterpret_cast<const S*>(from.row(y));
        // Each target in the table has 8-bit samples, so only the source type is a template
        // parameter.
        uint8_t* d = to.row(y);
        for (int x = 0; x < w; ++x, s += InSpp, d += OutSpp) f(s, d);
    }
}

// Grey bytes as opaque RGBA8 words: whole words a pixel, which the compiler
// turns into vectors (the bytes one by one it does not).
void grey8_to_rgba8(const QORPixmap& from, QORPixmap& to) {
    // The constants depend on byte order so that memory reads grey, grey, grey, 255 either way.
    // Grey 0x40 becomes 0xff404040 on a little-endian machine and 0x404040ff on a big-endian one.
    constexpr bool little = std::endian::native == std::endian::little;
    const uint32_t grey = little ? 0x00010101u : 0x01010100u, opaque = little ? 0xff000000u : 0x000000ffu;
    const int w = from.width();
    for (int y = 0; y < from.height(); ++y) {
        const uint8_t* s = from.row(y);
        uint8_t* d = to.row(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t word = s[x] * grey | opaque;
            // memcpy writes the word without assuming that the row is aligned for uint32_t or
            // breaking the aliasing rules.
            std::memcpy(d + 4 * static_cast<size_t>(x), &word, 4);
        }
    }
}

// The three nibbles of pixel x of a type-6 row: pairs of pixels in three bytes.
inline void rgb4_at(const uint8_t* row, int x, int* r, int* g, int* b) {
    // Pixel 5 lies in pair 2, which starts at byte 6. Of the bytes 12 34 56 (hex), the even pixel
    // is 1, 2, 3 and the odd one 4, 5, 6.
    const uint8_t* p = row + size_t(x >> 1) * 3;
    if ((x & 1) == 0) {
        *r = p[0] >> 4;
        *g = p[0] & 15;
        *b = p[1] >> 4;
    } else {
        *r = p[1] & 15;
        *g = p[2] >> 4;
        *b = p[2] & 15;
    }
}

// Passes the column to rgb4_at instead of moving s, since a pixel is one and a half bytes. In a
// row of odd width the last pixel reads just two bytes of its group, so width 3 needs 5 bytes, not
// 6.
template <int OutSpp, typename F>
void each_rgb4(const QORPixmap& from, QORPixmap& to, F f) {
    for (int y = 0; y < from.height(); ++y) {
        const uint8_t* s = from.row(y);
        uint8_t* d = to.row(y);
        for (int x = 0; x < from.width(); ++x, d += OutSpp) {
            int r, g, b;
            rgb4_at(s, x, &r, &g, &b);
            f(r, g, b, d);
        }
    }
}

// Type 7: [r g] [b a], one pixel in two bytes.
template <int OutSpp, typename F>
void each_rgba4(const QORPixmap& from, QORPixmap& to, F f) {
    for (int y = 0; y < from.height(); ++y) {
        const uint8_t* s = from.row(y);
        uint8_t* d = to.row(y);
        for (int x = 0; x < from.width(); ++x, s += 2, d += OutSpp) f(s[0] >> 4, s[0] & 15, s[1] >> 4, s[1] & 15, d);
    }
}

// Narrows by dropping the low byte, without rounding: 0xABFF gives 0xAB, and 0xffff gives 255.
inline uint8_t hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

// Fills `to` from `from` when the pair is in the table; false otherwise.
bool convert(const QORPixmap& from, QORPixmap& to) {
    using QP = QORPixmap;
    // The outer switch is on the target and the inner one on the source. Each case fixes the
    // samples per pixel by hand, and these must match the layouts of both types or the pointers
    // drift along the row.
    const uint32_t src = from.type();
    switch (to.type()) {
        case QP::RGBA8:
            switch (src) {
                case QP::RGB8:
                    each_pixel<uint8_t, 3, 4>(from, to, [](const uint8_t* s, uint8_t* d) {
                        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
                    });
                    return true;
                case QP::GREY8:
                    grey8_to_rgba8(from, to);
                    return true;
                case QP::GREY_ALPHA8:
                    each_pixel<uint8_t, 2, 4>(from, to, [](const uint8_t* s, uint8_t* d) {
                        d[0] = d[1] = d[2] = s[0], d[3] = s[1];
                    });
                    return true;
                case QP::RGB4:
                    // Multiplying by 16 moves the nibble to the high half of the byte, so 15
                    // becomes 240. The source has no alpha, so the pixel is made opaque.
                    each_rgb4<4>(from, to, [](int r, int g, int b, uint8_t* d) {
                        d[0] = uint8_t(r * 16), d[1] = uint8_t(g * 16), d[2] = uint8_t(b * 16), d[3] = 255;
                    });
                    return true;
                case QP::RGBA4:
                    each_rgba4<4>(from, to, [](int r, int g, int b, int a, uint8_t* d) {
                        d[0] = uint8_t(r * 16), d[1] = uint8_t(g * 16), d[2] = uint8_t(b * 16), d[3] = uint8_t(a * 16);
                    });
                    return true;
                case QP::ABGR8:
                    // The two orders mirror each other, so the same reversal serves in both
                    // directions.
                    each_pixel<uint8_t, 4, 4>(from, to, [](const uint8_t* s, uint8_t* d) {
                        d[0] = s[3], d[1] = s[2], d[2] = s[1], d[3] = s[0];
                    });
                    return true;
                case QP::ABGR16:
                    each_pixel<uint16_t, 4, 4>(from, to, [](const uint16_t* s, uint8_t* d) {
                        d[0] = hi(s[3]), d[1] = hi(s[2]), d[2] = hi(s[1]), d[3] = hi(s[0]);
                    });
                    return true;
                default: return false;
            }
        case QP::RGB8:
            switch (src) {
                case QP::RGBA8:
                    // The target cannot keep alpha, so the colour is flattened on white: a black
                    // pixel with alpha 128 becomes 127.
                    each_pixel<uint8_t, 4, 3>(from, to, [](const uint8_t* s, uint8_t* d) {
                        d[0] = over_white(s[0], s[3]), d[1] = over_white(s[1], s[3]), d[2] = over_white(s[2], s[3]);
                    });
                    return true;
                case QP::GREY8:
                    each_pixel<uint8_t, 1, 3>(from, to, [](const uint8_t* s, uint8_t* d) { d[0] = d[1] = d[2] = s[0]; });
                    return true;
                case QP::RGB4:
                    each_rgb4<3>(from, to, [](int r, int g, int b, uint8_t* d) {
                        d[0] = uint8_t(r * 16), d[1] = uint8_t(g * 16), d[2] = uint8_t(b * 16);
                    });
                    return true;
                case QP::RGBA4:
                    // Over white on one scale: a full 4-bit alpha is opaque, so
                    // opaque black stays black and nothing gives white.
                    each_rgba4<3>(from, to, [](int r, int g, int b, int a, uint8_t* d) {
                        d[0] = over_white(r * 17, a * 17), d[1] = over_white(g * 17, a * 17),
                        d[2] = over_white(b * 17, a * 17);
                    });
                    return true;
                default: return false;
            }
        case QP::GREY8:
            switch (src) {
                case QP::RGBA8:
                    // Weighing first and flattening afterwards is enough, since grey is a weighted
                    // sum and stays premultiplied by the same alpha.
                    each_pixel<uint8_t, 4, 1>(from, to, [](const uint8_t* s, uint8_t* d) {
                        d[0] = over_white(grey_of(s[0], s[1], s[2]), s[3]);
                    });
                    return true;
                case QP::RGB8:
                    each_pixel<uint8_t, 3, 1>(from, to, [](const uint8_t* s, uint8_t* d) {
                        d[0] = uint8_t(grey_of(s[0], s[1], s[2]));
                    });
                    return true;
                case QP::GREY_ALPHA8:
                    each_pixel<uint8_t, 2, 1>(from, to, [](const uint8_t* s, uint8_t* d) { d[0] = over_white(s[0], s[1]); });
                    return true;
                case QP::RGB4:
                    // No shift is needed: weights adding up to 16 already scale nibbles to 0..240,
                    // the value grey_of gives for the nibbles times 16.
                    each_rgb4<1>(from, to, [](int r, int g, int b, uint8_t* d) { d[0] = uint8_t(5 * r + 9 * g + 2 * b); });
                    return true;
                default: return false;
            }
        case QP::GREY_ALPHA8:
            if (src != QP::GREY8) return false;
            each_pixel<uint8_t, 1, 2>(from, to, [](const uint8_t* s, uint8_t* d) { d[0] = s[0], d[1] = 255; });
            return true;
        case QP::ABGR8:
            switch (src) {
                case QP::RGBA8:
                    each_pixel<uint8_t, 4, 4>(from, to, [](const uint8_t* s, uint8_t* d) {
                        d[0] = s[3], d[1] = s[2], d[2] = s[1], d[3] = s[0];
                    });
                    return true;
                case QP::RGB8:
                    each_pixel<uint8_t, 3, 4>(from, to, [](const uint8_t* s, uint8_t* d) {
                        d[0] = 255, d[1] = s[2], d[2] = s[1], d[3] = s[0];
                    });
                    return true;
                case QP::GREY8:
                    each_pixel<uint8_t, 1, 4>(from, to, [](const uint8_t* s, uint8_t* d) {
                        d[0] = 255, d[1] = d[2] = d[3] = s[0];
                    });
                    return true;
                case QP::GREY_ALPHA8:
                    each_pixel<uint8_t, 2, 4>(from, to, [](const uint8_t* s, uint8_t* d) {
                        d[0] = s[1], d[1] = d[2] = d[3] = s[0];
                    });
                    return true;
                case QP::RGB4:
                    each_rgb4<4>(from, to, [](int r, int g, int b, uint8_t* d) {
                        d[0] = 255, d[1] = uint8_t(b * 16), d[2] = uint8_t(g * 16), d[3] = uint8_t(r * 16);
                    });
                    return true;
                case QP::RGBA4:
                    each_rgba4<4>(from, to, [](int r, int g, int b, int a, uint8_t* d) {
                        d[0] = uint8_t(a * 16), d[1] = uint8_t(b * 16), d[2] = uint8_t(g * 16), d[3] = uint8_t(r * 16);
                    });
                    return true;
                case QP::RGBA16:
                    // Narrows and reverses in one pass, so these sources need no intermediate
                    // 8-bit pixmap in converted_to.
                    each_pixel<uint16_t, 4, 4>(from, to, [](const uint16_t* s, uint8_t* d) {
                        d[0] = hi(s[3]), d[1] = hi(s[2]), d[2] = hi(s[1]), d[3] = hi(s[0]);
                    });
                    return true;
                case QP::RGB16:
                    each_pixel<uint16_t, 3, 4>(from, to, [](const uint16_t* s, uint8_t* d) {
                        d[0] = 255, d[1] = hi(s[2]), d[2] = hi(s[1]), d[3] = hi(s[0]);
                    });
                    return true;
                case QP::GREY16:
                    each_pixel<uint16_t, 1, 4>(from, to, [](const uint16_t* s, uint8_t* d) {
                        d[0] = 255, d[1] = d[2] = d[3] = hi(s[0]);
                    });
                    return true;
                case QP::GREY_ALPHA16:
                    each_pixel<uint16_t, 2, 4>(from, to, [](const uint16_t* s, uint8_t* d) {
                        d[0] = hi(s[1]), d[1] = d[2] = d[3] = hi(s[0]);
                    });
                    return true;
                default: return false;
            }
        default: return false;
    }
}

// The pairs of the table, as a mask of source types for each target type.
bool in_table(uint32_t target, uint32_t source) {
    using QP = QORPixmap;
    // A type number serves as a bit position, so it must be below 32.
    auto bit = [](uint32_t t) { return 1u << t; };
    // Keep these masks in step with the cases of convert. A pair missing here is refused before
    // convert is called; a pair that only stands here costs an allocation and then fails.
    uint32_t sources = 0;
    switch (target) {
        case QP::RGBA8:
            sources = bit(QP::RGB8) | bit(QP::GREY8) | bit(QP::GREY_ALPHA8) | bit(QP::RGB4) | bit(QP::RGBA4) |
                      bit(QP::ABGR8) | bit(QP::ABGR16);
            break;
        case QP::RGB8: sources = bit(QP::RGBA8) | bit(QP::GREY8) | bit(QP::RGB4) | bit(QP::RGBA4); break;
        case QP::GREY8: sources = bit(QP::RGBA8) | bit(QP::RGB8) | bit(QP::GREY_ALPHA8) | bit(QP::RGB4); break;
        case QP::GREY_ALPHA8: sources = bit(QP::GREY8); break;
        case QP::ABGR8:
            sources = bit(QP::RGBA8) | bit(QP::RGB8) | bit(QP::GREY8) | bit(QP::GREY_ALPHA8) | bit(QP::RGB4) |
                      bit(QP::RGBA4) | bit(QP::RGBA16) | bit(QP::RGB16) | bit(QP::GREY16) | bit(QP::GREY_ALPHA16);
            break;
        default: return false;
    }
    // The bound is tested first because shifting a 32-bit value by 32 or more is undefined.
    return source < 32 && (sources & bit(source)) != 0;
}

}  // namespace

// Returns a new pixmap that the caller must delete, or null when loading, allocation or the type
// pair fails. The source's samples are not altered by the conversion.
QORPixmap* QORPixmap::converted_to(uint32_t type) {
    if (!ensure_loaded()) return nullptr;
    if (type == type_) {
        auto* copy = new (std::nothrow) QORPixmap(*this);
        // Allocation of the pixels can fail although the object exists: null data with a nonzero
        // size shows this. An empty pixmap also has null data but size 0, and passes.
        if (copy != nullptr && copy->data() == nullptr && copy->data_size() != 0) {
            delete copy;
            return nullptr;
        }
        return copy;
    }
    uint32_t target_spp = 0;
    int target_bits = 0;
    if (!layout_of(type, &target_spp, &target_bits)) return nullptr;
    // A 16-bit source reaches an 8-bit type the table lacks through its own
    // layout narrowed to 8 bits (the high bytes).
    const bool narrow_first = !in_table(type, type_) && bits_per_sample_ == 16 && target_bits == 8;
    if ((!in_table(type, type_) && !narrow_first) || (data_ == nullptr && data_size() != 0)) return nullptr;
    // The source rows must hold the width they claim before any is read.
    uint32_t spp = 0;
    int bits = 0;
    // The conversion loops trust the type alone for the layout, so the fields of this pixmap must
    // agree with it.
    if (!layout_of(type_, &spp, &bits) || spp != samples_per_pixel_ || bits != bits_per_sample_) return nullptr;
    // Bits are rounded up to whole bytes: three pixels of three 4-bit samples are 36 bits, so 5
    // bytes. The 64-bit arithmetic keeps a wide row from wrapping round and passing the test.
    const uint64_t need = (uint64_t(width_ > 0 ? width_ : 0) * spp * uint64_t(bits) + 7) / 8;
    if (bytes_per_row_ < need) return nullptr;
    if (narrow_first) {
        // Sample count and depth cannot tell ABGR from RGBA, so the reversed order has to be named
        // here or it would be lost.
        const uint32_t layout8 = type_ == ABGR16 ? uint32_t(ABGR8) : type_for(spp, 8);
        // Checked before allocating: the narrowed layout must be the target itself or lead to it
        // through the table.
        if (layout8 != type && !in_table(type, layout8)) return nullptr;
        std::unique_ptr<QORPixmap> narrowed(new (std::nothrow) QORPixmap(width_, height_, layout8));
        if (narrowed == nullptr || (narrowed->data() == nullptr && narrowed->data_size() != 0)) return nullptr;
        if (!PixOpConvertType::convert_samples(data_, bytes_per_row_, 16, narrowed->data(), 8,
                                               size_t(width_ > 0 ? width_ : 0) * spp, height_))
            return nullptr;
        // The recursion goes one level deep, as the narrowed pixmap has 8-bit samples and cannot
        // take this branch again. The intermediate is freed on return unless it is itself the
        // result.
        return layout8 == type ? narrowed.release() : narrowed->converted_to(type);
    }
    auto* out = new (std::nothrow) QORPixmap(width_, height_, type);
    if (out == nullptr) return nullptr;
    // The order matters: convert writes straight into the rows, so it may run only when the pixels
    // were allocated.
    if ((out->data() == nullptr && out->data_size() != 0) || !convert(*this, *out)) {
        delete out;
        return nullptr;
    }
    return out;
}
