/*
 * Keeps an engine image and a bitmap built over its record in step: adopt replaces both, and a
 * null image gives a default bitmap and size 0.
 */
#include "DGEngineImage.h"

DGEngineImage::~DGEngineImage() = default;

int DGEngineImage::width() const { return image_ ? image_->record().width : 0; }

int DGEngineImage::height() const { return image_ ? image_->record().height : 0; }

void DGEngineImage::adopt(std::unique_ptr<DGImage> image) {
    image_ = std::move(image);
    bitmap_ = image_ ? DGBitmap(image_->record()) : DGBitmap();
    bitmap_.set_fill_colour(0);
    bitmap_.reset_clip();
}
