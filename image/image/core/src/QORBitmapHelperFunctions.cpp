/*
 * Hands pixel memory over between QORBitmap and QORPixmap objects, and wraps a bitmap's pixels for
 * the DGImage engine. One table, indexed by bitmap type, serves the type lookups in both
 * directions. The functions named "from" consume their source on success, so the caller must drop
 * its pointer; the view and engine wrappers leave the bitmap with the caller. General images are
 * first converted to a bitmap and then take the same path as one.
 */
#include "QORBitmapHelperFunctions.h"

#include <memory>
#include <new>

#include "ConvertToDescriptor.h"
#include "DGImage.h"
#include "DGTypes.h"
#include "ImageOp.h"
#include "ProgramError.h"
#include "QORBitmap.h"
#include "QORPixmap.h"

namespace {
constexpr const char* kSource = "image/image/core/src/QORBitmapHelperFunctions";

// Bitmap type -> pixmap type and pixel-engine type (0: none).
struct TypeMap {
    int pixmap;
    int engine;
};
// The row position is the bitmap type, so the order here must follow the QORBitmap type constants;
// a row left out would shift each later mapping.
constexpr TypeMap kMap[QORBitmap::TYPE_COUNT] = {
    {QORPixmap::RGBA8, DG_RGBA8},          {QORPixmap::RGB8, DG_RGB8},
    {QORPixmap::RGBA16, DG_RGBA16},        {QORPixmap::RGB16, DG_RGB16},
    {QORPixmap::RGB4, 0},                  {QORPixmap::RGBA4, 0},
    {QORPixmap::ABGR8, DG_ABGR8},          {QORPixmap::ABGR16, DG_ABGR16},
    {14, 0},                               {QORPixmap::GREY8, DG_GREY8},
    {QORPixmap::GREY_ALPHA8, DG_GREY_ALPHA8}, {QORPixmap::GREY16, DG_GREY16},
    {QORPixmap::GREY_ALPHA16, DG_GREY_ALPHA16},
};
}  // namespace

namespace QORBitmapPixmapHelperFunctions {

int pixmap_type_for_bitmap_type(int bitmap_type) {
    if (bitmap_type >= 0 && bitmap_type < QORBitmap::TYPE_COUNT) return kMap[bitmap_type].pixmap;
    program_error_stream(kSource, __LINE__) << "Unsupported QORBitmap type: " << bitmap_type << "\n";
    return 0;
}

// Linear search, where the first matching row wins. The 0 returned after the error message is also
// a valid row index, so the result alone does not show failure.
int bitmap_type_for_pixmap_type(int pixmap_type) {
    for (int t = 0; t < QORBitmap::TYPE_COUNT; ++t)
        if (kMap[t].pixmap == pixmap_type) return t;
    program_error_stream(kSource, __LINE__) << "Unsupported QORPixmap type: " << pixmap_type << "\n";
    return 0;
}

QORPixmap* pixmap_from_bitmap(QORBitmap* bitmap) {
    // Borrowed pixels cannot be handed on, hence the ownership test. On every null return of this
    // function the bitmap still belongs to the caller.
    if (bitmap == nullptr || !bitmap->is_valid() || !bitmap->owns_pixels() || bitmap->data() == nullptr)
        return nullptr;
    const int type = pixmap_type_for_bitmap_type(bitmap->type());
    auto* pixmap = new (std::nothrow)
        QORPixmap(bitmap->width(), bitmap->height(), static_cast<uint32_t>(type), bitmap->data(), true);
    if (pixmap == nullptr) return nullptr;
    // The bitmap must give up its pixels before it is deleted, or the new pixmap would point at
    // freed memory.
    bitmap->set_owns_data(false);
    delete bitmap;
    return pixmap;
}

// Passes false for ownership, so the bitmap must outlive the view.
QORPixmap* pixmap_view_of_bitmap(QORBitmap* bitmap) {
    if (bitmap == nullptr || !bitmap->is_valid() || bitmap->data() == nullptr) return nullptr;
    const int type = pixmap_type_for_bitmap_type(bitmap->type());
    return new (std::nothrow)
        QORPixmap(bitmap->width(), bitmap->height(), static_cast<uint32_t>(type), bitmap->data(), false);
}

QORBitmap* bitmap_from_pixmap(QORPixmap* pixmap) {
    if (pixmap == nullptr || !pixmap->is_loaded() || pixmap->data() == nullptr || !pixmap->owns_data())
        return nullptr;
    const int type = bitmap_type_for_pixmap_type(static_cast<int>(pixmap->type()));
    // The bitmap's reading of the memory must stay inside it.
    const QORImageDescriptor desc = QORBitmap::descriptor_for_type(type);
    const long long need = desc.raster_bytes(pixmap->width(), pixmap->height());
    // Checked before anything is released, so a refused pixmap goes back to the caller intact.
    if (need < 0 || static_cast<unsigned long long>(need) > pixmap->data_size()) return nullptr;
    // From here on the pixels have no owner until set_owns_data(true); the failure branch below
    // therefore frees the bitmap, the memory and the pixmap separately.
    unsigned char* memory = pixmap->release_data();
    if (memory == nullptr) return nullptr;
    auto* bitmap = new (std::nothrow) QORBitmap(pixmap->width(), pixmap->height(), type, memory);
    if (bitmap == nullptr || !bitmap->is_valid()) {
        delete bitmap;
        delete[] memory;
        delete pixmap;
        return nullptr;
    }
    bitmap->set_owns_data(true);
    delete pixmap;
    return bitmap;
}

QORPixmap* pixmap_from_image(QORImage_VBC* image) {
    if (image == nullptr || !image->is_valid() || !image->owns_pixels()) return nullptr;
    if (image->image_descriptor().kind() != QORImageDescriptor::KIND_BITMAP) {
        std::unique_ptr<QORImageDescriptor> target(image->image_descriptor().generic_copy());
        if (!target) return nullptr;
        ConvertToDescriptor convert(*target);
        // Asked before apply() because a refusal must leave the image untouched.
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
    // pixmap_from_bitmap leaves a refused bitmap with its caller, which is this function, so it is
    // deleted here.
    if (pixmap == nullptr) delete bitmap;
    return pixmap;
}

}  // namespace QORBitmapPixmapHelperFunctions

namespace QORBitmapDGHelperFunctions {

int engine_type_for_bitmap_type(int bitmap_type) {
    if (bitmap_type >= 0 && bitmap_type < QORBitmap::TYPE_COUNT) return kMap[bitmap_type].engine;
    return 0;
}

int bitmap_type_for_engine_type(int engine_type) {
    // 0 marks several rows without an engine type; searching for it would wrongly match row 4,
    // RGB4.
    if (engine_type != 0)
        for (int t = 0; t < QORBitmap::TYPE_COUNT; ++t)
            if (kMap[t].engine == engine_type) return t;
    program_error_stream(kSource, __LINE__) << "Unsupported DirectBitmap type: " << engine_type << "\n";
    return 0;
}

DGImage* engine_image_of_bitmap(QORBitmap* bitmap) {
    if (bitmap == nullptr || !bitmap->is_valid() || bitmap->data() == nullptr) return nullptr;
    const int type = engine_type_for_bitmap_type(bitmap->type());
    if (type == 0) return nullptr;
    return new (std::nothrow) DGImage(type, bitmap->data(), bitmap->width(), bitmap->height());
}

}  // namespace QORBitmapDGHelperFunctions
