// The converters between image kinds: each turns an image of one descriptor
// into a new bitmap (kind 0) of a target descriptor, found by the pair
// (source, target) through find_converter. They are created for one
// conversion, aimed at the registry's copy of the target, and deleted after it.
//
// QORBitmapDGConverterImp   8-bit RGB, RGBA and grey bitmaps, through the pixel engine
// RunLengthConverterImp     run-length grey images to grey, RGB and RGBA bitmaps
// BitmapDepthConverterImp   RGB bitmaps of other depths or with alpha added, in place
// DiskImageConverterImp     disk images read whole into bitmaps
// PixmapImageConverterImp   pixmap-backed engine images drawn into bitmaps
#pragma once
#include "ImageOp.h"
#include "QORImageDescriptor.h"

class QORImageConverterImp : public ImageOpImp {
public:
    // Aimed at target, which must outlive the converter (the registry's copy);
    // with null it only lists its keys.
    explicit QORImageConverterImp(const QORImageDescriptor* target) : target_(target) {}
    const QORImageDescriptor* target() const { return target_; }

protected:
    const QORImageDescriptor* target_;
};

class QORBitmapDGConverterImp : public QORImageConverterImp {
public:
    explicit QORBitmapDGConverterImp(const QORImageDescriptor& target) : QORImageConverterImp(&target) {}
    QORBitmapDGConverterImp() : QORImageConverterImp(nullptr) {}
    QORImage_VBC* apply_to_copy(const QORImage_VBC* image) override;
    ImageKeyList keys() const override;
};

class RunLengthConverterImp : public QORImageConverterImp {
public:
    explicit RunLengthConverterImp(const QORImageDescriptor& target) : QORImageConverterImp(&target) {}
    RunLengthConverterImp() : QORImageConverterImp(nullptr) {}
    // Rows the image does not have stay as the new bitmap was made (cleared).
    QORImage_VBC* apply_to_copy(const QORImage_VBC* image) override;
    ImageKeyList keys() const override;
};

class BitmapDepthConverterImp : public QORImageConverterImp {
public:
    explicit BitmapDepthConverterImp(const QORImageDescriptor& target) : QORImageConverterImp(&target) {}
    BitmapDepthConverterImp() : QORImageConverterImp(nullptr) {}
    // Consumes the bitmap: its memory moves to a pixmap, is converted there and
    // moves on to the new bitmap. A bitmap over borrowed memory is copied first.
    QORImage_VBC* apply(QORImage_VBC* image) override;
    ImageKeyList keys() const override;
};

class DiskImageConverterImp : public QORImageConverterImp {
public:
    explicit DiskImageConverterImp(const QORImageDescriptor& target) : QORImageConverterImp(&target) {}
    DiskImageConverterImp() : QORImageConverterImp(nullptr) {}
    // The file read with one read call; bytes the file does not have stay 0.
    QORImage_VBC* apply_to_copy(const QORImage_VBC* image) override;
    ImageKeyList keys() const override;
};

class PixmapImageConverterImp : public QORImageConverterImp {
public:
    explicit PixmapImageConverterImp(const QORImageDescriptor& target) : QORImageConverterImp(&target) {}
    PixmapImageConverterImp() : QORImageConverterImp(nullptr) {}
    QORImage_VBC* apply_to_copy(const QORImage_VBC* image) override;
    // The 56 pairs between different formats, then the 8 pairs to the bitmap of
    // the image's own format (so that operations with only a bitmap
    // implementation reach pixmap-backed images of every format).
    ImageKeyList keys() const override;
};
