// DGPixelEngine<type>: the pixel engine of each pixel type, which reads and writes
// one raster's pixels as four-channel values. The generic paths copy, blend and
// sample between any two types through them; an operation engine for source type
// S derives from DGPixelEngine<S> and overrides some operation slots.
//
// Each engine is built from inline per-pixel kernels (load, store, blend, cover
// and their float forms), from which DGPixelKernels makes both the single-pixel
// slots and the row forms, so that a run of pixels costs one virtual call.
// Values are taken at the width of the type's channels before they are stored or
// index a table (a 16-bit value written to an 8-bit type keeps its low byte).
#pragma once
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "DGImage.h"
#include "DGOpEngine.h"
#include "DGTables.h"

// trunc of a float, saturating (NaN gives 0).
inline int32_t dg_ftoi(float f) {
    // NaN is the one value that compares unequal to itself; it has to be caught before the cast,
    // which would be undefined for it.
    if (!(f == f)) return 0;
    // 2147483520 is 2^31 - 128, the largest float below 2^31. The next float up is 2^31 itself,
    // which does not fit an int32_t, so the limit cannot be written as 2147483647 here.
    if (f >= 2147483520.0f) return 2147483520;
    if (f <= -2147483520.0f) return -2147483520;
    return static_cast<int32_t>(f);
}
inline int32_t dg_dtoi(double d) {
    if (!(d == d)) return 0;
    // A double holds int32_t values exactly, so the limits can sit at the true maximum, unlike in
    // dg_ftoi. The lower limit is its negative, so -2147483648 is not produced.
    if (d >= 2147483647.0) return 2147483647;
    if (d <= -2147483647.0) return -2147483647;
    return static_cast<int32_t>(d);
}
// Cuts towards zero without rounding: 254.9 becomes 254 and -0.9 becomes 0. Limiting to the
// channel width is left to the kernels that store the result.
inline DGPixel dg_trunc_pixel(const DGPixelF& v) { return DGPixel{dg_ftoi(v.r), dg_ftoi(v.g), dg_ftoi(v.b), dg_ftoi(v.a)}; }
inline DGPixelF dg_float_pixel(const DGPixel& v) {
    return DGPixelF{static_cast<float>(v.r), static_cast<float>(v.g), static_cast<float>(v.b), static_cast<float>(v.a)};
}

// Built from two bytes, so p needs no alignment and the result, 0 to 65535, is the same on a host
// of either byte order.
inline int dg_load16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// Only the low 16 bits survive: 65536 is stored as 0 and -1 as 65535. Callers that need a limit
// have to apply it first.
inline void dg_store16(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Declared without a body, so using a pixel type that has no specialization below stops the build
// instead of picking up some default behaviour.
template <int Type>
class DGPixelEngine;

// The position slots shared by every type: memory rows through the row table,
// pixels bytes_per_pixel apart. For types without direct access there is no row
// table and the positions stay put.
class DGPixelPositions : public DGOpEngine {
public:
    explicit DGPixelPositions(DGImage& image) : DGOpEngine(image) {}
    void prepare() override { common_prepare(); }
    void next_pixel() override { common_next_pixel(); }
    void next_row() override { common_next_row(); }
    void seek(int x, int row) override { common_seek(x, row); }
};

// Slots and row forms from the kernels of D (BPP bytes per pixel). D supplies
// load and store and, where the type's rules differ from the defaults below,
// blend, cover, the float forms, step (after each pixel a writing slot or
// next_pixel moves past) and row_step (after next_row).
template <class D, int BPP>
class DGPixelKernels : public DGPixelPositions {
public:
    explicit DGPixelKernels(DGImage& image) : DGPixelPositions(image), product_(dg_product_table()) {}

    // The step hook runs with the move so that state tied to the column, such as the dither phase
    // of the 5-bit types, keeps pace with pixel_.
    void next_pixel() override {
        pixel_ += BPP;
        self().step();
    }
    // The hook comes after the common move. The 5-bit types use it to advance the row phase and to
    // restart the column phase for the new row.
    void next_row() override {
        common_next_row();
        self().row_step();
    }
    // Sets row_ as well as pixel_, because the get_in_row forms measure their columns from row_.
    // The column is widened before the multiplication, so a large offset does not overflow 32
    // bits. The dither phases are not touched. With 3 bytes per pixel, x = 5 lands 15 bytes into
    // the row.
    void seek(int x, int row) override {
        if (!row_table_) return;
        row_ = row_table_[row];
        pixel_ = row_ + static_cast<intptr_t>(x) * BPP;
    }
    // Relies on row_ having been set by an earlier move. It leaves pixel_ on the pixel just read,
    // not after it, so a following read gives the same pixel again.
    void get_in_row_f(int column, DGPixelF& v) override {
        pixel_ = row_ + static_cast<intptr_t>(column) * BPP;
        self().load_f(pixel_, v);
    }
    int get_in_row(int column, DGPixel& v) override {
        pixel_ = row_ + static_cast<intptr_t>(column) * BPP;
        self().load(pixel_, v);
        return v.a;
    }
    void get_f(int x, int row, DGPixelF& v) override {
        if (!row_table_) return;
        seek(x, row);
        self().load_f(pixel_, v);
    }
    int get(int x, int row, DGPixel& v) override {
        // Without a row table there is nothing to read: v keeps what the caller put in it, and its
        // alpha is returned unchanged.
        if (!row_table_) return v.a;
        seek(x, row);
        self().load(pixel_, v);
        return v.a;
    }
    // Moves past the pixel by pointer alone and skips step(), so reading does not advance the
    // dither phase; only next_pixel and the writing forms do.
    void read_f(DGPixelF& v) override {
        self().load_f(pixel_, v);
        pixel_ += BPP;
    }
    int read(DGPixel& v) override {
        self().load(pixel_, v);
        pixel_ += BPP;
        return v.a;
    }
    void write_f(const DGPixelF& v) override {
        self().store_f(pixel_, v);
        // The qualified name binds at compile time: no virtual call is made here, and an override
        // of next_pixel in a derived engine is not consulted by the writing slots.
        DGPixelKernels::next_pixel();
    }
    void write(const DGPixel& v) override {
        self().store(pixel_, v);
        DGPixelKernels::next_pixel();
    }
    void over_f(const DGPixelF& v) override {
        self().blend_f(pixel_, v);
        DGPixelKernels::next_pixel();
    }
    void over(const DGPixel& v) override {
        self().blend(pixel_, v);
        DGPixelKernels::next_pixel();
    }
    void put_f(const DGPixelF& v) override {
        self().cover_f(pixel_, v);
        DGPixelKernels::next_pixel();
    }
    void put(const DGPixel& v) override {
        self().cover(pixel_, v);
        DGPixelKernels::next_pixel();
    }

    void read_n(DGPixel* values, int n) override {
        const uint8_t* p = pixel_;
        for (int i = 0; i < n; ++i, p += BPP) self().load(p, values[i]);
        pixel_ += static_cast<intptr_t>(n) * BPP;
    }
    // Columns may come in any order and may repeat. The guard on n protects columns[n - 1], and
    // the final assignment leaves pixel_ on the last column, just as n calls of get_in_row would.
    void get_in_row_n(const int* columns, int n, DGPixel* values) override {
        if (n <= 0) return;
        const uint8_t* row = row_;
        for (int i = 0; i < n; ++i) self().load(row + static_cast<intptr_t>(columns[i]) * BPP, values[i]);
        pixel_ = row_ + static_cast<intptr_t>(columns[n - 1]) * BPP;
    }
    // Looks up the row of every sample separately, so the samples may be scattered over the image.
    // The closing seek leaves row_ and pixel_ where a series of single get calls would have left
    // them.
    void get_n(const int* xs, const int* rows, int n, DGPixel* values) override {
        if (!row_table_ || n <= 0) return;
        for (int i = 0; i < n; ++i) self().load(row_table_[rows[i]] + static_cast<intptr_t>(xs[i]) * BPP, values[i]);
        seek(xs[n - 1], rows[n - 1]);
    }
    void get_f_n(const int* xs, const int* rows, int n, DGPixelF* values) override {
        if (!row_table_ || n <= 0) return;
        for (int i = 0; i < n; ++i) self().load_f(row_table_[rows[i]] + static_cast<intptr_t>(xs[i]) * BPP, values[i]);
        seek(xs[n - 1], rows[n - 1]);
    }
    // The six writing row forms differ only in the kernel they hand to run. A null valid means
    // that all n pixels are written.
    void write_n(const DGPixel* values, const uint8_t* valid, int n) override {
        run(values, valid, n, [this](uint8_t* p, const DGPixel& v) { self().store(p, v); });
    }
    void over_n(const DGPixel* values, const uint8_t* valid, int n) override {
        run(values, valid, n, [this](uint8_t* p, const DGPixel& v) { self().blend(p, v); });
    }
    void put_n(const DGPixel* values, const uint8_t* valid, int n) override {
        run(values, valid, n, [this](uint8_t* p, const DGPixel& v) { self().cover(p, v); });
    }
    void write_f_n(const DGPixelF* values, const uint8_t* valid, int n) override {
        run(values, valid, n, [this](uint8_t* p, const DGPixelF& v) { self().store_f(p, v); });
    }
    void over_f_n(const DGPixelF* values, const uint8_t* valid, int n) override {
        run(values, valid, n, [this](uint8_t* p, const DGPixelF& v) { self().blend_f(p, v); });
    }
    void put_f_n(const DGPixelF* values, const uint8_t* valid, int n) override {
        run(values, valid, n, [this](uint8_t* p, const DGPixelF& v) { self().cover_f(p, v); });
    }

    // Default kernels.
    void load_f(const uint8_t* p, DGPixelF& v) {
        // The default float forms go through the integer kernels. They are reached through self(),
        // so a type that declares its own load_f, store_f, blend_f or cover_f hides the default
        // without any virtual dispatch.
        DGPixel i;
        self().load(p, i);
        v = dg_float_pixel(i);
    }
    // Fractions are dropped before the integer kernel sees them, so 127.9 is stored as 127. Types
    // that need the fraction, such as the divided ones, supply their own store_f.
    void store_f(uint8_t* p, const DGPixelF& v) { self().store(p, dg_trunc_pixel(v)); }
    void blend_f(uint8_t* p, const DGPixelF& v) { self().blend(p, dg_trunc_pixel(v)); }
    void cover(uint8_t* p, const DGPixel& v) {
        // Cover does not mix: the pixel is either replaced or left alone. Alpha is tested at
        // channel width, so with an 8-bit mask an alpha of 256 counts as 0 and the pixel stays as
        // it was.
        if ((v.a & D::kChannelMask) != 0) self().store(p, v);
    }
    void cover_f(uint8_t* p, const DGPixelF& v) {
        // Tests the float before it is truncated, so an alpha of 0.4 still replaces the pixel,
        // although the default store_f then writes it as 0.
        if (v.a != 0.0f) self().store_f(p, v);
    }
    void step() {}
    void row_step() {}

protected:
    // Gives the kernels of the concrete type at compile time, which lets them be inlined in the
    // loops. The cast holds only if D is the class that derives from this template, so a new
    // engine must pass itself as D.
    D& self() { return static_cast<D&>(*this); }

    // Rows of 256 bytes, one for each 8-bit alpha: the row starts at alpha << 8 and is indexed by
    // a destination byte. The entry is the share of that byte that remains under a source of this
    // alpha.
    const uint8_t* product_;

private:
    // Shared loop of the writing row forms. A pixel whose valid byte is 0 is skipped but still
    // moves p and calls step(), so that masked-out pixels do not shift the dither pattern of those
    // after them. The position is kept in the local p and written back to pixel_ once, at the end,
    // so a kernel must use the p it is given.
    template <typename V, typename K>
    void run(const V* values, const uint8_t* valid, int n, K kernel) {
        uint8_t* p = pixel_;
        if (valid) {
            for (int i = 0; i < n; ++i, p += BPP) {
                if (valid[i]) kernel(p, values[i]);
                self().step();
            }
        } else {
            for (int i = 0; i < n; ++i, p += BPP) {
                kernel(p, values[i]);
                self().step();
            }
        }
        pixel_ = p;
    }
};

// Four 8-bit channels at the byte positions RI, GI, BI, AI; without ReadsAlpha the
// alpha byte is written and blended but reads as opaque.
template <class D, int RI, int GI, int BI, int AI, bool ReadsAlpha>
class DGFourByteKernels : public DGPixelKernels<D, 4> {
public:
    // The bits of a channel that count for this type; the default cover uses them to decide
    // whether alpha is zero.
    static constexpr int kChannelMask = 255;
    explicit DGFourByteKernels(DGImage& image) : DGPixelKernels<D, 4>(image) {}
    void load(const uint8_t* p, DGPixel& v) const {
        v.r = p[RI];
        v.g = p[GI];
        v.b = p[BI];
        v.a = ReadsAlpha ? p[AI] : 255;
    }
    void store(uint8_t* p, const DGPixel& v) const {
        p[RI] = static_cast<uint8_t>(v.r);
        p[GI] = static_cast<uint8_t>(v.g);
        p[BI] = static_cast<uint8_t>(v.b);
        p[AI] = static_cast<uint8_t>(v.a);
    }
    // The source colour is added whole, so it is expected to be multiplied by its alpha already.
    // For a = 128, source red 100 and stored red 200, the table leaves about 100 and the result is
    // about 200. The sum is not clamped; only its low byte is stored.
    void blend(uint8_t* p, const DGPixel& v) const {
        const int a = v.a & 255;
        if (a == 0) return;
        if (a == 255) return store(p, v);
        const uint8_t* T = this->product_ + (a << 8);
        p[RI] = static_cast<uint8_t>(v.r + T[p[RI]]);
        p[GI] = static_cast<uint8_t>(v.g + T[p[GI]]);
        p[BI] = static_cast<uint8_t>(v.b + T[p[BI]]);
        // Alpha follows the same rule as colour: 128 over a stored 255 gives 128 plus about 127,
        // so an opaque pixel stays opaque or very nearly so.
        p[AI] = static_cast<uint8_t>(a + T[p[AI]]);
    }
};

// Three 8-bit colour channels; reads as opaque, alpha not stored.
template <class D, int RI, int GI, int BI>
class DGThreeByteKernels : public DGPixelKernels<D, 3> {
public:
    static constexpr int kChannelMask = 255;
    explicit DGThreeByteKernels(DGImage& image) : DGPixelKernels<D, 3>(image) {}
    void load(const uint8_t* p, DGPixel& v) const {
        v.r = p[RI];
        v.g = p[GI];
        v.b = p[BI];
        v.a = 255;
    }
    void store(uint8_t* p, const DGPixel& v) const {
        p[RI] = static_cast<uint8_t>(v.r);
        p[GI] = static_cast<uint8_t>(v.g);
        p[BI] = static_cast<uint8_t>(v.b);
    }
    // Same rule as the four-byte blend, with premultiplied source colour. Source alpha only weighs
    // the mix, as there is no byte to keep it in.
    void blend(uint8_t* p, const DGPixel& v) const {
        const int a = v.a & 255;
        if (a == 0) return;
        if (a == 255) return store(p, v);
        const uint8_t* T = this->product_ + (a << 8);
        p[RI] = static_cast<uint8_t>(v.r + T[p[RI]]);
        p[GI] = static_cast<uint8_t>(v.g + T[p[GI]]);
        p[BI] = static_cast<uint8_t>(v.b + T[p[BI]]);
    }
};

template <>
class DGPixelEngine<DG_RGBA8> : public DGFourByteKernels<DGPixelEngine<DG_RGBA8>, 0, 1, 2, 3, true> {
public:
    explicit DGPixelEngine(DGImage& image);
};

// Byte 0 is alpha, followed by blue, green and red.
template <>
class DGPixelEngine<DG_ABGR8> : public DGFourByteKernels<DGPixelEngine<DG_ABGR8>, 3, 2, 1, 0, true> {
public:
    explicit DGPixelEngine(DGImage& image) : DGFourByteKernels(image) {}
};

// The same row and the same engine as DG_ABGR8.
template <>
class DGPixelEngine<DG_ABGR8_ALT> : public DGPixelEngine<DG_ABGR8> {
public:
    explicit DGPixelEngine(DGImage& image) : DGPixelEngine<DG_ABGR8>(image) {}
};

// Byte 0 is blue, followed by green, red and alpha. Blending uses the alpha byte really stored,
// not the 255 that load reports.
template <>
class DGPixelEngine<DG_BGRA8> : public DGFourByteKernels<DGPixelEngine<DG_BGRA8>, 2, 1, 0, 3, false> {
public:
    explicit DGPixelEngine(DGImage& image) : DGFourByteKernels(image) {}
};

template <>
class DGPixelEngine<DG_RGB8> : public DGThreeByteKernels<DGPixelEngine<DG_RGB8>, 0, 1, 2> {
public:
    explicit DGPixelEngine(DGImage& image) : DGThreeByteKernels(image) {}
};

template <>
class DGPixelEngine<DG_BGR8> : public DGThreeByteKernels<DGPixelEngine<DG_BGR8>, 2, 1, 0> {
public:
    explicit DGPixelEngine(DGImage& image) : DGThreeByteKernels(image) {}
};

// Colour stored divided by (1 - A / 255); reads give T[A][stored colour].
template <>
class DGPixelEngine<DG_RGBA8_DIVIDED> : public DGPixelKernels<DGPixelEngine<DG_RGBA8_DIVIDED>, 4> {
public:
    static constexpr int kChannelMask = 255;
    explicit DGPixelEngine(DGImage& image) : DGPixelKernels(image) {}
    void load(const uint8_t* p, DGPixel& v) const {
        // The pixel's own alpha selects the table row, which scales the stored colour back down
        // and so reverses the division made by store, apart from rounding.
        const uint8_t* T = product_ + (p[3] << 8);
        v = DGPixel{T[p[0]], T[p[1]], T[p[2]], p[3]};
    }
    // At alpha 255 the divisor would be 0, so the colour becomes 0 instead. Otherwise the quotient
    // is truncated: colour 60 with alpha 51 is divided by 0.8 and gives 75.
    template <typename V>
    static int divided(V c, double a) {
        return a >= 255.0 ? 0 : dg_dtoi(static_cast<double>(c) / (1.0 - a / 255.0));
    }
    // Channels are cut to 8 bits before the division. Doing it afterwards would let stray high
    // bits change the quotient, not just the bits that are dropped.
    void store(uint8_t* p, const DGPixel& v) const {
        const int a = v.a & 255;
        p[0] = static_cast<uint8_t>(divided(v.r & 255, a));
        p[1] = static_cast<uint8_t>(divided(v.g & 255, a));
        p[2] = static_cast<uint8_t>(divided(v.b & 255, a));
        p[3] = static_cast<uint8_t>(a);
    }
    // Here the fractions take part in the division and are cut only afterwards. An alpha of 50.5
    // divides by 1 - 50.5 / 255 but is itself stored as 50.
    void store_f(uint8_t* p, const DGPixelF& v) const {
        p[0] = static_cast<uint8_t>(divided(v.r, v.a));
        p[1] = static_cast<uint8_t>(divided(v.g, v.a));
        p[2] = static_cast<uint8_t>(divided(v.b, v.a));
        p[3] = static_cast<uint8_t>(dg_ftoi(v.a));
    }
    // Takes alpha twice: a, a whole byte, selects the table row and enters the stored alpha, while
    // af keeps any fraction for the divisor. Both callers send a = 255 to a store first, since
    // divided would yield 0 for a full alpha.
    template <typename V>
    void blend_t(uint8_t* p, const V& v, int a, double af) const {
        if (a == 0) return;
        const uint8_t* T = product_ + (a << 8);
        p[0] = static_cast<uint8_t>(divided(v.r, af) + T[p[0]]);
        p[1] = static_cast<uint8_t>(divided(v.g, af) + T[p[1]]);
        p[2] = static_cast<uint8_t>(divided(v.b, af) + T[p[2]]);
        p[3] = static_cast<uint8_t>(a + T[p[3]]);
    }
    void blend(uint8_t* p, const DGPixel& v) const {
        const int a = v.a & 255;
        if (a == 255) return store(p, v);
        const DGPixel c{v.r & 255, v.g & 255, v.b & 255, a};
        blend_t(p, c, a, a);
    }
    void blend_f(uint8_t* p, const DGPixelF& v) const {
        // Truncation comes before the zero test in blend_t, so an alpha of 0.9 becomes 0 and
        // leaves the pixel unchanged.
        const int a = dg_ftoi(v.a) & 255;
        if (a == 255) return store_f(p, v);
        blend_t(p, v, a, v.a);
    }
};

template <>
class DGPixelEngine<DG_GREY8> : public DGPixelKernels<DGPixelEngine<DG_GREY8>, 1> {
public:
    static constexpr int kChannelMask = 255;
    explicit DGPixelEngine(DGImage& image) : DGPixelKernels(image), luma_(dg_luma_tables()) {}
    void load(const uint8_t* p, DGPixel& v) const { v = DGPixel{p[0], p[0], p[0], 255}; }
    void store(uint8_t* p, const DGPixel& v) const { p[0] = static_cast<uint8_t>(dg_rounded_grey(luma_, v.r, v.g, v.b)); }
    // Blends in grey: the source is reduced to its luma first, then the remaining share of the
    // stored byte is added. There is no branch for alpha 255; it goes through the same sum.
    void blend(uint8_t* p, const DGPixel& v) const {
        const int a = v.a & 255;
        if (a == 0) return;
        p[0] = static_cast<uint8_t>(dg_rounded_grey(luma_, v.r, v.g, v.b) + dg_product(product_, a, p[0]));
    }

protected:
    const DGLumaTables& luma_;
};

template <>
class DGPixelEngine<DG_GREY_ALPHA8> : public DGPixelKernels<DGPixelEngine<DG_GREY_ALPHA8>, 2> {
public:
    static constexpr int kChannelMask = 255;
    explicit DGPixelEngine(DGImage& image) : DGPixelKernels(image), luma_(dg_luma_tables()) {}
    void load(const uint8_t* p, DGPixel& v) const { v = DGPixel{p[0], p[0], p[0], p[1]}; }
    void store(uint8_t* p, const DGPixel& v) const {
        p[0] = static_cast<uint8_t>(dg_rounded_grey(luma_, v.r, v.g, v.b));
        p[1] = static_cast<uint8_t>(v.a);
    }
    // At alpha 255 this is a plain store, so both bytes are replaced. Below that, grey and alpha
    // are each the source value plus what the table leaves of the stored byte.
    void blend(uint8_t* p, const DGPixel& v) const {
        const int a = v.a & 255;
        if (a == 0) return;
        if (a == 255) return store(p, v);
        p[0] = static_cast<uint8_t>(dg_rounded_grey(luma_, v.r, v.g, v.b) + dg_product(product_, a, p[0]));
        p[1] = static_cast<uint8_t>(a + dg_product(product_, a, p[1]));
    }
    // put stores the unrounded luma.
    template <typename V>
    static void cover_t(uint8_t* p, const V& v, int a) {
        // The weights add up to 0.9999, and the result is truncated, so put can darken a neutral
        // grey by one: 100 in all three channels gives 99.99 and is stored as 99.
        p[0] = static_cast<uint8_t>(dg_dtoi(0.2989 * v.r + 0.5866 * v.g + 0.1144 * v.b));
        p[1] = static_cast<uint8_t>(a);
    }
    void cover(uint8_t* p, const DGPixel& v) const {
        // The colours are masked before they are weighted, because high bits would otherwise carry
        // into the sum. Alpha can be passed unmasked, since cover_t stores only its low byte.
        if ((v.a & 255) != 0) cover_t(p, DGPixel{v.r & 255, v.g & 255, v.b & 255, v.a}, v.a);
    }
    void cover_f(uint8_t* p, const DGPixelF& v) const {
        if (v.a != 0.0f) cover_t(p, v, dg_ftoi(v.a));
    }

protected:
    const DGLumaTables& luma_;
};

// ---------------------------------------------------------------------------------------------
// 16-bit types. Words are little-endian; values are taken as 16 bits.

namespace dg_detail {
// 1 / 65535 in single precision. DG_RGBA16 and DG_GREY16 multiply by it, where blend16 divides in
// double precision.
constexpr float kInverse65535 = 0.000015259022f;

// Floats are truncated and saturated by dg_ftoi, integers are cut to 16 bits. A float result may
// still exceed 16 bits; dg_store16 then keeps the low word.
template <typename V>
inline int word_of(V v) {
    if constexpr (std::is_floating_point_v<V>) return dg_ftoi(v);
    else return static_cast<int>(v) & 0xFFFF;
}
// trunc((1 - a / 65535) * d + c + 0.5), the common 16-bit blend.
template <typename V>
inline int blend16(double a, int d, V c) {
    // c is added unscaled, so it must be premultiplied. With a = 13107 the factor is 0.8: d = 1000
    // and c = 300 give 1100.5, which truncates to 1100. The 0.5 turns the truncation into rounding
    // for positive sums.
    return dg_dtoi((1.0 - a / 65535.0) * d + static_cast<double>(c) + 0.5);
}
}  // namespace dg_detail

// Kernels shared by the 16-bit RGB-ordered types with N words per pixel at word
// positions RI, GI, BI, AI (AI < 0: no alpha word, reads as opaque).
template <class D, int N, int RI, int GI, int BI, int AI>
class DGWordKernels : public DGPixelKernels<D, N * 2> {
public:
    static constexpr int kChannelMask = 0xFFFF;
    explicit DGWordKernels(DGImage& image) : DGPixelKernels<D, N * 2>(image) {}
    void load(const uint8_t* p, DGPixel& v) const {
        v.r = dg_load16(p + 2 * RI);
        v.g = dg_load16(p + 2 * GI);
        v.b = dg_load16(p + 2 * BI);
        // Decided at compile time, so a type with AI = -1 contains no access to the word before
        // the pixel.
        if constexpr (AI >= 0) v.a = dg_load16(p + 2 * AI);
        else v.a = 65535;
    }
    // One body for integer and float pixels; word_of picks the conversion by channel type. Floats
    // are cut, not rounded, so 99.9 is stored as 99.
    template <typename V>
    static void store_t(uint8_t* p, const V& v) {
        dg_store16(p + 2 * RI, dg_detail::word_of(v.r));
        dg_store16(p + 2 * GI, dg_detail::word_of(v.g));
        dg_store16(p + 2 * BI, dg_detail::word_of(v.b));
        if constexpr (AI >= 0) dg_store16(p + 2 * AI, dg_detail::word_of(v.a));
    }
    void store(uint8_t* p, const DGPixel& v) const { store_t(p, v); }
    void store_f(uint8_t* p, const DGPixelF& v) const { store_t(p, v); }
    // Alpha is compared exactly and without truncation, so a float alpha of 0.5 is blended here,
    // where the default 8-bit float path would treat it as 0. The ends are handled apart: 0 leaves
    // the words untouched and 65535 stores the source without the added 0.5.
    template <typename V>
    static void blend_t(uint8_t* p, const V& v, double a) {
        if (a == 0.0) return;
        if (a == 65535.0) return store_t(p, v);
        dg_store16(p + 2 * RI, dg_detail::blend16(a, dg_load16(p + 2 * RI), v.r));
        dg_store16(p + 2 * GI, dg_detail::blend16(a, dg_load16(p + 2 * GI), v.g));
        dg_store16(p + 2 * BI, dg_detail::blend16(a, dg_load16(p + 2 * BI), v.b));
        if constexpr (AI >= 0) dg_store16(p + 2 * AI, dg_detail::blend16(a, dg_load16(p + 2 * AI), v.a));
    }
    // Masking comes first so that the tests in blend_t see 16-bit values: an alpha of 65536 counts
    // as 0, not as more than opaque.
    void blend(uint8_t* p, const DGPixel& v) const {
        blend_t(p, DGPixel{v.r & 0xFFFF, v.g & 0xFFFF, v.b & 0xFFFF, v.a & 0xFFFF}, v.a & 0xFFFF);
    }
    void blend_f(uint8_t* p, const DGPixelF& v) const { blend_t(p, v, v.a); }
};

template <>
class DGPixelEngine<DG_RGB16> : public DGWordKernels<DGPixelEngine<DG_RGB16>, 3, 0, 1, 2, -1> {
public:
    explicit DGPixelEngine(DGImage& image) : DGWordKernels(image) {}
};

// Word 0 is alpha, followed by blue, green and red.
template <>
class DGPixelEngine<DG_ABGR16> : public DGWordKernels<DGPixelEngine<DG_ABGR16>, 4, 3, 2, 1, 0> {
public:
    explicit DGPixelEngine(DGImage& image) : DGWordKernels(image) {}
};

// R, G, B, A words; blending uses the single-precision factor 1 - A * 0.000015259022.
template <>
class DGPixelEngine<DG_RGBA16> : public DGWordKernels<DGPixelEngine<DG_RGBA16>, 4, 0, 1, 2, 3> {
public:
    explicit DGPixelEngine(DGImage& image) : DGWordKernels(image) {}
    // Replaces the blend of DGWordKernels while load and the stores are still inherited. The
    // factor is rounded to float before it is widened, so using blend16 here instead could change
    // some results by one.
    template <typename V>
    static void blend_rgba(uint8_t* p, const V& v, float a) {
        if (a == 0.0f) return;
        if (a == 65535.0f) return store_t(p, v);
        const double f = 1.0f - a * dg_detail::kInverse65535;
        for (int i = 0; i < 4; ++i) {
            // Words lie in the order R, G, B, A, so the index i serves both as word position and
            // as channel number.
            const double c = i == 0 ? v.r : i == 1 ? v.g : i == 2 ? v.b : v.a;
            dg_store16(p + 2 * i, dg_dtoi(f * dg_load16(p + 2 * i) + c + 0.5));
        }
    }
    void blend(uint8_t* p, const DGPixel& v) const {
        blend_rgba(p, DGPixel{v.r & 0xFFFF, v.g & 0xFFFF, v.b & 0xFFFF, v.a & 0xFFFF}, static_cast<float>(v.a & 0xFFFF));
    }
    void blend_f(uint8_t* p, const DGPixelF& v) const { blend_rgba(p, v, v.a); }
};

// Colour words stored divided by (1 - A / 65535).
template <>
class DGPixelEngine<DG_RGBA16_DIVIDED> : public DGPixelKernels<DGPixelEngine<DG_RGBA16_DIVIDED>, 8> {
public:
    static constexpr int kChannelMask = 0xFFFF;
    explicit DGPixelEngine(DGImage& image) : DGPixelKernels(image) {}
    void load(const uint8_t* p, DGPixel& v) const {
        const int a = dg_load16(p + 6);
        // Undoes the division made by store and rounds. Colour 30000 with alpha 13107 is stored as
        // 30000 / 0.8 = 37500 and read back as 0.8 * 37500 = 30000. At alpha 65535 the factor is 0
        // and the colour reads as black.
        const double f = 1.0 - a / 65535.0;
        v = DGPixel{dg_dtoi(f * dg_load16(p) + 0.5), dg_dtoi(f * dg_load16(p + 2) + 0.5),
                    dg_dtoi(f * dg_load16(p + 4) + 0.5), a};
    }
    // Full alpha would divide by zero, so it gives 0. This agrees with load, which returns 0 for
    // any colour word at that alpha.
    template <typename V>
    static int divided(V c, double a) {
        return a >= 65535.0 ? 0 : dg_dtoi(static_cast<double>(c) / (1.0 - a / 65535.0));
    }
    template <typename V>
    static void store_t(uint8_t* p, const V& v, double a) {
        dg_store16(p, divided(v.r, a));
        dg_store16(p + 2, divided(v.g, a));
        dg_store16(p + 4, divided(v.b, a));
        dg_store16(p + 6, dg_detail::word_of(v.a));
    }
    void store(uint8_t* p, const DGPixel& v) const {
        store_t(p, DGPixel{v.r & 0xFFFF, v.g & 0xFFFF, v.b & 0xFFFF, v.a & 0xFFFF}, v.a & 0xFFFF);
    }
    void store_f(uint8_t* p, const DGPixelF& v) const { store_t(p, v, v.a); }
    template <typename V>
    static void blend_t(uint8_t* p, const V& v, double a) {
        if (a == 0.0) return;
        // This has to leave before f is computed: f would be 0, and the terms below divide by it.
        if (a == 65535.0) return store_t(p, v, a);
        const double f = 1.0 - a / 65535.0;
        dg_store16(p, dg_dtoi(f * dg_load16(p) + v.r / f + 0.5));
        dg_store16(p + 2, dg_dtoi(f * dg_load16(p + 2) + v.g / f + 0.5));
        dg_store16(p + 4, dg_dtoi(f * dg_load16(p + 4) + v.b / f + 0.5));
        dg_store16(p + 6, dg_dtoi(f * dg_load16(p + 6) + a / f + 0.5));
    }
    void blend(uint8_t* p, const DGPixel& v) const {
        blend_t(p, DGPixel{v.r & 0xFFFF, v.g & 0xFFFF, v.b & 0xFFFF, v.a & 0xFFFF}, v.a & 0xFFFF);
    }
    void blend_f(uint8_t* p, const DGPixelF& v) const { blend_t(p, v, v.a); }
};

// One grey word; writes take the single-precision luma, truncated.
template <>
class DGPixelEngine<DG_GREY16> : public DGPixelKernels<DGPixelEngine<DG_GREY16>, 2> {
public:
    static constexpr int kChannelMask = 0xFFFF;
    explicit DGPixelEngine(DGImage& image) : DGPixelKernels(image) {}
    // Summed in single precision, blue first. Changing the order or the precision can alter the
    // last bits, and since the stores truncate, that can move a stored grey by one.
    template <typename V>
    static float luma(const V& v) {
        return static_cast<float>(v.b) * 0.1144f + static_cast<float>(v.g) * 0.5866f + static_cast<float>(v.r) * 0.2989f;
    }
    void load(const uint8_t* p, DGPixel& v) const {
        const int g = dg_load16(p);
        v = DGPixel{g, g, g, 65535};
    }
    static DGPixel words(const DGPixel& v) { return DGPixel{v.r & 0xFFFF, v.g & 0xFFFF, v.b & 0xFFFF, v.a & 0xFFFF}; }
    // The weights total 0.9999, so a neutral 1000 comes to about 999.9 and is stored as 999.
    void store(uint8_t* p, const DGPixel& v) const { dg_store16(p, dg_ftoi(luma(words(v)))); }
    void store_f(uint8_t* p, const DGPixelF& v) const { dg_store16(p, dg_ftoi(luma(v))); }
    // Only the mixed case adds 0.5 and so rounds; the opaque case truncates just as store does,
    // which keeps the two in agreement at full alpha.
    template <typename V>
    static void blend_t(uint8_t* p, const V& v, float a) {
        if (a == 0.0f) return;
        const float l = luma(v);
        if (a == 65535.0f) return dg_store16(p, dg_ftoi(l));
        const double f = 1.0f - a * dg_detail::kInverse65535;
        dg_store16(p, dg_dtoi(l + f * dg_load16(p) + 0.5));
    }
    void blend(uint8_t* p, const DGPixel& v) const { blend_t(p, words(v), static_cast<float>(v.a & 0xFFFF)); }
    void blend_f(uint8_t* p, const DGPixelF& v) const { blend_t(p, v, v.a); }
};

template <>
class DGPixelEngine<DG_GREY_ALPHA16> : public DGPixelKernels<DGPixelEngine<DG_GREY_ALPHA16>, 4> {
public:
    static constexpr int kChannelMask = 0xFFFF;
    explicit DGPixelEngine(DGImage& image) : DGPixelKernels(image) {}
    // Double precision here, unlike DG_GREY16, so the same colour may give greys that differ by
    // one between the two types.
    template <typename V>
    static double luma(const V& v) {
        return 0.2989 * v.r + 0.5866 * v.g + 0.1144 * v.b;
    }
    void load(const uint8_t* p, DGPixel& v) const {
        const int g = dg_load16(p);
        v = DGPixel{g, g, g, dg_load16(p + 2)};
    }
    static DGPixel words(const DGPixel& v) { return DGPixel{v.r & 0xFFFF, v.g & 0xFFFF, v.b & 0xFFFF, v.a & 0xFFFF}; }
    template <typename V>
    static void store_t(uint8_t* p, const V& v) {
        dg_store16(p, dg_dtoi(luma(v)));
        dg_store16(p + 2, dg_detail::word_of(v.a));
    }
    void store(uint8_t* p, const DGPixel& v) const { store_t(p, words(v)); }
    void store_f(uint8_t* p, const DGPixelF& v) const { store_t(p, v); }
    // The same alpha weighs both words. With a = 13107 over a stored alpha of 65535, 0.8 * 65535 +
    // 13107 is 65535 again, so an opaque pixel stays opaque.
    template <typename V>
    static void blend_t(uint8_t* p, const V& v, double a) {
        if (a == 0.0) return;
        if (a == 65535.0) return store_t(p, v);
        const double f = 1.0 - a / 65535.0;
        dg_store16(p, dg_dtoi(luma(v) + f * dg_load16(p) + 0.5));
        dg_store16(p + 2, dg_dtoi(f * dg_load16(p + 2) + a + 0.5));
    }
    void blend(uint8_t* p, const DGPixel& v) const { blend_t(p, words(v), v.a & 0xFFFF); }
    void blend_f(uint8_t* p, const DGPixelF& v) const { blend_t(p, v, v.a); }
};

// ---------------------------------------------------------------------------------------------
// 5-bit types: reads give the 5-bit levels, writes dither 8-bit values with the
// ordered-dither table, the column phase stepping back one per pixel and the row
// phase forward one per row.

template <class D>
class DGFiveBitKernels : public DGPixelKernels<D, 2> {
public:
    // Eight bits although the pixel is 16 bits wide, because the values written are 8-bit and are
    // reduced only by the dither.
    static constexpr int kChannelMask = 255;
    // The starting phases come from the record's start position modulo 4, so the pattern depends
    // on where the raster starts, not only on the distance from its first pixel.
    explicit DGFiveBitKernels(DGImage& image)
        : DGPixelKernels<D, 2>(image),
          dither_(dg_dither_table()),
          column_phase_(this->record_.x_start & 3),
          row_phase_(this->record_.y_start & 3) {}
    // Gives levels of 0 to 31, not 0 to 255, while store expects 8-bit values. Passing a read
    // value straight to a write would therefore darken it; blend uses widen instead.
    void load(const uint8_t* p, DGPixel& v) const {
        int r, g, b;
        this->self_c().unpack(dg_load16(p), r, g, b);
        v = DGPixel{r, g, b, 255};
    }
    // Green and blue use the next two column phases after red, so the three channels do not share
    // one threshold at a pixel. The phases are only read here; step() and row_step() advance them.
    void store(uint8_t* p, const DGPixel& v) const {
        const int q = row_phase_, c = column_phase_;
        dg_store16(p, this->self_c().pack(dg_dither(dither_, q, c, v.r), dg_dither(dither_, q, c + 1, v.g),
                                          dg_dither(dither_, q, c + 2, v.b)));
    }
    // The stored levels are widened to 8 bits, weighted by the table and added to the source, and
    // the sum is dithered again by store. The masks keep the index inside one 256-byte table row,
    // which matters for DG_RGB16_MASKED, whose expansion comes from the record. The final 255 is a
    // filler, as store ignores alpha.
    void blend(uint8_t* p, const DGPixel& v) const {
        const int a = v.a & 255;
        if (a == 0) return;
        if (a == 255) return store(p, v);
        int r, g, b;
        this->self_c().widen(dg_load16(p), r, g, b);
        const uint8_t* T = this->product_ + (a << 8);
        store(p, DGPixel{v.r + T[r & 255], v.g + T[g & 255], v.b + T[b & 255], 255});
    }
    // Adding 3 modulo 4 steps back by one without going negative: 0, 3, 2, 1, then 0 again.
    void step() { column_phase_ = (column_phase_ + 3) & 3; }
    // The column phase has to restart, because the row just finished may have left it at any of
    // its four values.
    void row_step() {
        row_phase_ = (row_phase_ + 1) & 3;
        column_phase_ = this->record_.x_start & 3;
    }
    int column_phase() const { return column_phase_; }
    int row_phase() const { return row_phase_; }

protected:
    const D& self_c() const { return static_cast<const D&>(*this); }
    const uint32_t* dither_;
    int column_phase_;
    int row_phase_;
};

// Fixed bit positions: red at RS, green at GS, blue at BS, five bits each.
template <class D, int RS, int GS, int BS>
class DGFixedFiveBit : public DGFiveBitKernels<D> {
public:
    explicit DGFixedFiveBit(DGImage& image) : DGFiveBitKernels<D>(image) {}
    void unpack(int w, int& r, int& g, int& b) const {
        r = (w >> RS) & 31;
        g = (w >> GS) & 31;
        b = (w >> BS) & 31;
    }
    // A plain shift that leaves the low three bits 0, so the top level 31 becomes 248, not 255.
    void widen(int w, int& r, int& g, int& b) const {
        unpack(w, r, g, b);
        r <<= 3;
        g <<= 3;
        b <<= 3;
    }
    // Nothing is masked, so the levels must already be within 0 to 31; a larger one would spill
    // into the bits of its neighbour.
    int pack(int r, int g, int b) const { return (r << RS) | (g << GS) | (b << BS); }
};

// The fields fill bits 15 to 1; bit 0 is ignored on reading and written as 0.
template <>
class DGPixelEngine<DG_RGB555_LOW> : public DGFixedFiveBit<DGPixelEngine<DG_RGB555_LOW>, 11, 6, 1> {
public:
    explicit DGPixelEngine(DGImage& image) : DGFixedFiveBit(image) {}
};

// The fields fill bits 14 to 0; bit 15 is ignored on reading and written as 0.
template <>
class DGPixelEngine<DG_RGB555> : public DGFixedFiveBit<DGPixelEngine<DG_RGB555>, 10, 5, 0> {
public:
    explicit DGPixelEngine(DGImage& image) : DGFixedFiveBit(image) {}
};

// Green takes bits 10 to 6 and blue bits 4 to 0. Bit 5 between them is ignored on reading and
// written as 0.
template <>
class DGPixelEngine<DG_RGB565_5> : public DGFixedFiveBit<DGPixelEngine<DG_RGB565_5>, 11, 6, 0> {
public:
    explicit DGPixelEngine(DGImage& image) : DGFixedFiveBit(image) {}
};

// Positions from the record: channel = (word & mask) >> shift, widened by << expand.
template <>
class DGPixelEngine<DG_RGB16_MASKED> : public DGFiveBitKernels<DGPixelEngine<DG_RGB16_MASKED>> {
public:
    explicit DGPixelEngine(DGImage& image) : DGFiveBitKernels(image) {}
    void unpack(int w, int& r, int& g, int& b) const {
        // The shift counts are cut to 0 to 31, because shifting a 32-bit value by 32 or more is
        // undefined. A mask of 0xF800 with shift 11 turns the word 0xF800 into 31.
        r = static_cast<int>((static_cast<uint32_t>(w) & record_.red_mask) >> (record_.red_shift & 31));
        g = static_cast<int>((static_cast<uint32_t>(w) & record_.green_mask) >> (record_.green_shift & 31));
        b = static_cast<int>((static_cast<uint32_t>(w) & record_.blue_mask) >> (record_.blue_shift & 31));
    }
    // Brings the levels up to the 8-bit scale that blend works in: level 31 with an expand of 3
    // becomes 248. The work is done unsigned, so a large shift cannot overflow a signed int.
    void widen(int w, int& r, int& g, int& b) const {
        unpack(w, r, g, b);
        r = static_cast<int>(static_cast<uint32_t>(r) << (record_.red_expand & 31));
        g = static_cast<int>(static_cast<uint32_t>(g) << (record_.green_expand & 31));
        b = static_cast<int>(static_cast<uint32_t>(b) << (record_.blue_expand & 31));
    }
    // Uses the shifts but not the masks, so levels too large for their field would reach into
    // other bits of the word.
    int pack(int r, int g, int b) const {
        return static_cast<int>((static_cast<uint32_t>(r) << (record_.red_shift & 31)) |
                                (static_cast<uint32_t>(g) << (record_.green_shift & 31)) |
                                (static_cast<uint32_t>(b) << (record_.blue_shift & 31)));
    }
};

// ---------------------------------------------------------------------------------------------
// Types whose pixels the pixel engine does not read or write: their read slots
// leave the value as it was and their write slots do nothing.

template <>
class DGPixelEngine<DG_GREY8_PAIR> : public DGPixelPositions {
public:
    explicit DGPixelEngine(DGImage& image) : DGPixelPositions(image) {}
};

template <>
class DGPixelEngine<DG_BITMASK1> : public DGPixelPositions {
public:
    explicit DGPixelEngine(DGImage& image) : DGPixelPositions(image) {}
};

// One byte per pixel selecting a shade of the fill colour; the operation engines
// keep their shade table here.
template <>
class DGPixelEngine<DG_TINT_MASK8> : public DGPixelPositions {
public:
    explicit DGPixelEngine(DGImage& image) : DGPixelPositions(image) {}

protected:
    // Owned by the engine and freed with it.
    std::unique_ptr<uint32_t[]> shade_table_;  // 256 words, made on first use
    uint32_t shade_colour_ = 0;                // the colour the table was made for
    int32_t wanted_bgra_ = 0;                  // the call wants the table in BGRA order
    int32_t table_bgra_ = 0;                   // the order the table holds
};

// The run-length types: two fields of their operation engines, cleared at creation.
class DGRunsPixelEngine : public DGPixelPositions {
public:
    explicit DGRunsPixelEngine(DGImage& image) : DGPixelPositions(image) {}

protected:
    int32_t wanted_order_ = 0;  // set while drawing into a BGRA destination
    int32_t table_order_ = 0;
};

template <>
class DGPixelEngine<DG_RUNS_LINE> : public DGRunsPixelEngine {
public:
    explicit DGPixelEngine(DGImage& image) : DGRunsPixelEngine(image) {}
};

template <>
class DGPixelEngine<DG_RUNS_FILL> : public DGRunsPixelEngine {
public:
    explicit DGPixelEngine(DGImage& image) : DGRunsPixelEngine(image) {}
};

template <>
class DGPixelEngine<DG_RUNS_OTHER> : public DGRunsPixelEngine {
public:
    explicit DGPixelEngine(DGImage& image) : DGRunsPixelEngine(image) {}
    // Adapts the image's 256-word palette to a destination's byte order; called
    // with entering set before painting and clear after, so that a hook that
    // ignores the flag restores the palette. Here it does nothing.
    virtual void palette_hook(uint32_t* /*palette*/, int /*entering*/) {}
};

// No pixels: every read gives the colour word (bytes R, G, B, A from the low end),
// copied from the image's fill colour at creation.
template <>
class DGPixelEngine<DG_SOLID> : public DGPixelPositions {
public:
    explicit DGPixelEngine(DGImage& image);
    uint32_t colour() const { return colour_; }

    // Coordinates are ignored and no position moves, so the reads need no row table and any number
    // of them give the same value.
    void get_in_row_f(int, DGPixelF& v) override { v = colour_f(); }
    // Assigns the colour to v and returns its alpha in one expression, matching the return value
    // of the memory-backed reads.
    int get_in_row(int, DGPixel& v) override { return (v = colour_i()).a; }
    void get_f(int, int, DGPixelF& v) override { v = colour_f(); }
    int get(int, int, DGPixel& v) override { return (v = colour_i()).a; }
    void read_f(DGPixelF& v) override { v = colour_f(); }
    int read(DGPixel& v) override { return (v = colour_i()).a; }
    void read_n(DGPixel* values, int n) override;
    // The columns cannot affect the result, so the integer row forms all reduce to read_n.
    void get_in_row_n(const int*, int n, DGPixel* values) override { read_n(values, n); }
    void get_n(const int*, const int*, int n, DGPixel* values) override { read_n(values, n); }
    void get_f_n(const int*, const int*, int n, DGPixelF* values) override;

protected:
    // Takes the word apart from the low byte up: 0x80402010 gives red 16, green 32, blue 64 and
    // alpha 128. The word is unsigned, so the shift by 24 brings in zeros and alpha stays within 0
    // to 255.
    DGPixel colour_i() const {
        return DGPixel{static_cast<int32_t>(colour_ & 255), static_cast<int32_t>((colour_ >> 8) & 255),
                       static_cast<int32_t>((colour_ >> 16) & 255), static_cast<int32_t>(colour_ >> 24)};
    }
    DGPixelF colour_f() const { return dg_float_pixel(colour_i()); }
    uint32_t colour_;
};
