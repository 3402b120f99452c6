// A painted drawing's size in pixels, its alignment and three values the scan
// left (carried unchanged): the ".inf" member of a drawing directory.
#pragma once
#include <memory>

#include "DirtyableOb.h"

class AlignInfo;
class BitmapAlignment;

class DrawingInfo : public DirtyableOb {
    QOR_DECLARE_CLASS(DrawingInfo)
public:
    // A copy of the alignment, or a default one; not dirty.
    DrawingInfo(const BitmapAlignment* alignment, int scan_byte_1, int scan_byte_2, int scan_code, int width,
                int height);
    explicit DrawingInfo(const AlignInfo& info);
    // The alignment as an object, then width, height, the two scan bytes and
    // the scan code. A missing alignment reads as the default one.
    explicit DrawingInfo(QORIStream& in);
    DrawingInfo(const DrawingInfo&) = delete;
    DrawingInfo& operator=(const DrawingInfo&) = delete;
    ~DrawingInfo() override;
    void storer(QOROStream& out) const override;

    const BitmapAlignment& alignment() const { return *alignment_; }
    // A copy (the default one for null); marks the info dirty.
    void set_alignment(const BitmapAlignment* alignment);
    // Marks the info dirty when either changes.
    void set_size(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    int scan_byte_1() const { return scan_byte_1_; }
    int scan_byte_2() const { return scan_byte_2_; }
    int scan_code() const { return scan_code_; }

private:
    std::unique_ptr<BitmapAlignment> alignment_;
    int width_ = 0;
    int height_ = 0;
    unsigned char scan_byte_1_ = 128;
    unsigned char scan_byte_2_ = 128;
    int scan_code_ = 4;
};
