/*
 * Lets the engine draw a pixmap's pixels without copying them. The constructors run build, which
 * checks type and layout and passes the resulting engine image, or null, to adopt. Drawing calls
 * are forwarded to that image and answer 0 when there is none. The engine image uses the pixmap's
 * memory, so the pixmap has to outlive it, whoever owns it.
 */
#include "PixmapDGImage.h"

#include <new>

#include "QORBitmap.h"
#include "QORBitmapHelperFunctions.h"
#include "QORPixmap.h"

PixmapDGImage::PixmapDGImage(QORPixmap* pixmap) : PixmapDGImage(pixmap, false) {}

PixmapDGImage::PixmapDGImage(QORPixmap* pixmap, bool owns_pixmap) : pixmap_(pixmap), owns_pixmap_(owns_pixmap) {
    build();
}

PixmapDGImage::~PixmapDGImage() {
    // The engine image points into the pixmap's memory: drop it first.
    image_.reset();
    if (owns_pixmap_) delete pixmap_;
}

// A type without an engine counterpart maps to 0, the value build also uses when there is no
// engine image.
int PixmapDGImage::engine_type_for_pixmap_type(unsigned pixmap_type) {
    switch (pixmap_type) {
    case QORPixmap::RGBA8: return DG_RGBA8;
    case QORPixmap::RGB8: return DG_RGB8;
    case QORPixmap::GREY8: return DG_GREY8;
    case QORPixmap::GREY_ALPHA8: return DG_GREY_ALPHA8;
    case QORPixmap::RGBA16: return DG_RGBA16;
    case QORPixmap::RGB16: return DG_RGB16;
    case QORPixmap::GREY16: return DG_GREY16;
    case QORPixmap::GREY_ALPHA16: return DG_GREY_ALPHA16;
    case QORPixmap::ABGR8: return DG_ABGR8;
    case QORPixmap::ABGR16: return DG_ABGR16;
    default: return 0;
    }
}

void PixmapDGImage::build() {
    std::unique_ptr<DGImage> image;
    // The order matters: the pointer is tested first, and the pixmap is loaded before its data,
    // type and size are asked for.
    if (pixmap_ != nullptr && pixmap_->ensure_loaded() && pixmap_->data() != nullptr) {
        const int type = engine_type_for_pixmap_type(pixmap_->type());
        const DGTypeInfo* info = dg_type_info(type);
        // At 4 bytes per pixel a width of 100 is wrapped only when a row takes exactly 400 bytes.
        // The products below are formed in 64 bits so that large sizes cannot wrap round and pass
        // the test.
        const int w = pixmap_->width(), h = pixmap_->height();
        // The engine addresses rows width x bytes per pixel apart; a pixmap laid
        // out otherwise (or smaller than that) is not wrapped.
        if (info != nullptr && w >= 0 && h >= 0 &&
            uint64_t(pixmap_->bytes_per_row()) == uint64_t(w) * uint64_t(info->bytes_per_pixel) &&
            pixmap_->data_size() >= uint64_t(pixmap_->bytes_per_row()) * uint64_t(h)) {
            image.reset(new (std::nothrow) DGImage(type, pixmap_->data(), w, h));
            // An engine image that does not use the pixmap's own memory is dropped, because the
            // two would no longer show the same pixels.
            if (image && image->record().data != pixmap_->data()) image.reset();
        }
    }
    // The type has to be read before the move, which leaves image null.
    const int engine_type = image ? image->type() : 0;
    adopt(std::move(image));
    desc_ = QORBitmap::descriptor_for_type(QORBitmapDGHelperFunctions::bitmap_type_for_engine_type(engine_type));
    // descriptor_for_type answers with the bitmap kind, so the kind is set afterwards.
    desc_.set_kind(QORImageDescriptor::KIND_PIXMAP_ENGINE);
}

// Copies the pixmap as well, and the new object owns that copy. A null pixmap gives another
// wrapper without one.
QORObject* PixmapDGImage::copy() const {
    if (pixmap_ == nullptr) return new (std::nothrow) PixmapDGImage(nullptr, false);
    auto* pixmap = new (std::nothrow) QORPixmap(*pixmap_);
    if (pixmap == nullptr) return nullptr;
    // Pixels present in the original but absent in the copy mean that the copy failed; a pixmap
    // that had none to begin with is accepted.
    if (pixmap_->data() != nullptr && pixmap->data() == nullptr) {
        delete pixmap;
        return nullptr;
    }
    auto* image = new (std::nothrow) PixmapDGImage(pixmap, true);
    // The pixmap passes to the new object only if that object was made; otherwise it must be
    // deleted here.
    if (image == nullptr) delete pixmap;
    return image;
}

bool PixmapDGImage::owns_pixels() const {
    if (!image_) return false;
    // Owning the pixmap counts as owning the pixels, since the engine image merely points at them;
    // failing that, the record's own flag decides.
    return owns_pixmap_ || image_->record().owns_data != 0;
}

int PixmapDGImage::drawAt(int x, int y, DGBitmap& dst) { return image_ ? image_->drawAt(x, y, dst) : 0; }

int PixmapDGImage::drawIn(double x, double y, double w, double h, DGBitmap& dst) {
    return image_ ? image_->drawIn(x, y, w, h, dst) : 0;
}

int PixmapDGImage::drawAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst) {
    return image_ ? image_->drawAffine(x0, y0, x1, y1, x2, y2, dst) : 0;
}

int PixmapDGImage::drawTransformed(const Matrix33& m, DGBitmap& dst) {
    return image_ ? image_->drawTransformed(m, dst) : 0;
}

int PixmapDGImage::compositeAt(int x, int y, DGBitmap& dst, bool replace) {
    return image_ ? image_->compositeAt(x, y, dst, replace) : 0;
}

int PixmapDGImage::compositeIn(double x, double y, double w, double h, DGBitmap& dst, bool replace) {
    return image_ ? image_->compositeIn(x, y, w, h, dst, replace) : 0;
}

int PixmapDGImage::compositeAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst,
                                   bool replace) {
    return image_ ? image_->compositeAffine(x0, y0, x1, y1, x2, y2, dst, replace) : 0;
}

int PixmapDGImage::compositeTransformed(const Matrix33& m, DGBitmap& dst, bool replace) {
    return image_ ? image_->compositeTransformed(m, dst, replace) : 0;
}

// The answer 1 says only that there was an engine image to pass the rectangle to, not that the
// rectangle was usable.
int PixmapDGImage::set_source_rect(int x, int y, int w, int h) {
    if (!image_) return 0;
    image_->set_source_rect(x, y, w, h);
    return 1;
}

int PixmapDGImage::draw_transformed_4x4(const Matrix44& m, DGBitmap& dst) {
    return image_ ? image_->drawTransformed(m, dst) : 0;
}

int PixmapDGImage::matte_at(int x, int y, DGBitmap& dst, bool invert) {
    return image_ ? image_->matteAt(x, y, dst, invert) : 0;
}

// bitmap_ and the engine image's bitmap each take the flag, so that both carry the same setting.
void PixmapDGImage::set_flag(bool filtered) {
    if (!image_) return;
    bitmap_.set_filtered(filtered);
    image_->bitmap().set_filtered(filtered);
}
