// The eight typed pixel rows (grey, grey and alpha, RGB, RGBA at 8 and 16 bits
// per sample), where the compositing arithmetic lives; the factory that picks
// the class for a layout; and the shared 8-bit product table.
//
// A row either views memory it does not own (width and data) or owns a buffer
// of its own (width alone). Alpha rows carry a premultiplied flag: set on rows
// made by new_pixelrow, clear on rows made by a constructor. Every span
// operation clips its span to the widths of the rows it touches; a source row
// or mask of the wrong kind reports "Program error." and changes nothing.
#pragma once
#include <cstdint>

#include "QORPixelRow.h"

// Entry (x << 8 | y) is round(x * y / 255) for x, y in 0..255; built on first use.
const uint8_t* product_table();

// samples per pixel 1..4 give the grey, grey-alpha, RGB and RGBA rows; bytes per
// sample 2 the 16-bit ones, anything else the 8-bit ones. Null data makes an
// owned row. Alpha rows come back marked premultiplied. Null for other samples
// per pixel ("Program error.") and when memory runs out.
QORPixelRow* new_pixelrow(int bytes_per_sample, int samples_per_pixel, uint32_t width,
                          unsigned char* data);
// An owned RGBA row of 16 bits (bytes per sample 2) or 8 bits, not premultiplied.
QORPixelRow* new_rgba_pixelrow(int bytes_per_sample, uint32_t width);
// A view of pixels from..to of the row (clipped to its width), same layout.
QORPixelRow* new_pixelrow_span(const QORPixelRow& row, uint32_t from, uint32_t to);

// Grey from 16-bit colour values: (5 red + 9 green + 2 blue) >> 4.
inline uint32_t grey16_of(uint32_t r, uint32_t g, uint32_t b) { return (5 * r + 9 * g + 2 * b) >> 4; }

// The eight rows are one implementation over the sample type, the colour
// channels (1 grey, 3 red green blue) and whether an alpha sample follows them;
// its bodies are in TypedPixelRow.cpp, instantiated there for the eight rows.
// Grey rows take no masked operations and rows without alpha no alpha
// operations: those keep the defaults ("Program error.", nothing changed).
// Owned rows of width pixels allocate their buffer; when that fails the row has
// width 0 and no data (the factories then answer null).
template <typename Sample, int ColourSamples, bool Alpha>
class TypedPixelRow : public QORPixelRow {
public:
    static constexpr int kPixelSamples = ColourSamples + (Alpha ? 1 : 0);
    // 0 grey8, 1 grey-alpha8, 2 RGB8, 3 RGBA8, 4..7 the same at 16 bits.
    static constexpr int kRowType = (sizeof(Sample) == 2 ? 4 : 0) + (ColourSamples == 3 ? 2 : 0) + (Alpha ? 1 : 0);

    explicit TypedPixelRow(uint32_t width);
    TypedPixelRow(uint32_t width, unsigned char* data);
    ~TypedPixelRow() override;
    int row_type() const override { return kRowType; }
    int bytes_per_sample() const override { return static_cast<int>(sizeof(Sample)); }
    int samples_per_pixel() const override { return kPixelSamples; }
    unsigned char* pixel(uint32_t index) const override;
    void clear() override;
    void fill(const RGBAPixel16& colour) override;
    void composite(uint32_t from, uint32_t to, QORPixelRow& source) override;
    void composite(uint32_t from, uint32_t to, RGBARamp16& ramp) override;
    void composite(uint32_t from, uint32_t to, const RGBAPixel16& colour) override;
    void composite(uint32_t index, const RGBAPixel16& colour) override;
    void composite_masked(uint32_t from, uint32_t to, QORPixelRow& source, const QORPixelRow& mask,
                          bool invert) override;
    void composite_masked(uint32_t from, uint32_t to, RGBARamp16& ramp, const QORPixelRow& mask,
                          bool invert) override;
    void composite_masked(uint32_t from, uint32_t to, const RGBAPixel16& colour, const QORPixelRow& mask,
                          bool invert) override;
    void blend(uint32_t from, uint32_t to, QORPixelRow& source, int mode, double power) override;
    void premultiply() override;
    void set_premultiplied(bool flag) override;
    bool is_premultiplied() const override;
    void apply_matte(uint32_t from, uint32_t to, const QORPixelRow& mask, bool invert) override;
    void threshold_alpha(double level) override;
    using QORPixelRow::composite;
    using QORPixelRow::apply_matte;
    Sample* samples() const { return data_; }

private:
    static constexpr bool kMasked = ColourSamples == 3 || Alpha;

    Sample* data_ = nullptr;
    bool premultiplied_ = false;
};

extern template class TypedPixelRow<uint8_t, 1, false>;
extern template class TypedPixelRow<uint8_t, 1, true>;
extern template class TypedPixelRow<uint8_t, 3, false>;
extern template class TypedPixelRow<uint8_t, 3, true>;
extern template class TypedPixelRow<uint16_t, 1, false>;
extern template class TypedPixelRow<uint16_t, 1, true>;
extern template class TypedPixelRow<uint16_t, 3, false>;
extern template class TypedPixelRow<uint16_t, 3, true>;

// Grey, 8 bits (row type 0). Sources: RGBAPixelRow8.
class XPixelRow8 final : public TypedPixelRow<uint8_t, 1, false> {
public:
    using TypedPixelRow::TypedPixelRow;
};

// Grey and alpha, 8 bits (row type 1). Sources: XAPixelRow8.
class XAPixelRow8 final : public TypedPixelRow<uint8_t, 1, true> {
public:
    using TypedPixelRow::TypedPixelRow;
};

// Red, green, blue, 8 bits (row type 2). Sources: RGBAPixelRow8.
class RGBPixelRow8 final : public TypedPixelRow<uint8_t, 3, false> {
public:
    using TypedPixelRow::TypedPixelRow;
};

// Red, green, blue, alpha, 8 bits (row type 3). Sources: RGBAPixelRow8.
class RGBAPixelRow8 final : public TypedPixelRow<uint8_t, 3, true> {
public:
    using TypedPixelRow::TypedPixelRow;
};

// Grey, 16 bits (row type 4). Sources: RGBAPixelRow16.
class XPixelRow16 final : public TypedPixelRow<uint16_t, 1, false> {
public:
    using TypedPixelRow::TypedPixelRow;
};

// Grey and alpha, 16 bits (row type 5). Sources: XAPixelRow16.
class XAPixelRow16 final : public TypedPixelRow<uint16_t, 1, true> {
public:
    using TypedPixelRow::TypedPixelRow;
};

// Red, green, blue, 16 bits (row type 6). Sources: RGBAPixelRow16.
class RGBPixelRow16 final : public TypedPixelRow<uint16_t, 3, false> {
public:
    using TypedPixelRow::TypedPixelRow;
};

// Red, green, blue, alpha, 16 bits (row type 7). Sources: RGBAPixelRow16.
class RGBAPixelRow16 final : public TypedPixelRow<uint16_t, 3, true> {
public:
    using TypedPixelRow::TypedPixelRow;
};
