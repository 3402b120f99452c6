/*
 * Pairs an image with a bitmap alignment. Only the alignment goes to the stream, so an object read
 * back is flagged as coming from a stream until set_image is called. Storing dereferences
 * alignment_, so it must not be null.
 */
#include "AlignedImage.h"

#include <new>

#include "QORClass.h"
#include "QORImage_VBC.h"

QOR_DEFINE_CLASS(AlignedImage, "QORObject", 82)

AlignedImage::AlignedImage() : alignment_(std::make_unique<BitmapAlignment>()) {}

AlignedImage::AlignedImage(QORImage_VBC* image, bool owns_image, const BitmapAlignment& alignment)
    : image_(image), owns_image_(owns_image), alignment_(std::make_unique<BitmapAlignment>(alignment)) {}

AlignedImage::AlignedImage(QORIStream& in)
    : QORObject(in), from_stream_(true) {
    alignment_ = AlignInfo::read_versioned_alignment(in, old_alignment_);
    // Never without an alignment, even when memory ran out.
    if (!alignment_) alignment_ = std::make_unique<BitmapAlignment>();
}

AlignedImage::~AlignedImage() {
    if (owns_image_) delete image_;
}

void AlignedImage::storer(QOROStream& out) const {
    QORObject::storer(out);
    out.store(*alignment_);
}

void AlignedImage::set_image(QORImage_VBC* image, bool owns) {
    // Passing the image already held changes only the ownership flag; deleting it here would leave
    // image_ dangling.
    if (owns_image_ && image_ != image) delete image_;
    image_ = image;
    owns_image_ = owns;
    from_stream_ = false;
}
