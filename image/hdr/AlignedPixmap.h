// A pixmap together with its alignment, in the form drawings store it. Only
// the alignment is stored; reading also understands the older alignment
// records (AlignInfo) of earlier stream versions.
#pragma once
#include <cstdint>
#include <memory>

#include "AlignInfo.h"
#include "BitmapAlignment.h"
#include "QORObject.h"

class QORPixmap;

class AlignedPixmap : public QORObject {
    QOR_DECLARE_CLASS(AlignedPixmap)
public:
    // A default alignment and no pixmap.
    AlignedPixmap();
    AlignedPixmap(QORPixmap* pixmap, bool owns_pixmap, const BitmapAlignment& alignment);
    AlignedPixmap(const AlignedPixmap&) = delete;
    AlignedPixmap& operator=(const AlignedPixmap&) = delete;
    // Version 120 and above: a BitmapAlignment; 82 to 119: an AlignInfo, kept,
    // and the alignment made from it; 81 and below: the leading fields of an
    // AlignInfo (the two levels only above 75), likewise. No pixmap afterwards.
    explicit AlignedPixmap(QORIStream& in);
    ~AlignedPixmap() override;

    // The alignment's members alone; raises the stream's version to at least 122.
    void storer(QOROStream& out) const override;

    QORPixmap* pixmap() const { return pixmap_; }
    bool owns_pixmap() const { return owns_pixmap_; }
    const BitmapAlignment& alignment() const { return *alignment_; }
    BitmapAlignment& alignment() { return *alignment_; }
    // Null unless read from a stream older than version 120.
    const AlignInfo* old_alignment() const { return old_alignment_.get(); }
    int setting() const { return setting_; }
    unsigned char first_level() const { return first_level_; }
    unsigned char second_level() const { return second_level_; }

private:
    QORPixmap* pixmap_ = nullptr;
    bool owns_pixmap_ = false;
    std::unique_ptr<BitmapAlignment> alignment_;
    std::unique_ptr<AlignInfo> old_alignment_;
    int32_t setting_ = 4;
    unsigned char first_level_ = 128;
    unsigned char second_level_ = 128;
};
