// The abstract image of the image core: every raster the named image operations
// work on (bitmaps, run-length, tiled, pixmap-backed and disk images) derives
// from it. It says what the image is (its descriptor), whether its pixels are
// usable and owned, and its size; how pixels are kept is the subclass's own.
#pragma once
#include "QORObject.h"

class QORImageDescriptor;

class QORImage_VBC : public QORObject {
    QOR_DECLARE_CLASS(QORImage_VBC)
public:
    QORImage_VBC() = default;
    QORImage_VBC(const QORImage_VBC&) = default;
    QORImage_VBC& operator=(const QORImage_VBC&) = default;
    ~QORImage_VBC() override;
    // Read constructor of subclasses: the root's part (empty).
    explicit QORImage_VBC(QORIStream& in) : QORObject(in) {}

    void storer(QOROStream& out) const override;

    // Owned by the image; a caller that keeps it takes a copy. (Not named
    // descriptor: that is the class descriptor every registered class has.)
    virtual const QORImageDescriptor& image_descriptor() const = 0;
    virtual bool is_valid() const { return true; }
    // An operation may take the image over and change it in place only when true.
    virtual bool owns_pixels() const { return true; }
    virtual int width() const = 0;
    virtual int height() const = 0;

    // The copy as an image (null when copying failed).
    QORImage_VBC* copy_image() const;
};
