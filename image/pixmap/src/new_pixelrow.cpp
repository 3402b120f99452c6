// The factories of the typed pixel rows and the shared 8-bit product table.
#include <cmath>
#include <new>

#include "PixelRows.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "image/pixmap/src/new_pixelrow";

struct ProductTable {
    uint8_t entries[65536];
    ProductTable() {
        // Both factors are taken as fractions of 255 and the product is rounded back to a byte: x
        // = 128 and y = 128 give 64.25, stored as 64 at index 128 * 256 + 128 = 32896.
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 256; ++y)
                entries[x << 8 | y] = static_cast<uint8_t>(std::round((y / 255.0) * (x / 255.0) * 255.0));
    }
};

// An owned row whose buffer could not be had is no row.
QORPixelRow* checked(QORPixelRow* row, const unsigned char* data) {
    // Only a row made without caller data can be dropped here; a row over given data is returned
    // whether or not it owns its buffer, and a null row stays null.
    if (row && !data && !row->owns_data()) {
        delete row;
        return nullptr;
    }
    return row;
}
template <class Row>
QORPixelRow* make(uint32_t width, unsigned char* data) {
    // Null data picks the constructor without a buffer argument, and nothrow turns a failed
    // allocation of the row object into null, which checked lets through.
    return data ? new (std::nothrow) Row(width, data) : new (std::nothrow) Row(width);
}
}  // namespace

const uint8_t* product_table() {
    static const ProductTable table;
    return table.entries;
}

QORPixelRow* new_pixelrow(int bytes_per_sample, int samples_per_pixel, uint32_t width, unsigned char* data) {
    const bool wide = bytes_per_sample == 2;
    QORPixelRow* row = nullptr;
    switch (samples_per_pixel) {
    case 1:
        row = wide ? make<XPixelRow16>(width, data) : make<XPixelRow8>(width, data);
        break;
    case 2:
        row = wide ? make<XAPixelRow16>(width, data) : make<XAPixelRow8>(width, data);
        break;
    case 3:
        row = wide ? make<RGBPixelRow16>(width, data) : make<RGBPixelRow8>(width, data);
        break;
    case 4:
        row = wide ? make<RGBAPixelRow16>(width, data) : make<RGBAPixelRow8>(width, data);
        break;
    default:
        program_error_stream(kSource, __LINE__) << "Program error.\n";
        return nullptr;
    }
    row = checked(row, data);
    // Rows with an alpha sample are marked here; new_rgba_pixelrow leaves the flag as the
    // constructor set it.
    if (row && (samples_per_pixel == 2 || samples_per_pixel == 4)) row->set_premultiplied(true);
    return row;
}

QORPixelRow* new_rgba_pixelrow(int bytes_per_sample, uint32_t width) {
    QORPixelRow* row = bytes_per_sample == 2 ? make<RGBAPixelRow16>(width, nullptr) : make<RGBAPixelRow8>(width, nullptr);
    return checked(row, nullptr);
}

QORPixelRow* new_pixelrow_span(const QORPixelRow& row, uint32_t from, uint32_t to) {
    // Cutting to before from keeps to - from from wrapping below zero: with a width of 10, the
    // span 12 to 20 becomes 10 to 10, an empty row.
    if (to > row.width()) to = row.width();
    if (from > to) from = to;
    // There is no pixel at from == width, so an empty span at the end passes pixel 0 instead.
    return new_pixelrow(row.bytes_per_sample(), row.samples_per_pixel(), to - from,
                        from < row.width() ? row.pixel(from) : row.pixel(0));
}
