/*
 * Converts RGB bitmaps to 8 or 16 bits per sample, with alpha added where the target has it. The
 * bitmap's memory passes to a pixmap, PixOpConvertType changes it there, and the result passes to
 * a new bitmap. Sources of 2 bits are first widened into a separate pixmap. Ownership moves along
 * with the pixels, so each step must delete whatever it still holds when it fails.
 */
#include <memory>
#include <new>

#include "ImageConverters.h"
#include "PixOpConvertType.h"
#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"
#include "QORPixmap.h"

namespace {
using Desc = QORImageDescriptor;
namespace PH = QORBitmapPixmapHelperFunctions;

// 2-bit samples have no pixmap type: they are widened straight out of the
// bitmap's memory into a pixmap of the target depth.
QORPixmap* widened_pixmap(const QORBitmap& bitmap, int bits) {
    // The source's channel count is kept here; apply adds alpha afterwards. A row has width times
    // channels samples, so 100 RGB pixels make 300, while the source rows are stepped by
    // row_bytes.
    const Desc& d = bitmap.image_descriptor();
    const uint32_t spp = static_cast<uint32_t>(d.channels());
    bool ok = false;
    const uint32_t type = QORPixmap::type_for(spp, bits, &ok);
    if (!ok) return nullptr;
    auto* pixmap = new (std::nothrow) QORPixmap(bitmap.width(), bitmap.height(), type);
    if (pixmap == nullptr) return nullptr;
    if (pixmap->data() == nullptr ||
        !PixOpConvertType::convert_samples(bitmap.data(), size_t(bitmap.row_bytes()), d.depth(), pixmap->data(),
                                           bits, size_t(bitmap.width()) * spp, bitmap.height())) {
        delete pixmap;
        return nullptr;
    }
    return pixmap;
}
}  // namespace

ImageKeyList BitmapDepthConverterImp::keys() const {
    const int depth_pairs[8][2] = {{8, 8}, {16, 16}, {8, 16}, {16, 8}, {4, 8}, {4, 16}, {2, 8}, {2, 16}};
    ImageKeyList keys;
    // Gives 20 keys: 4 each for sources of 8 and 16 bits, 6 each for 4 and 2 bits. For example,
    // 8-bit RGB goes to 8-bit RGBA, 16-bit RGB and 16-bit RGBA, but not to itself.
    for (int source_depth : {8, 16, 4, 2})
        for (bool source_alpha : {false, true})
            for (const auto& pair : depth_pairs) {
                if (pair[0] != source_depth) continue;
                for (bool target_alpha : {false, true}) {
                    if (source_alpha && !target_alpha) continue;  // alpha is never dropped
                    if (pair[0] == pair[1] && source_alpha == target_alpha) continue;
                    keys.push_back(std::make_unique<ImageConverterKeyFor<BitmapDepthConverterImp>>(
                        Desc(Desc::KIND_BITMAP, Desc::RGB, pair[0], source_alpha, true),
                        Desc(Desc::KIND_BITMAP, Desc::RGB, pair[1], target_alpha, true)));
                }
            }
    return keys;
}

QORImage_VBC* BitmapDepthConverterImp::apply(QORImage_VBC* image) {
    auto* bitmap = dynamic_cast<QORBitmap*>(image);
    // The image is left undeleted here; from the next test on, every path consumes the bitmap.
    if (bitmap == nullptr || target_ == nullptr) return nullptr;
    if (!bitmap->is_valid() || bitmap->data() == nullptr) {
        delete bitmap;
        return nullptr;
    }
    if (!bitmap->owns_pixels()) {
        // Borrowed memory cannot be handed over: convert a copy.
        auto* own = dynamic_cast<QORBitmap*>(bitmap->copy());
        delete bitmap;
        if (own == nullptr) return nullptr;
        bitmap = own;
    }
    QORPixmap* pixmap = nullptr;
    if (bitmap->image_descriptor().depth() == 2) {
        pixmap = widened_pixmap(*bitmap, target_->depth());
        delete bitmap;
    } else {
        // The pixmap of the bitmap's type must describe exactly its memory.
        uint32_t spp = 0;
        int bits = 0;
        const int ptype = PH::pixmap_type_for_bitmap_type(bitmap->type());
        if (!QORPixmap::layout_of(uint32_t(ptype), &spp, &bits) ||
            int(spp) != bitmap->image_descriptor().channels() || bits != bitmap->image_descriptor().depth()) {
            delete bitmap;
            return nullptr;
        }
        pixmap = PH::pixmap_from_bitmap(bitmap);
        // Null means the bitmap was not taken over, so it is still ours to delete; otherwise the
        // pixmap now has its memory.
        if (pixmap == nullptr) {
            delete bitmap;
            return nullptr;
        }
    }
    if (pixmap == nullptr) return nullptr;
    // After the 2-bit path the depth already matches, and only the channel count may still change.
    PixOpConvertType convert(target_->channels(), target_->depth(), false, false);
    if (!convert.apply_in_place(pixmap)) {
        delete pixmap;
        return nullptr;
    }
    QORBitmap* result = PH::bitmap_from_pixmap(pixmap);
    // On success the new bitmap has taken over the pixmap, so it is deleted only on failure.
    if (result == nullptr) delete pixmap;
    return result;
}
