// Operation engines of bit masks (DG_BITMASK1: one bit per pixel, bit x of a
// row being bit 7 - x mod 8 of byte x / 8), and the same-type copies of
// DG_RGB565_5 and DG_GREY_ALPHA8.
//
// The mask into DG_GREY8 (drawAt) and the mattes work on the whole mask, not
// the placed area: the destination is a raster of the mask's size. Where it is
// smaller, only the rows and columns both have are touched.
#include <algorithm>
#include <new>

#include "DGDirectEngines.h"
#include "DGDirectLoops.h"
#include "DGPixelEngine.h"

namespace dg_direct {

namespace {

inline int bit_at(const uint8_t* row, int64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

inline void set_bit(uint8_t* row, int64_t x, int bit) {
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
    if (bit) row[x >> 3] |= mask;
    else row[x >> 3] &= static_cast<uint8_t>(~mask);
}

// Bits [sb, sb + n) of a source row of row_bytes bytes into bits [db, db + n) of
// a destination row, a destination byte at a time; the other bits keep their
// value. Never reads past the source row.
void copy_bits(uint8_t* dst, int64_t db, const uint8_t* src, int64_t sb, int64_t n, int64_t row_bytes) {
    while (n > 0) {
        const int bit = static_cast<int>(db & 7);
        const int take = static_cast<int>(std::min<int64_t>(8 - bit, n));
        // Eight source bits from sb, most significant first.
        const int64_t at = sb >> 3;
        const int shift = static_cast<int>(sb & 7);
        uint32_t window = static_cast<uint32_t>(src[at]) << 8;
        if (shift + take > 8 && at + 1 < row_bytes) window |= src[at + 1];
        const uint8_t bits = static_cast<uint8_t>((window << shift) >> 8);
        const uint8_t mask = static_cast<uint8_t>((0xFFu >> bit) & (0xFFu << (8 - bit - take)));
        uint8_t& d = dst[db >> 3];
        d = static_cast<uint8_t>((d & ~mask) | ((bits >> bit) & mask));
        db += take;
        sb += take;
        n -= take;
    }
}

class BitmaskEngine : public DGPixelEngine<DG_BITMASK1> {
public:
    explicit BitmaskEngine(DGImage& image) : DGPixelEngine<DG_BITMASK1>(image) {}

protected:
    const uint8_t* source_row(int row) const {
        return record_.data + static_cast<intptr_t>(row) * record_.bytes_per_row;
    }
    bool usable_source() const { return record_.data && record_.bytes_per_row > 0; }
};

class BitmaskToBitmask : public BitmaskEngine {
public:
    using BitmaskEngine::BitmaskEngine;

    void drawAt(DGImageRecord& dst) override {
        if (!writable(dst) || !usable_source()) {
            not_handled_ = 1;
            return;
        }
        const int ox = image().placement_x(), oy = image().placement_y();
        const int cw = image().clipped_width(), ch = image().clipped_height();
        uint8_t* d = dst.cursor;
        for (int i = 0; i < ch; ++i, d += dst.bytes_per_row)
            copy_bits(d, dst.x_start, source_row(oy + i), ox, cw, record_.bytes_per_row);
    }

    // Source column of destination column j: trunc(offset x * source width / w) +
    // trunc((j + fx) * sx + sx / 2), and likewise for rows, kept inside the source
    // rectangle.
    void drawIn(DGImageRecord& dst, double x, double y, double w, double h) override {
        if (!writable(dst) || !usable_source()) {
            not_handled_ = 1;
            return;
        }
        DGImage& src = image();
        const int sx = src.source_x(), sy = src.source_y();
        const int sw = std::min(src.source_width(), src.width() - sx);
        const int sh = std::min(src.source_height(), src.height() - sy);
        const int cw = src.clipped_width(), ch = src.clipped_height();
        if (sw <= 0 || sh <= 0 || cw <= 0 || ch <= 0) return;
        const DGScaledSetup s = dg_scaled_setup(x, y, w, h, sw, sh);
        const std::vector<int> columns = table(dg_trunc(src.placement_x() * double(sw) / w), s.fx, s.sx, s.half_x,
                                               cw, sx, sx + sw - 1);
        const std::vector<int> rows = table(dg_trunc(src.placement_y() * double(sh) / h), s.fy, s.sy, s.half_y,
                                            ch, sy, sy + sh - 1);
        uint8_t* d = dst.cursor;
        for (int i = 0; i < ch; ++i, d += dst.bytes_per_row) {
            const uint8_t* srow = source_row(rows[static_cast<size_t>(i)]);
            for (int j = 0; j < cw; ++j) set_bit(d, int64_t(dst.x_start) + j, bit_at(srow, columns[static_cast<size_t>(j)]));
        }
    }

    void drawAffine(DGImageRecord& dst, double x0, double y0, double x1, double y1, double x2,
                    double y2) override {
        if (!writable(dst) || !usable_source()) {
            not_handled_ = 1;
            return;
        }
        const double p[6] = {x0, y0, x1, y1, x2, y2};
        const DGAffineSetup s = affine_setup(*this, dst, p);
        if (!s.valid) return;
        const int W = image().width(), H = image().height();
        const int cw = image().clipped_width(), ch = image().clipped_height();
        uint8_t* d = dst.cursor;
        for (int i = 0; i < ch; ++i, d += dst.bytes_per_row) {
            int64_t u = s.u + i * s.dur, v = s.v + i * s.dvr;
            for (int j = 0; j < cw; ++j, u += s.du, v += s.dv) {
                if (!s.all_inside && !dg_position_inside(u, v, W, H)) continue;
                set_bit(d, int64_t(dst.x_start) + j, bit_at(source_row(static_cast<int>(v >> 16)), u >> 16));
            }
        }
    }

private:
    static std::vector<int> table(int base, double fraction, double step, double half, int count, int first,
                                  int last) {
        std::vector<int> t(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const double at = double(base) + std::trunc((i + fraction) * step + half);
            t[static_cast<size_t>(i)] = !(at >= first) ? first : at > last ? last : static_cast<int>(at);
        }
        return t;
    }
};

// The rows and columns the mask and a destination raster both have.
struct Overlap {
    int rows = 0, columns = 0;
};

// The engines that work on the whole mask.
class WholeMaskEngine : public BitmaskEngine {
public:
    using BitmaskEngine::BitmaskEngine;

protected:
    bool whole(DGImageRecord& dst, Overlap& o) {
        if ((dst.flags & DG_NO_DIRECT_ACCESS) || !dst.data || !usable_source()) {
            not_handled_ = 1;
            return false;
        }
        o.rows = std::min(record_.height, dst.height);
        o.columns = std::min(record_.width, dst.width);
        return true;
    }

    // Calls mark(destination row, x) for each pixel whose bit (inverted with
    // invert) is 1, passing over bytes without such bits at once.
    template <class Mark>
    void marked(DGImageRecord& dst, const Overlap& o, int invert, Mark&& mark) {
        const unsigned flip = invert ? 0xFFu : 0u;
        for (int row = 0; row < o.rows; ++row) {
            const uint8_t* s = source_row(row);
            uint8_t* d = dst.data + static_cast<intptr_t>(row) * dst.bytes_per_row;
            for (int x = 0; x < o.columns; x += 8) {
                const unsigned b = (s[x >> 3] ^ flip) & 0xFFu;
                if (b == 0) continue;
                const int end = std::min(8, o.columns - x);
                for (int k = 0; k < end; ++k)
                    if ((b >> (7 - k)) & 1u) mark(d, x + k);
            }
        }
    }
};

class BitmaskToGrey : public WholeMaskEngine {
public:
    using WholeMaskEngine::WholeMaskEngine;

    // The whole mask: 0 under set bits, 255 under clear bits.
    void drawAt(DGImageRecord& dst) override {
        Overlap o;
        if (!whole(dst, o)) return;
        for (int row = 0; row < o.rows; ++row) {
            const uint8_t* s = source_row(row);
            uint8_t* d = dst.data + static_cast<intptr_t>(row) * dst.bytes_per_row;
            int x = 0;
            for (; x + 8 <= o.columns; x += 8) {
                const unsigned b = s[x >> 3];
                for (int k = 0; k < 8; ++k) d[x + k] = ((b >> (7 - k)) & 1u) ? 0 : 255;
            }
            for (; x < o.columns; ++x) d[x] = bit_at(s, x) ? 0 : 255;
        }
    }

    // 255 under the mask's set bits (clear bits with invert); the rest kept.
    void matteAt(DGImageRecord& dst, int invert) override {
        Overlap o;
        if (!whole(dst, o)) return;
        marked(dst, o, invert, [](uint8_t* d, int x) { d[x] = 255; });
    }
};

class BitmaskToRgba : public WholeMaskEngine {
public:
    using WholeMaskEngine::WholeMaskEngine;

    // Pixels under the mask's set bits (clear bits with invert) become 0.
    void matteAt(DGImageRecord& dst, int invert) override {
        Overlap o;
        if (!whole(dst, o)) return;
        marked(dst, o, invert, [](uint8_t* d, int x) { store32(d + 4 * static_cast<intptr_t>(x), 0); });
    }
};

// drawAt copies each row of the area.
template <int Type>
class CopyEngine : public DGPixelEngine<Type> {
public:
    explicit CopyEngine(DGImage& image) : DGPixelEngine<Type>(image) {}
    void drawAt(DGImageRecord& dst) override {
        const DGImageRecord& s = this->record_;
        if (!writable(dst) || !s.cursor) {
            this->not_handled_ = 1;
            return;
        }
        const size_t bytes = static_cast<size_t>(this->image().clipped_width()) * 2;
        const int ch = this->image().clipped_height();
        uint8_t* d = dst.cursor;
        const uint8_t* sp = s.cursor;
        for (int i = 0; i < ch; ++i, d += dst.bytes_per_row, sp += s.bytes_per_row) std::memmove(d, sp, bytes);
    }
};

}  // namespace

DGOpEngine* make_bitmask_bitmask(DGImage& s) { return new (std::nothrow) BitmaskToBitmask(s); }
DGOpEngine* make_bitmask_grey8(DGImage& s) { return new (std::nothrow) BitmaskToGrey(s); }
DGOpEngine* make_bitmask_rgba8(DGImage& s) { return new (std::nothrow) BitmaskToRgba(s); }
DGOpEngine* make_copy_rgb565_5(DGImage& s) { return new (std::nothrow) CopyEngine<DG_RGB565_5>(s); }
DGOpEngine* make_copy_grey_alpha8(DGImage& s) { return new (std::nothrow) CopyEngine<DG_GREY_ALPHA8>(s); }

}  // namespace dg_direct
