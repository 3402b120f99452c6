/*
 * Expands run-length grey images into 8-bit grey or RGB bitmaps, the latter with or without alpha.
 * apply_to_copy() decodes one row at a time into a shared buffer, then copies the bytes straight
 * into a grey bitmap or has the pixel engine draw them as a one-row image into a colour one. Until
 * the bitmap is returned, each early exit has to delete it.
 */
#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "DGImage.h"
#include "ImageConverters.h"
#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"
#include "RunLengthImage.h"

namespace {
using Desc = QORImageDescriptor;
}

ImageKeyList RunLengthConverterImp::keys() const {
    const Desc source(Desc::KIND_RUN_LENGTH, Desc::GREY, 8, false, true);
    ImageKeyList keys;
    for (const Desc& target : {Desc(Desc::KIND_BITMAP, Desc::GREY, 8, false, true),
                               Desc(Desc::KIND_BITMAP, Desc::RGB, 8, false, true),
                               Desc(Desc::KIND_BITMAP, Desc::RGB, 8, true, true)})
        keys.push_back(std::make_unique<ImageConverterKeyFor<RunLengthConverterImp>>(source, target));
    return keys;
}

QORImage_VBC* RunLengthConverterImp::apply_to_copy(const QORImage_VBC* image) {
    const auto* source = dynamic_cast<const RunLengthImage*>(image);
    if (source == nullptr || target_ == nullptr) return nullptr;
    const int w = source->width(), h = source->height();
    auto* result = new (std::nothrow) QORBitmap(w, h, *target_);
    if (result == nullptr) return nullptr;
    if (!result->is_valid()) {
        delete result;
        return nullptr;
    }
    std::vector<unsigned char> buffer;
    try {
        // At least one byte, so that a width of 0 still gives a buffer with an address.
        buffer.assign(size_t(w > 0 ? w : 1), 255);
    } catch (const std::bad_alloc&) {
        delete result;
        return nullptr;
    }
    // The only grey target in keys() is 8-bit without alpha, one byte per pixel like the decoded
    // row, so no engine view is needed.
    const bool grey = target_->colour_space() == Desc::GREY;
    std::unique_ptr<DGImage> view;
    if (!grey) {
        view.reset(QORBitmapDGHelperFunctions::engine_image_of_bitmap(result));
        if (!view) {
            delete result;
            return nullptr;
        }
    }
    for (int i = 0; i < h; ++i) {
        // Row i counts from the bottom; an absent row is left as made.
        if (source->row(i) == nullptr) continue;
        source->decode_row(i, buffer.data());
        // Bitmap memory starts at the top, so the row is flipped: with h = 4, row 0 lands in
        // memory row 3.
        if (grey) {
            std::copy(buffer.begin(), buffer.begin() + w, result->row(h - 1 - i));
        } else {
            // Grey into every colour channel (and opaque), as the pixel engine
            // converts grey pixels.
            DGImage line(DG_GREY8, buffer.data(), w, 1);
            // No flip here, since the engine's y counts from the bottom as i does.
            line.drawAt(0, i, view->bitmap());
        }
    }
    return result;
}
