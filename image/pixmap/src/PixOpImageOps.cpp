#include "PixOpImageOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "PixelRows.h"
#include "PixmapDGImage.h"
#include "ProgramError.h"
#include "QORColour.h"
#include "QORPixelRow.h"
#include "QORPixmap.h"
#include "Rectangle.h"
#include "Vector.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/PixOpImageOps";

bool loaded(QORPixmap* p) { return p != nullptr && p->ensure_loaded(); }

// round half away from zero, held to a range where the pixel arithmetic below
// cannot overflow (NaN gives the low end).
int64_t round_clamped(double v) {
    constexpr double kLimit = 1e12;
    if (!(v > -kLimit)) return -int64_t(1e12);
    if (v > kLimit) return int64_t(1e12);
    return static_cast<int64_t>(std::round(v));
}

bool is_abgr(const QORPixmap& p) { return p.type() == QORPixmap::ABGR8 || p.type() == QORPixmap::ABGR16; }

// The pixel rows' own numbering: 0 grey8, 1 grey-alpha8, 2 RGB8, 3 RGBA8, 4..7 at 16 bits;
// -1 for layouts the rows do not view (4-bit, ABGR, rows shorter than the width).
int row_type_of(const QORPixmap& p) {
    const int bits = p.bits_per_sample();
    const uint32_t spp = p.samples_per_pixel();
    if ((bits != 8 && bits != 16) || spp < 1 || spp > 4 || is_abgr(p) || p.width() < 0 ||
        uint64_t(p.bytes_per_row()) < uint64_t(p.width()) * spp * uint64_t(bits / 8))
        return -1;
    return (bits == 16 ? 4 : 0) + (spp >= 3 ? 2 : 0) + (p.has_alpha() ? 1 : 0);
}

// The one kind of source row a row composites and blends: its own for alpha
// rows, RGBA of its depth otherwise.
int source_row_type_for(int destination_row_type) {
    return (destination_row_type & 1) ? destination_row_type : (destination_row_type | 3);
}

// The engine can wrap the pixmap in place: a pixel type for it and packed
// rows. Checked first, so a pixmap it cannot take goes to the loops here
// without a wrapper being made.
bool wrappable(const QORPixmap& p) {
    const int type = PixmapDGImage::engine_type_for_pixmap_type(p.type());
    const size_t pixel = size_t(p.samples_per_pixel()) * size_t(p.bits_per_sample() / 8);
    return type != 0 && p.width() >= 0 && uint64_t(p.bytes_per_row()) == uint64_t(p.width()) * pixel;
}

// Row views of the source's row y - oy from column max(0, -ox) and of the
// destination's row y from column max(0, ox), for every destination row the
// source covers at the offset.
template <class F>
void for_each_row_pair(QORPixmap& d, QORPixmap& s, int64_t ox, int64_t oy, F&& f) {
    const int64_t dw = d.width(), dh = d.height(), sw = s.width(), sh = s.height();
    const int64_t count = std::min(dw, sw + ox) - std::max<int64_t>(ox, 0);
    if (count <= 0) return;
    const int64_t y_end = std::min(dh, sh + oy);
    for (int64_t y = std::max<int64_t>(0, oy); y < y_end; ++y) {
        std::unique_ptr<QORPixelRow> src(s.new_pixel_row(int(y - oy), int(std::max<int64_t>(0, -ox)), int(count)));
        std::unique_ptr<QORPixelRow> dst(d.new_pixel_row(int(y), int(std::max<int64_t>(0, ox)), int(count)));
        if (src && dst) f(*dst, *src);
    }
}

// The source at the offset covers no destination pixel (also keeps the
// engine's placement arithmetic away from the ends of the int range).
bool outside(const QORPixmap& d, const QORPixmap& s, const IntVector2& offset) {
    return offset.x >= d.width() || int64_t(offset.x) + s.width() <= 0 || offset.y >= d.height() ||
           int64_t(offset.y) + s.height() <= 0;
}

// Without the engine: a source with alpha composites through the rows, one
// without is copied when it has the destination's layout.
bool composite_rows(QORPixmap& d, QORPixmap& s, const IntVector2& offset) {
    const int dt = row_type_of(d), st = row_type_of(s);
    const bool over = dt >= 0 && s.has_alpha() && st == source_row_type_for(dt);
    const bool copy = dt >= 0 && !s.has_alpha() && st == dt;
    if (!over && !copy) {
        program_error_stream(kSource, __LINE__) << "Sorry, composite not implemented for this pixmap type.\n";
        return false;
    }
    for_each_row_pair(d, s, offset.x, offset.y, [over](QORPixelRow& dst, QORPixelRow& src) {
        if (over)
            dst.composite(src);
        else
            dst.copy(src);
    });
    return true;
}

// The scaled loop of its own for the 8-bit pairs the engine does not take.
enum class ScaledPair { GreyOnGrey, RgbOnRgb, RgbaOnRgb };

bool scaled_pair(const QORPixmap& d, const QORPixmap& s, ScaledPair* pair) {
    if (d.type() == QORPixmap::GREY8 && s.type() == QORPixmap::GREY8) *pair = ScaledPair::GreyOnGrey;
    else if (d.type() == QORPixmap::RGB8 && s.type() == QORPixmap::RGB8) *pair = ScaledPair::RgbOnRgb;
    else if (d.type() == QORPixmap::RGB8 && s.type() == QORPixmap::RGBA8) *pair = ScaledPair::RgbaOnRgb;
    else return false;
    return row_type_of(d) >= 0 && row_type_of(s) >= 0;
}

// Destination columns [x0, x1) and rows [top, bottom) of the rectangle R, with
// the source position of the first of each and the steps: the k-th column
// reads source column floor(fx + k sx), stepped by addition.
struct ScaledSpan {
    int64_t x0 = 0, x1 = 0, top = 0, bottom = 0;
    double fx = 0, sx = 0, fy = 0, sy = 0;
};

// Calls f(destination pixel, source pixel) for every covered pixel whose
// source position lies inside the source.
template <class F>
void for_each_scaled(QORPixmap& d, QORPixmap& s, const ScaledSpan& span, F&& f) {
    const int sw = s.width(), sh = s.height();
    const size_t dp = size_t(d.samples_per_pixel()), sp = size_t(s.samples_per_pixel());
    double fy = span.fy;
    for (int64_t y = span.top; y < span.bottom; ++y, fy += span.sy) {
        const double ry = std::floor(fy);
        if (!(ry >= 0 && ry < sh)) continue;
        const unsigned char* srow = s.row(int(ry));
        unsigned char* out = d.row(int(y)) + size_t(span.x0) * dp;
        double fx = span.fx;
        for (int64_t x = span.x0; x < span.x1; ++x, fx += span.sx, out += dp) {
            const double rx = std::floor(fx);
            if (rx >= 0 && rx < sw) f(out, srow + size_t(rx) * sp);
        }
    }
}

// The scale of the rectangle, or false when it has no area (or is not finite).
bool rect_scale(const QORRectangle& r, int sw, int sh, double* sx, double* sy) {
    const double rw = r.max_x() - r.min_x(), rh = r.max_y() - r.min_y();
    if (!(rw > 0 && rh > 0 && rw < 1e12 && rh < 1e12)) return false;
    *sx = sw / rw;
    *sy = sh / rh;
    return true;
}

}  // namespace

bool PixOpImageOps::composite(QORPixmap* destination, QORPixmap* source, const QORRectangle& rect) {
    if (!loaded(destination) || !loaded(source)) return false;
    if (source->type() != QORPixmap::GREY8 && wrappable(*destination) && wrappable(*source)) {
        PixmapDGImage dst(destination), src(source);
        if (dst.is_valid() && src.is_valid()) {
            const double x = double(round_clamped(rect.min_x())), y = double(round_clamped(rect.min_y()));
            const double w = double(round_clamped(rect.max_x() - rect.min_x()));
            const double h = double(round_clamped(rect.max_y() - rect.min_y()));
            const int done = source->has_alpha() ? src.compositeIn(x, y, w, h, dst.bitmap(), false)
                                                 : src.drawIn(x, y, w, h, dst.bitmap());
            return done != 0;
        }
    }
    ScaledPair pair;
    if (!scaled_pair(*destination, *source, &pair)) {
        program_error_stream(kSource, __LINE__) << "Sorry, composite not implemented for this pixmap type.\n";
        return false;
    }
    const int64_t dw = destination->width(), dh = destination->height();
    const int sw = source->width(), sh = source->height();
    ScaledSpan span;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !rect_scale(rect, sw, sh, &span.sx, &span.sy)) return true;
    int64_t x0 = round_clamped(rect.min_x()), x1 = round_clamped(rect.max_x());
    int64_t top = dh - round_clamped(rect.max_y()), bottom = dh - round_clamped(rect.min_y());
    if (x0 >= dw || x1 < 0 || top >= dh || bottom < 0) return true;
    x0 = std::max<int64_t>(x0, 0);
    top = std::max<int64_t>(top, 0);
    x1 = std::min(x1, dw - 1);
    bottom = std::min(bottom, dh - 1);
    // Both ends included.
    span.x0 = x0;
    span.x1 = x1 + 1;
    span.top = top;
    span.bottom = bottom + 1;
    span.fx = (double(x0) - rect.min_x()) * span.sx;
    span.fy = (double(top) - (double(dh) - rect.max_y())) * span.sy;
    switch (pair) {
        case ScaledPair::GreyOnGrey:
            for_each_scaled(*destination, *source, span, [](unsigned char* d, const unsigned char* s) {
                d[0] = std::min(d[0], s[0]);
            });
            break;
        case ScaledPair::RgbOnRgb:
            for_each_scaled(*destination, *source, span,
                            [](unsigned char* d, const unsigned char* s) { std::memcpy(d, s, 3); });
            break;
        case ScaledPair::RgbaOnRgb:
            for_each_scaled(*destination, *source, span, [](unsigned char* d, const unsigned char* s) {
                const unsigned a = s[3];
                if (a == 0) return;
                if (a == 255) {
                    std::memcpy(d, s, 3);
                    return;
                }
                for (int c = 0; c < 3; ++c)
                    d[c] = static_cast<unsigned char>(std::min(255u, d[c] * (255u - a) / 255u + s[c]));
            });
            break;
    }
    return true;
}

bool PixOpImageOps::composite_alpha(QORPixmap* destination, QORPixmap* source, const QORRectangle& rect,
                                    const QORColour& colour) {
    if (!loaded(destination) || !loaded(source)) return false;
    if (destination->type() != QORPixmap::RGB8 || source->type() != QORPixmap::GREY8 ||
        row_type_of(*destination) < 0 || row_type_of(*source) < 0) {
        program_error_stream(kSource, __LINE__) << "Sorry, composite_alpha not implemented for this pixmap type.\n";
        return false;
    }
    const int64_t dw = destination->width(), dh = destination->height();
    const int sw = source->width(), sh = source->height();
    ScaledSpan span;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !rect_scale(rect, sw, sh, &span.sx, &span.sy)) return true;
    // The last column and row of the destination are drawn like the others.
    span.x0 = std::max<int64_t>(0, round_clamped(rect.min_x()));
    span.x1 = std::min(round_clamped(rect.max_x()), dw);
    span.top = std::max<int64_t>(0, dh - round_clamped(rect.max_y()));
    span.bottom = std::min(dh - round_clamped(rect.min_y()), dh);
    if (span.x0 >= span.x1 || span.top >= span.bottom) return true;
    span.fx = (double(span.x0) - rect.min_x()) * span.sx;
    span.fy = (double(span.top) - (double(dh) - rect.max_y())) * span.sy;
    auto byte_of = [](float c) {
        const double v = std::floor(double(c) * 256.0);
        return static_cast<unsigned>(v > 255.0 ? 255.0 : (v > 0.0 ? v : 0.0));
    };
    const unsigned k[3] = {byte_of(colour.red()), byte_of(colour.green()), byte_of(colour.blue())};
    for_each_scaled(*destination, *source, span, [&k](unsigned char* d, const unsigned char* s) {
        const unsigned v = s[0];
        if (v == 255) return;
        if (v == 0) {
            for (int c = 0; c < 3; ++c) d[c] = static_cast<unsigned char>(k[c]);
            return;
        }
        for (int c = 0; c < 3; ++c) d[c] = static_cast<unsigned char>((d[c] * v + k[c] * (255u - v)) >> 8);
    });
    return true;
}

bool PixOpImageOps::copy_rect(QORPixmap* destination, QORPixmap* source, int source_x, int source_y,
                              int destination_x, int destination_y, int width, int height) {
    if (!loaded(destination) || !loaded(source)) return false;
    if (destination->type() != source->type() || row_type_of(*destination) < 0 || row_type_of(*source) < 0)
        return false;
    int64_t sx = source_x, sy = source_y, dx = destination_x, dy = destination_y, w = width, h = height;
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    w = std::min({w, int64_t(source->width()) - sx, int64_t(destination->width()) - dx});
    h = std::min({h, int64_t(source->height()) - sy, int64_t(destination->height()) - dy});
    if (w <= 0 || h <= 0) return true;
    const size_t pixel = size_t(source->samples_per_pixel()) * size_t(source->bits_per_sample() / 8);
    for (int64_t j = 0; j < h; ++j)
        std::memcpy(destination->row(int(dy + j)) + size_t(dx) * pixel, source->row(int(sy + j)) + size_t(sx) * pixel,
                    size_t(w) * pixel);
    return true;
}

bool PixOpImageOps::composite(QORPixmap* destination, QORPixmap* source, const IntVector2& offset) {
    if (!loaded(destination) || !loaded(source)) return false;
    if (outside(*destination, *source, offset)) return true;
    if (wrappable(*destination) && wrappable(*source)) {
        PixmapDGImage dst(destination), src(source);
        if (dst.is_valid() && src.is_valid()) {
            const int y = int(int64_t(destination->height()) - offset.y - source->height());
            const int done = source->has_alpha() ? src.compositeAt(offset.x, y, dst.bitmap(), false)
                                                 : src.drawAt(offset.x, y, dst.bitmap());
            return done != 0;
        }
    }
    return composite_rows(*destination, *source, offset);
}

bool PixOpImageOps::paste(QORPixmap* destination, QORPixmap* source, const IntVector2& offset) {
    if (!loaded(destination) || !loaded(source)) return false;
    if (outside(*destination, *source, offset)) return true;
    if (wrappable(*destination) && wrappable(*source)) {
        PixmapDGImage dst(destination), src(source);
        if (dst.is_valid() && src.is_valid()) {
            const int y = int(int64_t(destination->height()) - offset.y - source->height());
            return src.drawAt(offset.x, y, dst.bitmap()) != 0;
        }
    }
    return composite_rows(*destination, *source, offset);
}

bool PixOpImageOps::apply_matte(QORPixmap* destination, QORPixmap* matte, const IntVector2& offset, bool invert) {
    if (!loaded(destination) || !loaded(matte)) return false;
    const int dt = row_type_of(*destination);
    // Only rows with alpha take a matte; the matte is grey of the same depth.
    if (dt < 0 || (dt & 1) == 0 || row_type_of(*matte) != (dt & 4)) {
        program_error_stream(kSource, __LINE__) << "Program error - unsupported image type.\n";
        return false;
    }
    for_each_row_pair(*destination, *matte, offset.x, offset.y,
                      [invert](QORPixelRow& dst, QORPixelRow& mask) { dst.apply_matte(mask, invert); });
    return true;
}

bool PixOpImageOps::blend(QORPixmap* destination, QORPixmap* source, const IntVector2& offset, int mode,
                          double power) {
    if (!loaded(destination) || !loaded(source)) return false;
    const int dt = row_type_of(*destination);
    // Plain grey rows do not blend.
    if (dt < 0 || dt == 0 || dt == 4 || row_type_of(*source) != source_row_type_for(dt)) {
        program_error_stream(kSource, __LINE__) << "Program error - unsupported image type.\n";
        return false;
    }
    for_each_row_pair(*destination, *source, offset.x, offset.y, [mode, power](QORPixelRow& dst, QORPixelRow& src) {
        dst.blend(0, dst.width(), src, mode, power);
    });
    return true;
}
