#include "RegDrawingSource.h"

#include <cstring>

#include "CDataDrawing.h"
#include "CDataDrawingToImageConvertor.h"
#include "CNodeInkPaint.h"
#include "Drawing.h"
#include "DrawingImage.h"
#include "LockedDrawing.h"
#include "Matrix.h"
#include "PixModList.h"
#include "PixmapDGImage.h"
#include "QORPixmap.h"

bool RegDrawingSource::usable(CDataDrawingToImageConvertor& converter, const CDataDrawing& data) {
    LockedDrawing locked(data.drawing());
    if (locked.get() == nullptr) return true;
    if (converter.lookup_in_use() == nullptr) return false;
    if (converter.cached_image(false, false) == nullptr) return false;
    auto* d = dynamic_cast<Drawing*>(locked.get());
    return d == nullptr || d->inq_fill_exists();
}

std::unique_ptr<RegDrawingSource> RegDrawingSource::make(CDataDrawingToImageConvertor& converter,
                                                         const CDataDrawing& data, const Vector2& origin,
                                                         double scale, bool) {
    std::unique_ptr<RegDrawingSource> s(new RegDrawingSource());
    s->data_ = &data;
    s->horizontal_ = data.value(0);
    s->vertical_ = data.value(1);
    s->image_ = converter.cached_image(false, false);
    if (s->image_ == nullptr) return s;
    // The drawing image shows the drawing's bounds: place those.
    const IntRect& b = s->image_->bounds();
    const Matrix44 m = multiply(data.request_transform(), CNodeInkPaint::drawing_matrix(data.drawing()));
    const Vector2 corners[3] = {{static_cast<double>(b.min_x()), static_cast<double>(b.min_y())},
                                {static_cast<double>(b.min_x()), static_cast<double>(b.max_y())},
                                {static_cast<double>(b.max_x()), static_cast<double>(b.max_y())}};
    for (int k = 0; k < 3; ++k) {
        const Vector2 p = project_point(m, corners[k]);
        s->p_[k] = Vector2((p.x - origin.x) * scale, (p.y - origin.y) * scale);
    }
    if (b.width() <= 0 || b.height() <= 0) s->image_ = nullptr;
    return s;
}

void RegDrawingSource::draw(int layer, QORPixmap& canvas) {
    if (image_ == nullptr || layer < 0 || layer >= image_->layer_count() || !image_->layer_built(layer)) return;
    image_->enable_only(layer);
    PixmapDGImage dst(&canvas);
    image_->compositeAffine(p_[0].x, p_[0].y, p_[1].x, p_[1].y, p_[2].x, p_[2].y, dst.bitmap());
}

bool RegDrawingSource::style_matte(int, MatteStyle, MaskDGImage&) { return false; }

bool RegDrawingSource::has_modifier() const {
    return data_ != nullptr && data_->modifier() != nullptr && data_->modifier()->count() > 0;
}

void RegDrawingSource::apply_modifier(QORPixmap& canvas) {
    if (!has_modifier()) return;
    QORPixmap* changed = data_->modifier()->modify(&canvas);
    if (changed == nullptr || changed == &canvas) return;
    if (changed->width() == canvas.width() && changed->height() == canvas.height() &&
        changed->data_size() == canvas.data_size()) {
        std::memcpy(canvas.data(), changed->data(), canvas.data_size());
    }
    delete changed;
}
