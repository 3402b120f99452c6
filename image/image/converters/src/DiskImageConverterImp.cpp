/*
 * Reads a disk image's file into a new bitmap of the target descriptor. When channels and depth
 * agree, the bytes go straight into the bitmap; 8-bit RGB for a target with alpha goes through a
 * buffer and the pixel engine. The source image is not consumed, and the caller owns the result.
 */
#include <cstdio>
#include <memory>
#include <vector>

#include "DGImage.h"
#include "DiskImage.h"
#include "ImageConverters.h"
#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"

namespace {
using Desc = QORImageDescriptor;

// Reads up to n bytes from the start of the disk image's file; the count read.
size_t read_file(DiskImage& image, unsigned char* to, size_t n) {
    // An image that cannot be opened counts as 0 bytes read; close_file is called only after a
    // successful open.
    FILE* f = image.open_file();
    if (f == nullptr) return 0;
    const size_t got = std::fread(to, 1, n, f);
    image.close_file();
    return got;
}
}  // namespace

ImageKeyList DiskImageConverterImp::keys() const {
    const Desc pairs[4][2] = {
        {Desc(Desc::KIND_DISK, Desc::GREY, 8, false, true), Desc(Desc::KIND_BITMAP, Desc::GREY, 8, false, true)},
        {Desc(Desc::KIND_DISK, Desc::RGB, 8, false, true), Desc(Desc::KIND_BITMAP, Desc::RGB, 8, false, true)},
        {Desc(Desc::KIND_DISK, Desc::RGB, 8, true, true), Desc(Desc::KIND_BITMAP, Desc::RGB, 8, true, true)},
        {Desc(Desc::KIND_DISK, Desc::RGB, 8, false, true), Desc(Desc::KIND_BITMAP, Desc::RGB, 8, true, true)},
    };
    ImageKeyList keys;
    for (const auto& p : pairs)
        keys.push_back(std::make_unique<ImageConverterKeyFor<DiskImageConverterImp>>(p[0], p[1]));
    return keys;
}

QORImage_VBC* DiskImageConverterImp::apply_to_copy(const QORImage_VBC* image) {
    // The const is cast away because opening and closing the file need a non-const DiskImage.
    auto* source = dynamic_cast<DiskImage*>(const_cast<QORImage_VBC*>(image));
    if (source == nullptr || target_ == nullptr) return nullptr;
    auto* result = new (std::nothrow) QORBitmap(source->width(), source->height(), *target_);
    if (result == nullptr) return nullptr;
    if (!result->is_valid()) {
        delete result;
        return nullptr;
    }
    const Desc& from = source->image_descriptor();
    const long long want = source->byte_count();
    if (from.channels() == target_->channels() && from.depth() == target_->depth()) {
        // The size test keeps the read inside the bitmap's memory; if it fails, the bitmap is
        // returned as it was made.
        if (want > 0 && want <= result->byte_count()) read_file(*source, result->data(), size_t(want));
    } else if (from.colour_space() == Desc::RGB && !from.has_alpha() && from.depth() == 8 &&
               target_->has_alpha()) {
        // RGB rows read and made opaque through the pixel engine; left unread,
        // the result would hold no picture at all.
        std::vector<unsigned char> rgb;
        if (want > 0) {
            try {
                // Zeroed first, so pixels missing from a short file come out black.
                rgb.assign(size_t(want), 0);
            } catch (const std::bad_alloc&) {
                return result;
            }
            read_file(*source, rgb.data(), rgb.size());
            DGImage view(DG_RGB8, rgb.data(), source->width(), source->height());
            // Must write into the result's own pixels, since nothing is copied back before the
            // result is returned.
            std::unique_ptr<DGImage> to(QORBitmapDGHelperFunctions::engine_image_of_bitmap(result));
            if (to) view.convert(*to);
        }
    }
    return result;
}
