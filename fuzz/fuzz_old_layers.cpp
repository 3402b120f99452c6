// Reads arbitrary bytes as the layers of older drawing files: anti-aliased
// line runs (as an object, and in place through a window) and per-pixel fill
// arrays, then converts them as loading does. The reads must finish; what they
// answer must convert into rows exactly as wide as their layers.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "ByteReader.h"
#include "DrawBeautyFillRLERunArray.h"
#include "DrawBeautyLineRLERunArray.h"
#include "DrawFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "GrayscaleLayer.h"
#include "HeaderIStream.h"

namespace {
void check(const GrayscaleLayer& g) {
    for (int y = 0; y < g.height(); ++y)
        if (static_cast<int>(g.decoded_row(y).size()) != g.width() || !g.row(y).is_well_formed()) __builtin_trap();
}

template <class T>
std::unique_ptr<T> read_as(const std::uint8_t* data, std::size_t size) {
    ByteReader source(data, static_cast<int>(size));
    HeaderIStream in(&source, false);
    if (in.error() != 0) return nullptr;
    QORObject* ob = in.read_object(T::descriptor());
    if (ob && in.error() != 0) __builtin_trap();
    if (in.last_read_was_back_reference()) return nullptr;
    std::unique_ptr<QORObject> owned(ob);
    if (auto* t = dynamic_cast<T*>(ob)) {
        owned.release();
        return std::unique_ptr<T>(t);
    }
    return nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    if (auto line = read_as<DrawBeautyLineRLERunArray>(data, size)) {
        if (static_cast<long>(line->inq_width()) * line->inq_height() <= (1 << 20)) check(*line->to_grayscale_layer());
    }
    {
        ByteReader source(data, static_cast<int>(size));
        HeaderIStream in(&source, false);
        if (in.error() == 0) {
            DrawBeautyLineRLERunArray windowed(in, IntRect(9, -2, -3, 6));
            check(*windowed.to_grayscale_layer());
        }
    }
    if (auto fill = read_as<DrawBeautyFillRLERunArray>(data, size)) {
        if (static_cast<long>(fill->width()) * fill->height() > (1 << 18)) return 0;
        DrawOneBitRLERunArray mask(fill->width(), fill->height(), 1);
        for (int y = 0; y < mask.inq_height(); y += 2) mask.line_row(y)->paint_span(0, fill->width() / 3, 0, rle_replace);
        DrawFillRLERunArray converted(*fill, mask);
        const std::uint32_t w = converted.inq_width() == 0 ? 1 : static_cast<std::uint32_t>(converted.inq_width());
        for (int y = 0; y < converted.inq_height(); ++y)
            if (converted.fill_row(y)->length() != w) __builtin_trap();
    }
    return 0;
}
