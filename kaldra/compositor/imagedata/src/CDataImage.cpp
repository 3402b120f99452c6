#include "CDataImage.h"

#include <cmath>
#include <cstring>
#include <new>

#include "CNodeOp.h"
#include "DGDrawable.h"
#include "IntBuffer.h"
#include "PixOpImageOps.h"
#include "PixOpMix.h"
#include "PixmapDGImage.h"
#include "PixmapMipmap.h"
#include "ProgressMonitor.h"
#include "QORColour.h"
#include "QORPixmap.h"
#include "Settings.h"

namespace {

CData* new_image_data() { return new (std::nothrow) CDataImage; }

// Transparent black: every sample 0 in every RGBA layout.
void clear_pixels(QORPixmap* p) {
    if (p != nullptr && p->data() != nullptr) std::memset(p->data(), 0, p->data_size());
}

// Round half up of a non-negative length, saturated to int.
int whole_pixels(double length) {
    const double v = std::trunc(length + 0.5);
    if (!(v < 1e9)) return 1000000000;
    return v > 0 ? static_cast<int>(v) : 0;
}

int region_width(const BoundIntRect& r) { return r.rect().max_x() - r.rect().min_x(); }
int region_height(const BoundIntRect& r) { return r.rect().max_y() - r.rect().min_y(); }

// Composites the source through its bottom-left, top-left and top-right corners.
void composite_affine(DGDrawable& source, const Vector2 corners[4], DGBitmap& destination) {
    source.compositeAffine(corners[3].x, corners[3].y, corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                           destination);
}

}  // namespace

CDataTypeInfo* CDataImage::info() {
    static CDataTypeInfo* const record =
        new CDataTypeInfo("CDataImage", "BG/OL", kDataImage, &new_image_data, true, true);
    return record;
}

CDataImage::~CDataImage() { delete image_; }

QORPixmap* CDataImage::new_region_pixmap() const {
    const int w = region_width(region_), h = region_height(region_);
    if (region_.is_empty() || w <= 0 || h <= 0) return nullptr;
    auto* p = new (std::nothrow) QORPixmap(w, h, sixteen_bit_ ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    if (p == nullptr) return nullptr;
    if (p->data() == nullptr) {
        delete p;
        return nullptr;
    }
    clear_pixels(p);
    return p;
}

void CDataImage::generate_merged(OpInput& input, ProgressMonitor* progress) {
    if (region_.is_empty()) return;
    IntBuffer* order = input_order(input);
    if (order == nullptr) return;
    generate_merged_in_order(input, progress, *order);
    delete order;
}

void CDataImage::generate_merged_in_order(OpInput& input, ProgressMonitor* progress, const IntBuffer& order) {
    if (image_ != nullptr) {
        in_place_ = true;
        return;
    }
    if (region_.is_empty()) return;
    // A source drawn straight into a pixmap downstream leaves nothing to stack.
    for (int i = 0; i < input.count(); ++i) {
        auto* d = dynamic_cast<CDataImage*>(input.connection_data(i));
        if (d != nullptr && d->in_place_) {
            in_place_ = true;
            return;
        }
    }
    for (unsigned j = 0; j < order.length; ++j) {
        if (progress != nullptr && progress->poll(0)) break;
        if (CData* d = input.connection_data(order.at(static_cast<int>(j)))) merge_result_from(*d, progress);
    }
}

void CDataImage::merge_result_from(CData& source, ProgressMonitor*) {
    auto* d = dynamic_cast<CDataImage*>(&source);
    if (d == nullptr) return;
    QORPixmap* p = d->take_image();
    if (d->in_place_) {
        if (image_ == nullptr) in_place_ = true;
        delete p;
        return;
    }
    if (p == nullptr) return;
    if (!d->region_.is_empty() && !region_.is_empty()) {
        const IntVector2 offset(d->region_.rect().min_x() - region_.rect().min_x(),
                                region_.rect().max_y() - d->region_.rect().max_y());
        if (image_ != nullptr) {
            PixOpImageOps::composite(image_, p, offset);
        } else if (d->region_ == region_) {
            image_ = p;  // adopted as it is: no copy
            return;
        } else if ((image_ = new_region_pixmap()) != nullptr) {
            PixOpImageOps::paste(image_, p, offset);
        }
    }
    delete p;
}

void CDataImage::pass_result_to(CData& other, ProgressMonitor*) {
    auto* o = dynamic_cast<CDataImage*>(&other);
    if (o == nullptr) return;
    if (!in_place_ || image_ != nullptr) {
        o->set_image(take_image());
    } else {
        o->update_in_place_mark();
    }
}

void CDataImage::release_result() {
    if (in_place_) return;
    delete image_;
    image_ = nullptr;
}

void CDataImage::clear() {
    reset_request();
    in_place_ = false;
    delete image_;
    image_ = nullptr;
}

QORPixmap* CDataImage::take_image() {
    QORPixmap* p = image_;
    if (p == nullptr) return nullptr;
    image_ = nullptr;
    p->set_origin(Vector2(0, 0));
    return p;
}

void CDataImage::set_image(QORPixmap* pixmap) {
    in_place_ = false;
    if (image_ != pixmap) delete image_;
    image_ = pixmap;
}

QORPixmap* CDataImage::target_for_region(uint32_t pixmap_type) {
    const int w = region_width(region_), h = region_height(region_);
    if (image_ == nullptr) {
        if (region_.is_empty() || w <= 0 || h <= 0) return nullptr;
        auto* p = new (std::nothrow) QORPixmap(w, h, pixmap_type);
        if (p == nullptr || p->data() == nullptr) {
            delete p;
            return nullptr;
        }
        clear_pixels(p);
        image_ = p;
    }
    image_->set_origin(Vector2(-region_.rect().min_x(), -region_.rect().min_y()));
    return image_;
}

QORPixmap* CDataImage::fill_region(const QORColour& colour, uint32_t pixmap_type) {
    delete image_;
    image_ = nullptr;
    const int w = region_width(region_), h = region_height(region_);
    if (region_.is_empty() || w <= 0 || h <= 0) return nullptr;
    auto* p = new (std::nothrow) QORPixmap(w, h, pixmap_type);
    if (p == nullptr || p->data() == nullptr) {
        delete p;
        return nullptr;
    }
    p->set_colour(colour);
    p->set_origin(Vector2(-region_.rect().min_x(), -region_.rect().min_y()));
    image_ = p;
    return p;
}

void CDataImage::render_mipmap(PixmapMipmap& mipmap, const Vector2 corners[4], QORPixmap* target) {
    if (target == nullptr || mipmap.level_count() <= 0) return;
    const int v = whole_pixels((corners[1] - corners[0]).length());
    const int w = whole_pixels((corners[2] - corners[1]).length());
    const int level = mipmap.level_for_size(v, w);
    bool blend = no_smooth_ == 0 && no_blend_ == 0 && level > 0 &&
                 defaults_bool("UseTrilinearInterpolation", true);
    const int v2 = v > 500000000 ? v : 2 * v, w2 = w > 500000000 ? w : 2 * w;
    if (blend && mipmap.level_for_size(v2, w2) == level) blend = false;
    const int w0 = mipmap.width(), h0 = mipmap.height();
    double r;
    if (w0 > 0 && h0 > 0 && v / w0 < w / h0) {
        r = static_cast<double>(w) / mipmap.level_height(level);
    } else {
        r = static_cast<double>(v) / mipmap.level_width(level);
    }
    const double a = r - 1.0;
    if (!(a > 0)) blend = false;
    QORPixmap* drawn;
    if (blend && a >= 1.0) {
        blend = false;
        drawn = mipmap.pixmap_for_size(v2, w2);
    } else {
        drawn = mipmap.pixmap_for_size(v, w);
    }
    if (drawn == nullptr) return;
    if (!blend) {
        PixmapDGImage destination(target);
        destination.set_flag(no_smooth_ == 0);
        PixmapDGImage source(drawn);
        composite_affine(source, corners, destination.bitmap());
    } else {
        QORPixmap* finer = mipmap.pixmap_for_size(v2, w2);
        if (finer == nullptr) return;
        // Both levels drawn alone, mixed, then laid over the target.
        QORPixmap fine_drawing(target->width(), target->height(), target->samples_per_pixel(),
                               target->bits_per_sample(), nullptr, false);
        QORPixmap coarse_drawing(target->width(), target->height(), target->samples_per_pixel(),
                                 target->bits_per_sample(), nullptr, false);
        if (fine_drawing.data() == nullptr || coarse_drawing.data() == nullptr) return;
        clear_pixels(&fine_drawing);
        clear_pixels(&coarse_drawing);
        {
            PixmapDGImage s(&fine_drawing);
            s.set_flag(true);
            PixmapDGImage src(finer);
            composite_affine(src, corners, s.bitmap());
            PixmapDGImage r2(&coarse_drawing);
            r2.set_flag(true);
            PixmapDGImage src2(drawn);
            composite_affine(src2, corners, r2.bitmap());
        }
        PixOpMix mix(a, &fine_drawing);
        mix.apply_in_place(&coarse_drawing);
        PixmapDGImage mixed(&coarse_drawing);
        PixmapDGImage destination(target);
        mixed.compositeIn(0, 0, target->width(), target->height(), destination.bitmap());
    }
    update_in_place_mark();
}

void CDataImage::render_mipmap_into_new(PixmapMipmap& mipmap, const Vector2 corners[4]) {
    release_result();
    in_place_ = false;
    if (region_.is_empty() || region_width(region_) == 0 || region_height(region_) == 0) return;
    const Vector2 base(region_.rect().min_x(), region_.rect().min_y());
    const Vector2 local[4] = {corners[0] - base, corners[1] - base, corners[2] - base, corners[3] - base};
    delete image_;
    image_ = new_region_pixmap();
    if (image_ == nullptr) return;
    render_mipmap(mipmap, local, image_);
}

void CDataImage::draw_image_affine(DGDrawable& source, const Vector2 corners[4], QORPixmap* target) {
    if (target == nullptr) return;
    PixmapDGImage destination(target);
    destination.set_flag(no_smooth_ == 0);
    composite_affine(source, corners, destination.bitmap());
    update_in_place_mark();
}

void CDataImage::composite_image(QORPixmap* source, QORPixmap* target) {
    if (source == nullptr || target == nullptr) return;
    PixmapDGImage s(source);
    PixmapDGImage destination(target);
    destination.set_flag(no_smooth_ == 0);
    s.compositeAt(0, 0, destination.bitmap());
    update_in_place_mark();
}
