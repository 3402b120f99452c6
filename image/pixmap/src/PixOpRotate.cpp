/*
 * Turns a pixmap by quarter turns into a newly allocated one that the caller owns. The apply
 * method checks the sample depth and buffer size, reduces the turn count to 0 to 3, and picks the
 * copy loop by bytes per pixel. That loop moves whole pixels, so channel order and sample values
 * stay as they were. Resolution, aspect and origin are settled last, once the pixels are in place.
 */
#include "PixOpRotate.h"

#include <cstring>
#include <new>

#include "ProgramError.h"
#include "QORPixmap.h"
#include "Vector.h"

namespace {

constexpr const char* kSource = "image/pixmap/src/PixOpRotate";

// Whole pixels of N bytes copied into the turned output, one output row at a time.
template <size_t N>
void turn(const QORPixmap& s, QORPixmap& o, int turns) {
    const int w = s.width(), h = s.height(), ow = o.width(), oh = o.height();
    const size_t stride = s.bytes_per_row();
    const unsigned char* src = s.data();
    for (int y = 0; y < oh; ++y) {
        unsigned char* out = o.row(y);
        switch (turns) {
            // For a source 3 wide and 2 high, ow is 2 and output row 0 reads (2, 0) then (2, 1),
            // the last column.
            case 1:  // source (w - 1 - y, x): down column w - 1 - y
                for (int x = 0; x < ow; ++x)
                    std::memcpy(out + size_t(x) * N, src + size_t(x) * stride + size_t(w - 1 - y) * N, N);
                break;
            case 2: {  // source (w - 1 - x, h - 1 - y): row h - 1 - y backwards
                const unsigned char* r = src + size_t(h - 1 - y) * stride;
                for (int x = 0; x < ow; ++x) std::memcpy(out + size_t(x) * N, r + size_t(w - 1 - x) * N, N);
                break;
            }
            default:  // 3: source (y, h - 1 - x): up column y
                for (int x = 0; x < ow; ++x)
                    std::memcpy(out + size_t(x) * N, src + size_t(h - 1 - x) * stride + size_t(y) * N, N);
                break;
        }
    }
}

}  // namespace

PixOp* PixOpRotate::copy() const { return new (std::nothrow) PixOpRotate(*this); }

QORPixmap* PixOpRotate::apply(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->ensure_loaded()) return nullptr;
    const int bits = pixmap->bits_per_sample();
    if (bits != 8 && bits != 16) {
        program_error_stream(kSource, __LINE__) << "Unsupported type\n";
        return nullptr;
    }
    // The mask also folds negative and larger counts: -1 becomes 3 and 5 becomes 1.
    const int turns = quarter_turns_ & 3;
    const int w = pixmap->width(), h = pixmap->height();
    const size_t pixel = size_t(bits / 8) * pixmap->samples_per_pixel();
    // The copy loops use raw offsets without bounds checks, so the rows must really hold w pixels;
    // 64-bit products keep this test from overflowing.
    if (w < 0 || h < 0 || uint64_t(pixmap->bytes_per_row()) < uint64_t(w) * pixel ||
        pixmap->data_size() < uint64_t(pixmap->bytes_per_row()) * uint64_t(h))
        return nullptr;
    if (turns == 0) return new (std::nothrow) QORPixmap(*pixmap);

    const bool odd = (turns & 1) != 0;
    auto* out = new (std::nothrow) QORPixmap(odd ? h : w, odd ? w : h, pixmap->type());
    if (out == nullptr) return nullptr;
    // A null buffer is accepted only when the output has no bytes.
    if (!out->is_loaded() || (out->data() == nullptr && out->data_size() > 0)) {
        delete out;
        return nullptr;
    }
    switch (pixel) {
        case 1: turn<1>(*pixmap, *out, turns); break;
        case 2: turn<2>(*pixmap, *out, turns); break;
        case 3: turn<3>(*pixmap, *out, turns); break;
        case 4: turn<4>(*pixmap, *out, turns); break;
        case 6: turn<6>(*pixmap, *out, turns); break;
        default: turn<8>(*pixmap, *out, turns); break;
    }
    if (!odd) {
        out->copy_geometry(*pixmap);
        return out;
    }
    const double aspect = 1.0 / pixmap->pixel_aspect_ratio();
    const double dpi = pixmap->dpi() * aspect;
    // With square pixels at 100 dpi, 300 by 100 gives m = (3 - 1) / 2 = 1, so the origin moves by
    // (+1, -1).
    const double m = (w / dpi - h / (dpi * aspect)) / 2.0;
    out->set_dpi_and_aspect(dpi, aspect);
    const Vector2 o = pixmap->origin();
    out->set_origin(Vector2(o.x + m, o.y - m));
    return out;
}
