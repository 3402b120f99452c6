// An image paired with its alignment, in the form painted drawings store it.
// Only the alignment is stored; reading also understands the older alignment
// records (AlignInfo) of earlier stream versions.
#pragma once
#include <cstdint>
#include <memory>

#include "AlignInfo.h"
#include "BitmapAlignment.h"
#include "QORObject.h"

class QORImage_VBC;

class AlignedImage : public QORObject {
    QOR_DECLARE_CLASS(AlignedImage)
public:
    // A default alignment and no image.
    AlignedImage();
    AlignedImage(QORImage_VBC* image, bool owns_image, const BitmapAlignment& alignment);
    AlignedImage(const AlignedImage&) = delete;
    AlignedImage& operator=(const AlignedImage&) = delete;
    // Version 120 and above: a BitmapAlignment; 82 to 119: an AlignInfo, kept,
    // and the alignment made from it; 81 and below: the leading fields of an
    // AlignInfo (the two levels only above 75), likewise. No image afterwards.
    explicit AlignedImage(QORIStream& in);
    ~AlignedImage() override;

    // The alignment by its storer alone; the image is not stored.
    void storer(QOROStream& out) const override;

    // Stores the image and whether it is owned, and clears from_stream. An owned
    // image it replaces is deleted.
    void set_image(QORImage_VBC* image, bool owns);

    QORImage_VBC* image() const { return image_; }
    bool owns_image() const { return owns_image_; }
    bool from_stream() const { return from_stream_; }
    const BitmapAlignment& alignment() const { return *alignment_; }
    BitmapAlignment& alignment() { return *alignment_; }
    // Null unless read from a stream older than version 120.
    const AlignInfo* old_alignment() const { return old_alignment_.get(); }
    int setting() const { return setting_; }
    unsigned char first_level() const { return first_level_; }
    unsigned char second_level() const { return second_level_; }

private:
    QORImage_VBC* image_ = nullptr;
    bool from_stream_ = false;
    bool owns_image_ = false;
    std::unique_ptr<BitmapAlignment> alignment_;
    std::unique_ptr<AlignInfo> old_alignment_;
    int32_t setting_ = 4;
    unsigned char first_level_ = 128;
    unsigned char second_level_ = 128;
};
