// Handing over an image of any kind as a pixmap. It converts through the image
// operations, so it lives with them rather than with the other helpers.
#include <memory>

#include "ConvertToDescriptor.h"
#include "ImageOp.h"
#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"
#include "QORPixmap.h"

namespace QORBitmapPixmapHelperFunctions {

QORPixmap* pixmap_from_image(QORImage_VBC* image) {
    if (image == nullptr || !image->is_valid() || !image->owns_pixels()) return nullptr;
    if (image->image_descriptor().kind() != QORImageDescriptor::KIND_BITMAP) {
        std::unique_ptr<QORImageDescriptor> target(image->image_descriptor().generic_copy());
        if (!target) return nullptr;
        ConvertToDescriptor convert(*target);
        if (!convert.can_convert(image)) return nullptr;  // still the caller's
        image = convert.apply(image);
        if (image == nullptr) return nullptr;
    }
    auto* bitmap = dynamic_cast<QORBitmap*>(image);
    if (bitmap == nullptr) {
        delete image;
        return nullptr;
    }
    QORPixmap* pixmap = pixmap_from_bitmap(bitmap);
    if (pixmap == nullptr) delete bitmap;
    return pixmap;
}

}  // namespace QORBitmapPixmapHelperFunctions
