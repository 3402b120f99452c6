// PixmapDGImage: a QORPixmap seen as an image (kind 6) whose pixels the pixel
// engine reads and writes in place, without a copy. Wrap the source and the
// destination pixmap of a drawing, then call the source's drawing operations
// with the destination's bitmap(). The wrapper must not outlive the pixmap's
// pixel memory. Pixmaps not loaded or of a type the engine has no pixel type
// for give an invalid wrapper: every call returns 0 and draws nothing.
#pragma once
#include "DGEngineImage.h"

class Matrix44;
class QORPixmap;

class PixmapDGImage : public DGEngineImage {
public:
    // Loads the pixmap's pixels when needed; the pixmap stays with its owner.
    explicit PixmapDGImage(QORPixmap* pixmap);
    ~PixmapDGImage() override;

    // The pixel type a pixmap type is wrapped as; 0 for types that are not wrapped.
    static int engine_type_for_pixmap_type(unsigned pixmap_type);

    // A wrapper that owns a copy of the pixmap (and so its pixels); null when the
    // copy fails.
    QORObject* copy() const override;
    // False for a wrapped pixmap (its owner keeps the pixels), true for a copy.
    bool owns_pixels() const override;

    int drawAt(int x, int y, DGBitmap& dst) override;
    int drawIn(double x, double y, double w, double h, DGBitmap& dst) override;
    int drawAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst) override;
    int drawTransformed(const Matrix33& m, DGBitmap& dst) override;
    int compositeAt(int x, int y, DGBitmap& dst, bool replace = false) override;
    int compositeIn(double x, double y, double w, double h, DGBitmap& dst, bool replace = false) override;
    int compositeAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst,
                        bool replace = false) override;
    int compositeTransformed(const Matrix33& m, DGBitmap& dst, bool replace = false) override;
    int set_source_rect(int x, int y, int w, int h) override;
    // Rows and columns 0, 1 and 3 of the matrix; depth is dropped.
    int draw_transformed_4x4(const Matrix44& m, DGBitmap& dst);
    int matte_at(int x, int y, DGBitmap& dst, bool invert = false);

    // Filtered (bilinear) sampling on or off, for drawings into this image and
    // out of it.
    void set_flag(bool filtered);

    QORPixmap* pixmap() const { return pixmap_; }

private:
    PixmapDGImage(QORPixmap* pixmap, bool owns_pixmap);
    void build();

    QORPixmap* pixmap_ = nullptr;
    bool owns_pixmap_ = false;
};
