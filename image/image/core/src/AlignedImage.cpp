#include "AlignedImage.h"

#include <new>

#include "QORClass.h"
#include "QORImage_VBC.h"

QOR_DEFINE_CLASS(AlignedImage, "QORObject", 82)

namespace {
// Stream versions at which the stored alignment changed form.
constexpr int kBitmapAlignmentVersion = 120;
constexpr int kAlignInfoVersion = 82;
constexpr int kLevelsVersion = 76;
}  // namespace

AlignedImage::AlignedImage() : alignment_(std::make_unique<BitmapAlignment>()) {}

AlignedImage::AlignedImage(QORImage_VBC* image, bool owns_image, const BitmapAlignment& alignment)
    : image_(image), owns_image_(owns_image), alignment_(std::make_unique<BitmapAlignment>(alignment)) {}

AlignedImage::AlignedImage(QORIStream& in) : QORObject(in), from_stream_(true) {
    const int version = in.version();
    if (version >= kBitmapAlignmentVersion) {
        alignment_.reset(new (std::nothrow) BitmapAlignment(in));
    } else {
        if (version >= kAlignInfoVersion)
            old_alignment_.reset(new (std::nothrow) AlignInfo(in));
        else
            old_alignment_.reset(AlignInfo::read_leading_fields(in, version >= kLevelsVersion));
        if (old_alignment_) alignment_.reset(old_alignment_->to_alignment());
    }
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
    if (owns_image_ && image_ != image) delete image_;
    image_ = image;
    owns_image_ = owns;
    from_stream_ = false;
}
