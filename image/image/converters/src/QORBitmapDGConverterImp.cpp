/*
 * Converts 8-bit bitmaps between RGB, RGB with alpha and grey through the pixel engine. keys()
 * lists the pairs; apply_to_copy() allocates a bitmap in the format of target_, puts engine images
 * over both rasters and has the source view convert itself into the other.
 */
#include <memory>

#include "DGImage.h"
#include "ImageConverters.h"
#include "ProgramError.h"
#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"

namespace {
constexpr const char* kSource = "\\image\\image\\converters\\src\\QORBitmapDGConverterImp";
using Desc = QORImageDescriptor;
}  // namespace

ImageKeyList QORBitmapDGConverterImp::keys() const {
    const Desc rgb8(Desc::KIND_BITMAP, Desc::RGB, 8, false, true);
    const Desc rgba8(Desc::KIND_BITMAP, Desc::RGB, 8, true, true);
    const Desc grey8(Desc::KIND_BITMAP, Desc::GREY, 8, false, true);
    // Every ordered pair of two different formats out of three, 3 x 2 = 6; a bitmap already in the
    // target format has no key here.
    const Desc* pairs[6][2] = {{&rgb8, &rgba8}, {&rgb8, &grey8},  {&rgba8, &rgb8},
                               {&rgba8, &grey8}, {&grey8, &rgb8}, {&grey8, &rgba8}};
    ImageKeyList keys;
    for (const auto& p : pairs)
        keys.push_back(std::make_unique<ImageConverterKeyFor<QORBitmapDGConverterImp>>(*p[0], *p[1]));
    return keys;
}

QORImage_VBC* QORBitmapDGConverterImp::apply_to_copy(const QORImage_VBC* image) {
    auto* source = dynamic_cast<QORBitmap*>(const_cast<QORImage_VBC*>(image));
    if (source == nullptr || !source->is_valid() || target_ == nullptr) return nullptr;
    auto* result = new (std::nothrow) QORBitmap(source->width(), source->height(), *target_);
    if (result == nullptr) return nullptr;
    // The nothrow test covers only the bitmap object. A raster that could not be allocated shows
    // up as an invalid bitmap, which must be deleted here.
    if (!result->is_valid()) {
        delete result;
        return nullptr;
    }
    // Views over the two bitmaps' memory; the memory stays with the bitmaps.
    std::unique_ptr<DGImage> from(QORBitmapDGHelperFunctions::engine_image_of_bitmap(source));
    std::unique_ptr<DGImage> to(QORBitmapDGHelperFunctions::engine_image_of_bitmap(result));
    // The order matters: both views are tested before convert() uses them, and a missing view is
    // reported as type 0.
    if (!from || !to || !from->convert(*to)) {
        program_error_stream(kSource, 127) << "Conversion failed from type " << (from ? from->type() : 0)
                                           << " to type " << (to ? to->type() : 0) << "\n";
    }
    return result;
}
