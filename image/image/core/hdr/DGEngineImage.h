// The shape shared by the images that connect the image core to the pixel
// engine (pixmap-backed images and 1-bit masks): a DGImage over the pixels as
// the source of drawings, and a DGBitmap with the same record as the
// destination other images draw into. Such an image is valid exactly when its
// DGImage exists.
#pragma once
#include <memory>

#include "DGBitmap.h"
#include "DGDrawable.h"
#include "DGImage.h"
#include "QORImageDescriptor.h"
#include "QORImage_VBC.h"

class DGEngineImage : public QORImage_VBC, public DGDrawable {
public:
    DGEngineImage(const DGEngineImage&) = delete;
    DGEngineImage& operator=(const DGEngineImage&) = delete;
    ~DGEngineImage() override;

    const QORImageDescriptor& image_descriptor() const override { return desc_; }
    bool is_valid() const override { return image_ != nullptr; }
    int width() const override;
    int height() const override;

    // The destination side: draw other images into it. Its fill colour starts at 0
    // and its clip covers the whole image.
    DGBitmap& bitmap() { return bitmap_; }
    // The source side; null when the image is invalid.
    DGImage* engine_image() { return image_.get(); }

protected:
    DGEngineImage() = default;
    // Takes the engine image (null makes the image invalid) and copies its record
    // into the destination bitmap.
    void adopt(std::unique_ptr<DGImage> image);

    DGBitmap bitmap_;
    std::unique_ptr<DGImage> image_;
    QORImageDescriptor desc_;
};
