/*
 * Turns pixmap-backed images into plain bitmaps by letting the pixel engine draw them. keys()
 * lists the format pairs on offer; apply_to_copy() makes a bitmap in the format of target_, lays
 * an engine image over its memory and draws the source into that. The caller gets the new bitmap,
 * or null when it could not be set up.
 */
#include <memory>

#include "DGImage.h"
#include "ImageConverters.h"
#include "PixmapDGImage.h"
#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"

namespace {
using Desc = QORImageDescriptor;
}

ImageKeyList PixmapImageConverterImp::keys() const {
    struct Format {
        int space, depth;
        bool alpha;
    };
    std::vector<Format> formats;
    // Two colour spaces, two depths and alpha on or off give 8 formats: 8 x 7 = 56 pairs that
    // change format come first, then 8 that keep it.
    for (int space : {Desc::RGB, Desc::GREY})
        for (int depth : {8, 16})
            for (bool alpha : {false, true}) formats.push_back({space, depth, alpha});
    ImageKeyList keys;
    auto add = [&keys](const Format& s, const Format& t) {
        keys.push_back(std::make_unique<ImageConverterKeyFor<PixmapImageConverterImp>>(
            Desc(Desc::KIND_PIXMAP_ENGINE, s.space, s.depth, s.alpha, true),
            Desc(Desc::KIND_BITMAP, t.space, t.depth, t.alpha, true)));
    };
    for (const Format& s : formats)
        for (const Format& t : formats)
            if (s.space != t.space || s.depth != t.depth || s.alpha != t.alpha) add(s, t);
    for (const Format& s : formats) add(s, s);
    return keys;
}

QORImage_VBC* PixmapImageConverterImp::apply_to_copy(const QORImage_VBC* image) {
    auto* source = dynamic_cast<PixmapDGImage*>(const_cast<QORImage_VBC*>(image));
    if (source == nullptr || !source->is_valid() || target_ == nullptr) return nullptr;
    auto* result = new (std::nothrow) QORBitmap(source->width(), source->height(), *target_);
    if (result == nullptr) return nullptr;
    // The view only borrows the bitmap's memory, so its destruction on return leaves the result's
    // pixels in place.
    std::unique_ptr<DGImage> view(result->is_valid() ? QORBitmapDGHelperFunctions::engine_image_of_bitmap(result)
                                                     : nullptr);
    if (!view) {
        delete result;
        return nullptr;
    }
    // Drawing converts between the two pixel types.
    source->drawAt(0, 0, view->bitmap());
    return result;
}
