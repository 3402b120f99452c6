/*
 * Keeps a raster's description together with a fill colour and a clip rectangle, and works out
 * where an operation may write. pack_colour() prepares the pattern that fill() later repeats over
 * the whole raster, regardless of the clip. clip_to() cuts a requested area to the clip and leaves
 * the start corner and cursor in the shared record, so each call overwrites the placement of the
 * one before. Coordinates have y up, while memory rows run from the top.
 */
#include "DGBitmap.h"

#include <algorithm>
#include <cstring>

#include "DGTypes.h"

namespace {

// Sums of two 32-bit values are formed in 64 bits and narrowed here, so an extreme position or
// size sticks at the limit instead of wrapping.
int32_t saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// Copies the description, not the pixels: the data pointer still refers to the caller's memory,
// and the destructor does not free it.
DGBitmap::DGBitmap(const DGImageRecord& record) : record_(record) { reset_clip(); }

DGBitmap::~DGBitmap() = default;

DGImageRecord& DGBitmap::record() { return record_; }

bool DGBitmap::has_alpha() { return dg_layout_has_alpha(record().layout); }

void DGBitmap::begin_access() {}
void DGBitmap::end_access() {}

void DGBitmap::pack_colour(float r, float g, float b, float a) {
    const DGImageRecord& rec = record();
    const int n = rec.bits_per_channel;
    if (n <= 0) return;
    // The weights add up to 0.9999, yet 8-bit white still reaches 255, since 0.9999 * 255 + 0.5
    // truncates to 255.
    const double L = 0.2989 * r + 0.5866 * g + 0.1144 * b;
    double c[4];
    switch (rec.layout) {
        case DG_LAYOUT_BGR:
        case DG_LAYOUT_BGRA: c[0] = b, c[1] = g, c[2] = r, c[3] = a; break;
        case DG_LAYOUT_ABGR: c[0] = a, c[1] = b, c[2] = g, c[3] = r; break;
        case DG_LAYOUT_GREY: c[0] = c[1] = c[2] = c[3] = L; break;
        case DG_LAYOUT_GREY_ALPHA: c[0] = c[1] = c[2] = L, c[3] = a; break;
        default: c[0] = r, c[1] = g, c[2] = b, c[3] = a; break;
    }
    const uint64_t full = n >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << n) - 1;
    uint64_t word = 0;
    for (int i = 0; i < 4; ++i) {
        // Values outside 0 to 1 are kept to the channel rather than spilling into
        // the neighbouring one.
        const double v = std::clamp(c[i] * static_cast<double>(full) + 0.5, 0.0, static_cast<double>(full));
        // Channel 0 takes the lowest bits: 8-bit RGBA (1, 0.5, 0, 1) packs to 0xFF0080FF. The test
        // avoids a shift of 64 or more, which is undefined.
        if (i * n < 64) word |= static_cast<uint64_t>(v) << (i * n);
    }
    word &= 0xFFFFFFFFull;
    // Doubles a short pattern until it covers the word: with 1-bit channels 0x5 grows to 0x55,
    // 0x5555, then 0x55555555.
    for (int group = 4 * n; group < 32; group *= 2) word = (word | (word << group)) & 0xFFFFFFFFull;
    fill_colour_ = static_cast<uint32_t>(word);
}

void DGBitmap::fill() {
    DGImageRecord& rec = record();
    if ((rec.flags & DG_NO_DIRECT_ACCESS) || !rec.data || rec.height <= 0 || rec.width <= 0) return;
    begin_access();
    const int64_t count = (rec.flags & DG_BIT_PACKED)
                              ? int64_t(rec.channels) * rec.bits_per_channel * rec.width / 8
                              : int64_t(rec.width) * rec.bytes_per_pixel;
    if (count > 0) {
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(fill_colour_ >> (8 * i));
        uint8_t* first = rec.data;
        if (bytes[0] == bytes[1] && bytes[0] == bytes[2] && bytes[0] == bytes[3]) {
            std::memset(first, bytes[0], static_cast<size_t>(count));
        } else {
            for (int64_t i = 0; i < count; ++i) first[i] = bytes[i & 3];
        }
        // The other rows copy the first, so the pattern restarts at each row and bytes beyond the
        // pixels stay untouched.
        for (int row = 1; row < rec.height; ++row)
            std::memcpy(rec.data + int64_t(row) * rec.bytes_per_row, first, static_cast<size_t>(count));
    }
    end_access();
}

void DGBitmap::set_clip(int x, int y, int w, int h) {
    const DGImageRecord& rec = record();
    const int64_t cx = std::clamp(x, 0, std::max(rec.width, 0));
    const int64_t cy = std::clamp(y, 0, std::max(rec.height, 0));
    clip_x_ = static_cast<int32_t>(cx);
    clip_y_ = static_cast<int32_t>(cy);
    // Measured from the clamped corner: x = -10, w = 50 on a width of 100 gives 0 and 40. A
    // rectangle wholly to the left gives a negative width, which clip_to() reports as empty.
    clip_width_ = saturate32(std::min<int64_t>(rec.width - cx, int64_t(x) + w - cx));
    clip_height_ = saturate32(std::min<int64_t>(rec.height - cy, int64_t(y) + h - cy));
}

void DGBitmap::reset_clip() {
    const DGImageRecord& rec = record();
    clip_x_ = 0;
    clip_y_ = 0;
    clip_width_ = rec.width;
    clip_height_ = rec.height;
}

bool DGBitmap::clip_to(int x, int y, int w, int h, int& offset_x, int& offset_y, int& clipped_width,
                       int& clipped_height) {
    DGImageRecord& rec = record();
    const int64_t xs = std::max<int64_t>(x, clip_x_), ys = std::max<int64_t>(y, clip_y_);
    const int64_t right = std::min<int64_t>(int64_t(x) + w, int64_t(clip_x_) + clip_width_);
    const int64_t top = std::min<int64_t>(int64_t(y) + h, int64_t(clip_y_) + clip_height_);
    rec.x_start = saturate32(xs);
    rec.y_start = saturate32(ys);
    clipped_width = saturate32(right - xs);
    clipped_height = saturate32(top - ys);
    offset_x = saturate32(std::max<int64_t>(0, int64_t(clip_x_) - x));
    // The part cut at the top: y = 90, h = 20 under a clip ending at 100 gives 10 rows to skip in
    // the source.
    offset_y = saturate32(std::max<int64_t>(0, (int64_t(y) + h) - (int64_t(clip_y_) + clip_height_)));
    const bool remains = clipped_width > 0 && clipped_height > 0;
    // The cursor is placed only on an area that exists, so that it always points
    // into the raster.
    if (remains && rec.data) {
        const int64_t column = (rec.flags & DG_BIT_PACKED) ? int64_t(rec.channels) * rec.bits_per_channel * xs / 8
                                                           : xs * rec.bytes_per_pixel;
        // The area's upper edge, counted from the bottom, becomes a memory row: height 100 and top
        // 100 give row 0.
        rec.cursor = rec.data + (rec.height - top) * rec.bytes_per_row + column;
    } else {
        rec.cursor = rec.data;
    }
    return remains;
}

void DGBitmap::set_filtered(bool filtered) {
    DGImageRecord& rec = record();
    if (filtered) rec.flags |= DG_FILTERED;
    else rec.flags &= ~static_cast<uint32_t>(DG_FILTERED);
}
