/*
 * Turns run-length ink into a one-bit mask image, and registers converters that draw
 * engine-drawable images into plain bitmaps. The two parts are independent: the mask is filled
 * entirely in its constructor, while a converter runs when an image of a registered descriptor has
 * to become a plain bitmap.
 */
#include "OneBitDrawingImage.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "DGImage.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawingImage.h"
#include "ImageOp.h"
#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"

// Negative sizes are clamped to 0 for the base class, and the body then returns before touching
// any bits.
OneBitDrawingImage::OneBitDrawingImage(const DrawOneBitRLERunArray& layer)
    : MaskDGImage(std::max(layer.inq_width(), 0), std::max(layer.inq_height(), 0), false) {
    const int W = layer.inq_width(), H = layer.inq_height();
    if (!is_valid() || W <= 0 || H <= 0) return;
    unsigned char* bits = this->bits();
    for (int y = 0; y < H; ++y) {
        const DrawOneBitRLERunRow* row = layer.line_row(y);
        if (!row) continue;
        unsigned char* out = bits + static_cast<std::ptrdiff_t>(H - 1 - y) * row_bytes();
        // Spans include both ends and are clipped to the width. The leftmost pixel is the highest
        // bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
        for (const auto& [x0, x1] : row->line_spans())
            for (int x = std::max(x0, 0); x <= std::min(x1, W - 1); ++x)
                out[x >> 3] = static_cast<unsigned char>(out[x >> 3] | (0x80u >> (x & 7)));
    }
}

namespace {
using Desc = QORImageDescriptor;

// Draws an engine-drawable image into a new plain bitmap of its size.
class DrawnImageConverter : public ImageOpImp {
public:
    // Keeps the address, so the descriptor must outlive the converter.
    explicit DrawnImageConverter(const Desc& target) : target_(&target) {}
    // Returns a new bitmap that the caller owns, or null if the image is not drawable, is invalid
    // or the bitmap cannot be made.
    QORImage_VBC* apply_to_copy(const QORImage_VBC* image) override {
        auto* source = dynamic_cast<DGDrawable*>(const_cast<QORImage_VBC*>(image));
        if (!source || !image->is_valid() || !target_) return nullptr;
        auto* result = new (std::nothrow) QORBitmap(image->width(), image->height(), *target_);
        if (!result) return nullptr;
        // The view is a temporary wrapper through which the source draws into result's pixels; it
        // is freed on return while result lives on.
        std::unique_ptr<DGImage> view(result->is_valid() ? QORBitmapDGHelperFunctions::engine_image_of_bitmap(result)
                                                         : nullptr);
        if (!view) {
            delete result;
            return nullptr;
        }
        source->drawAt(0, 0, view->bitmap());
        return result;
    }
    ImageKeyList keys() const override { return {}; }

private:
    const Desc* target_;
};
}  // namespace

void register_drawing_image_converters() {
    static std::once_flag once;
    // Repeated or concurrent calls still add the two converters a single time.
    std::call_once(once, [] {
        const Desc plain(Desc::KIND_BITMAP, Desc::RGB, 8, true, true);
        add_converter(new ImageConverterKeyFor<DrawnImageConverter>(Desc(4, 0, 8, true, true), plain));
        add_converter(new ImageConverterKeyFor<DrawnImageConverter>(Desc(5, 2, 1, false, true), plain));
    });
}
