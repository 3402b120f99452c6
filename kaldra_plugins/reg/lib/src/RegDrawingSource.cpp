/*
 * Places a drawing's cached image on a canvas and turns the colour codes of its fill layers into
 * one-bit mattes. The factory computes three placed corners once; drawing and matte building both
 * use them, which keeps picture and matte aligned. Without an image, both do nothing.
 */
#include "RegDrawingSource.h"

#include <algorithm>
#include <cstring>

#include "CDataDrawing.h"
#include "CDataDrawingToImageConvertor.h"
#include "CNodeInkPaint.h"
#include "ColourCodes.h"
#include "DrawFillRLERunArray.h"
#include "Drawing.h"
#include "DrawingImage.h"
#include "LockedDrawing.h"
#include "MaskDGImage.h"
#include "Matrix.h"
#include "PixModList.h"
#include "PixmapDGImage.h"
#include "QORPixmap.h"

// A drawing that cannot be locked counts as usable. Otherwise a colour lookup and a cached image
// are needed, and an object that is a Drawing must also have its fill.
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
    // Only the address is kept, so the data must outlive this source.
    s->data_ = &data;
    s->horizontal_ = data.value(0);
    s->vertical_ = data.value(1);
    s->image_ = converter.cached_image(false, false);
    if (s->image_ == nullptr) return s;
    // The drawing image shows the drawing's bounds: place those.
    const IntRect& b = s->image_->bounds();
    const Matrix44 m = multiply(data.request_transform(), CNodeInkPaint::drawing_matrix(data.drawing()));
    // Three corners fix an affine placement, and the fourth follows from them. Their order is the
    // one both affine calls below expect.
    const Vector2 corners[3] = {{static_cast<double>(b.min_x()), static_cast<double>(b.min_y())},
                                {static_cast<double>(b.min_x()), static_cast<double>(b.max_y())},
                                {static_cast<double>(b.max_x()), static_cast<double>(b.max_y())}};
    for (int k = 0; k < 3; ++k) {
        const Vector2 p = project_point(m, corners[k]);
        // The origin is taken off before scaling: x 140 with origin 100 and scale 0.5 lands at 20.
        s->p_[k] = Vector2((p.x - origin.x) * scale, (p.y - origin.y) * scale);
    }
    // Empty bounds would collapse the placement, so the image is dropped and later calls return
    // early; the blur radii stay available.
    if (b.width() <= 0 || b.height() <= 0) s->image_ = nullptr;
    return s;
}

void RegDrawingSource::draw(int layer, QORPixmap& canvas) {
    if (image_ == nullptr || layer < 0 || layer >= image_->layer_count() || !image_->layer_built(layer)) return;
    // The layer choice is state of the image itself, so it has to be set again before each
    // composite.
    image_->enable_only(layer);
    PixmapDGImage dst(&canvas);
    image_->compositeAffine(p_[0].x, p_[0].y, p_[1].x, p_[1].y, p_[2].x, p_[2].y, dst.bitmap());
}

namespace {
bool selects(int code, RegLayerSource::MatteStyle style) {
    switch (style) {
        case RegLayerSource::kRegOver:
            return code == SysRegOver;
        case RegLayerSource::kRegUnder:
            return code == SysRegUnder;
        case RegLayerSource::kRegPaint:
            // Paint is whatever remains: a code that is neither unpainted, off, over nor under.
            return code != SysUnpainted && code != SysRegOff && code != SysRegOver && code != SysRegUnder;
    }
    return false;
}
}  // namespace

// Marks the matching runs as opaque pixels in drawing space, places them like the picture and
// reduces the result to bits. On false, out is untouched; this includes the case where no run
// matches.
bool RegDrawingSource::style_matte(int fill_layer, MatteStyle style, MaskDGImage& out) {
    if (image_ == nullptr || data_ == nullptr || fill_layer < 0) return false;
    LockedDrawingAs<Drawing> locked(data_->drawing());
    Drawing* d = locked.get();
    if (d == nullptr || fill_layer >= d->fill_layer_count() || !d->has_fill_layer(fill_layer)) return false;
    DrawFillRLERunArray* fill = d->fill_layer(fill_layer);
    if (fill == nullptr) return false;
    // The selection within the drawing's bounds, in the rows of the drawing
    // image's area (drawing rows count up from the bottom, memory rows down).
    const IntRect& b = image_->bounds();
    std::unique_ptr<QORPixmap> selection(regcanvas::make(b.width(), b.height()));
    if (selection == nullptr) return false;
    bool any = false;
    for (int r = 0; r < b.height(); ++r) {
        // With max_y 14, memory row 0 reads drawing row 13 and memory row 3 reads row 10. Bounds
        // may reach beyond the fill, so rows outside it are skipped.
        const int y = b.max_y() - 1 - r;
        if (y < 0 || y >= fill->inq_height()) continue;
        DrawFillRLERunRow* row = fill->fill_row(y);
        if (row == nullptr) continue;
        unsigned char* px = selection->row(r);
        int x = 0;
        for (const auto& [length, region] : row->to_pairs()) {
            // Clips the run to the bounds: with min_x 5, a run of 6 starting at 3 covers 5 to 8
            // and fills 4 pixels from the left edge.
            const int x0 = std::max(x, b.min_x()), x1 = std::min(x + static_cast<int>(length), b.max_x());
            // The position moves on before the skip test, because a run that is not selected still
            // takes up its width.
            x += length;
            if (x1 <= x0 || region == DrawFillRLERunRow::kNoRegion || !selects(fill->colour_of(region), style)) continue;
            std::memset(px + 4 * static_cast<size_t>(x0 - b.min_x()), 255, 4 * static_cast<size_t>(x1 - x0));
            any = true;
        }
    }
    if (!any) return false;
    std::unique_ptr<QORPixmap> placed(regcanvas::make(out.width(), out.height()));
    if (placed == nullptr) return false;
    PixmapDGImage src(selection.get());
    PixmapDGImage dst(placed.get());
    src.drawAffine(p_[0].x, p_[0].y, p_[1].x, p_[1].y, p_[2].x, p_[2].y, dst.bitmap());
    // Any coverage claims the pixel.
    MaskDGImage drawn(dst, false);
    // The single copy below is valid only when both masks share size and row stride.
    if (drawn.width() != out.width() || drawn.height() != out.height() || drawn.row_bytes() != out.row_bytes())
        return false;
    std::memcpy(out.bits(), drawn.bits(), static_cast<size_t>(out.row_bytes()) * static_cast<size_t>(out.height()));
    return true;
}

bool RegDrawingSource::has_modifier() const {
    return data_ != nullptr && data_->modifier() != nullptr && data_->modifier()->count() > 0;
}

// The modifier may answer null, the same canvas or a new pixmap. A new one is copied back only if
// its size matches, and is deleted either way, so the caller's canvas object stays the same.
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
