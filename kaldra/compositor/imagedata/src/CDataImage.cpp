/*
 * Holds the pixmap that answers an image request and moves it through the graph: sources draw into
 * a target the size of the region, merges stack the results of several connections, and passing a
 * result on hands over ownership without copying. The pixmap belongs to this data until take_image
 * gives it away. The in-place mark without a pixmap says that the pixels already went into another
 * data's pixmap; merging and passing carry it on, so that they are not stacked again. The region
 * must be set before a target is made, since size, origin and offsets come from it.
 */
#include "CDataImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "CNodeOp.h"
#include "DGBitmap.h"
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

// Returns null when memory runs out instead of throwing.
CData* new_image_data() { return new (std::nothrow) CDataImage; }

// Transparent black: every sample 0 in every RGBA layout.
void clear_pixels(QORPixmap* p) {
    if (p != nullptr && p->data() != nullptr) std::memset(p->data(), 0, p->data_size());
}

// Round half up of a non-negative length, saturated to int.
int whole_pixels(double length) {
    const double v = std::trunc(length + 0.5);
    // Written as a negated test so that NaN also takes the saturated value; converting either to
    // int would be undefined. Ordinary lengths such as 2.5 give 3 and 2.4 gives 2.
    if (!(v < 1e9)) return 1000000000;
    return v > 0 ? static_cast<int>(v) : 0;
}

// A pixel bound within 0..size.
int clamp_to(double v, int size) {
    // NaN fails the comparison as well and becomes 0.
    if (!(v > 0)) return 0;
    return v < size ? static_cast<int>(v) : size;
}

int region_width(const BoundIntRect& r) { return r.rect().max_x() - r.rect().min_x(); }
int region_height(const BoundIntRect& r) { return r.rect().max_y() - r.rect().min_y(); }

bool at(const Vector2& p, double x, double y) { return p.x == x && p.y == y; }

// copy_placed writes whole rows through raw pointers, so the row stride must cover width times
// samples times bytes. The product is formed in 64 bits to keep it from overflowing.
bool holds_width(const QORPixmap& p) {
    return p.data() != nullptr &&
           uint64_t(p.bytes_per_row()) >= uint64_t(p.width()) * p.samples_per_pixel() * (p.bits_per_sample() / 8);
}

// Where the corners (target pixels, y up: top-left, top-right, bottom-right,
// bottom-left) put the source unscaled and upright at whole pixels, the source
// copied there and every other target pixel cleared; false (target untouched)
// for any other placement or a different pixel type.
bool copy_placed(QORPixmap& source, const Vector2 corners[4], QORPixmap& target) {
    const double left = corners[3].x, bottom = corners[3].y;
    const double w = source.width(), h = source.height();
    // The corners are compared exactly, so the slightest scale, turn or fraction leaves the work
    // to the ordinary drawing. NaN fails the floor tests, and the bound of 1e9 keeps the
    // conversions to integers below in range.
    if (source.type() != target.type() || source.samples_per_pixel() != 4 ||
        (source.bits_per_sample() != 8 && source.bits_per_sample() != 16) || !holds_width(source) ||
        !holds_width(target) || left != std::floor(left) || bottom != std::floor(bottom) ||
        std::fabs(left) > 1e9 || std::fabs(bottom) > 1e9 || !at(corners[0], left, bottom + h) ||
        !at(corners[1], left + w, bottom + h) || !at(corners[2], left + w, bottom))
        return false;
    const int64_t th = target.height(), tw = target.width();
    // Target rows run down: the source's top row lands on this one.
    const int64_t top = th - (int64_t(bottom) + source.height()), x = int64_t(left);
    // Clips the source to the target. With a target 10 high and a source 4 high at bottom 8, top
    // is -2, so r0 is 0 and r1 is 2: target rows 0 and 1 take source rows 2 and 3. Using r0 as the
    // lower limit of r1 makes a source wholly outside an empty range, never a negative one.
    const int64_t r0 = std::clamp<int64_t>(top, 0, th), r1 = std::clamp<int64_t>(top + source.height(), r0, th);
    const int64_t c0 = std::clamp<int64_t>(x, 0, tw), c1 = std::clamp<int64_t>(x + source.width(), c0, tw);
    const size_t pixel = size_t(target.samples_per_pixel()) * size_t(target.bits_per_sample() / 8);
    const size_t row_bytes = size_t(tw) * pixel;
    for (int64_t r = 0; r < th; ++r) {
        unsigned char* row = target.row(int(r));
        if (r < r0 || r >= r1 || c1 == c0) {
            std::memset(row, 0, row_bytes);
            continue;
        }
        // Cleared left part, copied middle and cleared right part together cover the row exactly
        // once. The source column starts at c0 - x, which is 3 when the image begins 3 pixels left
        // of the target.
        std::memset(row, 0, size_t(c0) * pixel);
        std::memcpy(row + size_t(c0) * pixel, source.row(int(r - top)) + size_t(c0 - x) * pixel,
                    size_t(c1 - c0) * pixel);
        std::memset(row + size_t(c1) * pixel, 0, size_t(tw - c1) * pixel);
    }
    return true;
}

// Composites the source through its bottom-left, top-left and top-right corners.
void composite_affine(DGDrawable& source, const Vector2 corners[4], DGBitmap& destination) {
    // Three corners settle an affine placement, so corners[2] is not read; a quad that is no
    // parallelogram is drawn as the one these three give.
    source.compositeAffine(corners[3].x, corners[3].y, corners[0].x, corners[0].y, corners[1].x, corners[1].y,
                           destination);
}

}  // namespace

CDataTypeInfo* CDataImage::info() {
    // The static pointer is set on the first call, and the record is never deleted, so it stays
    // valid while other static objects are destroyed.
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
    // The object can exist without its samples. It is turned into null here because the callers
    // test for nothing else.
    if (p->data() == nullptr) {
        delete p;
        return nullptr;
    }
    clear_pixels(p);
    return p;
}

void CDataImage::generate_merged(OpInput& input, ProgressMonitor* progress) {
    if (region_.is_empty()) return;
    // The order buffer is owned here, hence the delete after use; null means that there is nothing
    // to stack.
    IntBuffer* order = input_order(input);
    if (order == nullptr) return;
    generate_merged_in_order(input, progress, *order);
    delete order;
}

void CDataImage::generate_merged_in_order(OpInput& input, ProgressMonitor* progress, const IntBuffer& order) {
    // A pixmap already held at this point was drawn into directly by the sources, so stacking
    // their results would apply them twice.
    if (image_ != nullptr) {
        in_place_ = true;
        return;
    }
    if (region_.is_empty()) return;
    // A source drawn straight into a pixmap downstream leaves nothing to stack.
    for (int i = 0; i < input.count(); ++i) {
        auto* d = dynamic_cast<CDataImage*>(input.connection_data(i));
        // One such source is enough to stop the merge, and the mark is passed on for the data
        // further downstream.
        if (d != nullptr && d->in_place_) {
            in_place_ = true;
            return;
        }
    }
    for (unsigned j = 0; j < order.length; ++j) {
        // A non-zero poll ends the stacking early and keeps the layers merged so far.
        if (progress != nullptr && progress->poll(0)) break;
        if (CData* d = input.connection_data(order.at(static_cast<int>(j)))) merge_result_from(*d, progress);
    }
}

void CDataImage::merge_result_from(CData& source, ProgressMonitor*) {
    auto* d = dynamic_cast<CDataImage*>(&source);
    if (d == nullptr) return;
    // The pixmap is owned here from now on, so each way out below either deletes it or keeps it as
    // image_.
    QORPixmap* p = d->take_image();
    // The source's pixels are already in a pixmap downstream. Only the mark is taken over, and
    // only if no image is held here.
    if (d->in_place_) {
        if (image_ == nullptr) in_place_ = true;
        delete p;
        return;
    }
    if (p == nullptr) return;
    if (!d->region_.is_empty() && !region_.is_empty()) {
        // Pixmap rows run down while the region's y runs up, so the vertical offset is measured
        // between the tops. For a region of 0..10 both ways and a source covering x 2..6 and y
        // 1..4, the offset is (2, 6).
        const IntVector2 offset(d->region_.rect().min_x() - region_.rect().min_x(),
                                region_.rect().max_y() - d->region_.rect().max_y());
        if (image_ != nullptr) {
            PixOpImageOps::composite(image_, p, offset);
        } else if (d->region_ == region_) {
            image_ = p;  // adopted as it is: no copy
            // A first layer with a different region cannot be adopted, so it is pasted into a
            // transparent pixmap of this region. If that cannot be made, the layer is dropped.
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
    // Only a result drawn elsewhere has no pixmap to give, and then just the mark is passed.
    // Otherwise set_image takes over whatever is here, and a null pointer empties the other data.
    if (!in_place_ || image_ != nullptr) {
        o->set_image(take_image());
    } else {
        o->update_in_place_mark();
    }
}

void CDataImage::release_result() {
    // The mark survives too; clear, set_image and render_mipmap_into_new are what reset it.
    if (in_place_) return;
    delete image_;
    image_ = nullptr;
}

// Unlike release_result, this deletes the pixmap even when it was drawn in place. The widened and
// drawn regions go as well, so that the next request is not clipped to old columns.
void CDataImage::clear() {
    reset_request();
    in_place_ = false;
    composites_over_target_ = false;
    widened_region_ = BoundIntRect();
    drawn_region_ = BoundIntRect();
    delete image_;
    image_ = nullptr;
}

QORPixmap* CDataImage::take_image() {
    QORPixmap* p = image_;
    if (p == nullptr) return nullptr;
    image_ = nullptr;
    // The origin was shifted by the region when the target was made, and that shift means nothing
    // to the new owner.
    p->set_origin(Vector2(0, 0));
    return p;
}

void CDataImage::set_image(QORPixmap* pixmap) {
    in_place_ = false;
    if (image_ != pixmap) delete image_;
    image_ = pixmap;
}

void CDataImage::widen_region_to_rows(const BoundIntRect& rows) {
    // The old region has to be saved before it is overwritten. The copy in widened_region_ lets
    // clip_to_drawn_columns notice that the region was set anew and the widening no longer
    // applies.
    drawn_region_ = region_;
    widened_region_ = rows;
    region_ = rows;
}

void CDataImage::clip_to_drawn_columns(DGBitmap& destination, const QORPixmap* target) const {
    // Clips only this data's own pixmap, and only while the widened region is still in force;
    // another data's pixmap has different columns.
    if (target == nullptr || target != image_ || region_.is_empty() || drawn_region_.is_empty() ||
        region_ != widened_region_)
        return;
    // With a drawn region of columns 20..30 widened to 0..100, the clip starts at 20 and is 10
    // wide. It spans the full height, since only columns are limited.
    const int x = drawn_region_.rect().min_x() - region_.rect().min_x();
    destination.set_clip(x, 0, drawn_region_.rect().max_x() - drawn_region_.rect().min_x(), target->height());
}

QORPixmap* CDataImage::target_for_region(uint32_t pixmap_type, bool clear) {
    const int w = region_width(region_), h = region_height(region_);
    // A pixmap already held is reused as it is; the type and the clear flag count only when a new
    // one is made.
    if (image_ == nullptr) {
        if (region_.is_empty() || w <= 0 || h <= 0) return nullptr;
        auto* p = new (std::nothrow) QORPixmap(w, h, pixmap_type);
        if (p == nullptr || p->data() == nullptr) {
            delete p;
            return nullptr;
        }
        if (clear) clear_pixels(p);
        image_ = p;
    }
    // Set on every call, because a reused pixmap may still carry the origin of an earlier region.
    // A region starting at (20, 5) gives the origin (-20, -5).
    image_->set_origin(Vector2(-region_.rect().min_x(), -region_.rect().min_y()));
    return image_;
}

QORPixmap* CDataImage::fill_region(const QORColour& colour, uint32_t pixmap_type) {
    // The previous image goes first, so an empty region or a failed allocation leaves none.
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

void CDataImage::render_mipmap(PixmapMipmap& mipmap, const Vector2 corners[4], QORPixmap* target,
                               bool target_unset) {
    if (target == nullptr) return;
    if (mipmap.level_count() <= 0) {
        if (target_unset) clear_pixels(target);
        return;
    }
    // v is the drawn width along the top edge and w the drawn height along the right edge. As
    // lengths of edges they stay right for a turned image.
    const int v = whole_pixels((corners[1] - corners[0]).length());
    const int w = whole_pixels((corners[2] - corners[1]).length());
    const int level = mipmap.level_for_size(v, w);
    // Blending needs a finer neighbour, which level 0 does not have, and both quality switches at
    // 0.
    bool blend = no_smooth_ == 0 && no_blend_ == 0 && level > 0 &&
                 defaults_bool("UseTrilinearInterpolation", true);
    // Twice the size asks for the next finer level. Above 500000000 the size is left as it is,
    // because doubling could overflow an int.
    const int v2 = v > 500000000 ? v : 2 * v, w2 = w > 500000000 ? w : 2 * w;
    // The doubled size may still pick the same level, and then there is nothing to mix.
    if (blend && mipmap.level_for_size(v2, w2) == level) blend = false;
    const int w0 = mipmap.width(), h0 = mipmap.height();
    double r;
    if (w0 > 0 && h0 > 0 && v / w0 < w / h0) {
        r = static_cast<double>(w) / mipmap.level_height(level);
    } else {
        r = static_cast<double>(v) / mipmap.level_width(level);
    }
    // The share by which the level is enlarged: a level 50 wide drawn 60 wide gives r = 1.2 and a
    // = 0.2. This is the amount passed to PixOpMix with the finer drawing.
    const double a = r - 1.0;
    // A level drawn at its own size or smaller needs no finer one. The negated test also turns
    // blending off for NaN.
    if (!(a > 0)) blend = false;
    QORPixmap* drawn;
    // At twice the level's size or more the finer level is used alone.
    if (blend && a >= 1.0) {
        blend = false;
        drawn = mipmap.pixmap_for_size(v2, w2);
    } else {
        drawn = mipmap.pixmap_for_size(v, w);
    }
    if (drawn == nullptr) {
        // The caller left the pixels unset, so they must be cleared even when there is nothing to
        // draw.
        if (target_unset) clear_pixels(target);
        return;
    }
    // Over transparent black a composite leaves the source's pixels: a copy
    // when the level lands whole on integer pixels.
    if (target_unset && !blend && copy_placed(*drawn, corners, *target)) {
        update_in_place_mark();
        return;
    }
    // Compositing reads the pixels it finds, so unset ones have to be made transparent first.
    if (target_unset) clear_pixels(target);
    if (!blend) {
        PixmapDGImage destination(target);
        destination.set_flag(no_smooth_ == 0);
        clip_to_drawn_columns(destination.bitmap(), target);
        PixmapDGImage source(drawn);
        composite_affine(source, corners, destination.bitmap());
    } else {
        QORPixmap* finer = mipmap.pixmap_for_size(v2, w2);
        if (finer == nullptr) return;
        // Both levels drawn alone, mixed, then laid over the target. The
        // scratch pixmaps need only cover the quad (with a pixel of margin for
        // the filter), clipped to the target: outside it both stay transparent.
        double lo_x = corners[0].x, hi_x = corners[0].x, lo_y = corners[0].y, hi_y = corners[0].y;
        for (int i = 1; i < 4; ++i) {
            lo_x = std::min(lo_x, corners[i].x);
            hi_x = std::max(hi_x, corners[i].x);
            lo_y = std::min(lo_y, corners[i].y);
            hi_y = std::max(hi_y, corners[i].y);
        }
        // One pixel of margin on each side, then clipped to the target: a quad from 3.4 to 7.2
        // gives 2 to 9. A quad outside the target ends with equal bounds and is skipped below.
        const int x0 = clamp_to(std::floor(lo_x) - 1, target->width()), x1 = clamp_to(std::ceil(hi_x) + 1, target->width());
        const int y0 = clamp_to(std::floor(lo_y) - 1, target->height()), y1 = clamp_to(std::ceil(hi_y) + 1, target->height());
        if (x1 > x0 && y1 > y0) {
            const int bw = x1 - x0, bh = y1 - y0;
            const Vector2 shift(x0, y0);
            const Vector2 local[4] = {corners[0] - shift, corners[1] - shift, corners[2] - shift, corners[3] - shift};
            // Both scratch pixmaps take the target's sample count and depth, so that mixing and
            // compositing work on like pixels.
            QORPixmap fine_drawing(bw, bh, target->samples_per_pixel(), target->bits_per_sample(), nullptr, false);
            QORPixmap coarse_drawing(bw, bh, target->samples_per_pixel(), target->bits_per_sample(), nullptr, false);
            if (fine_drawing.data() == nullptr || coarse_drawing.data() == nullptr) return;
            clear_pixels(&fine_drawing);
            clear_pixels(&coarse_drawing);
            {
                // The inner block ends the lives of these wrappers before PixOpMix works on the
                // pixels they refer to.
                PixmapDGImage fine_target(&fine_drawing);
                fine_target.set_flag(true);
                PixmapDGImage fine_source(finer);
                composite_affine(fine_source, local, fine_target.bitmap());
                PixmapDGImage coarse_target(&coarse_drawing);
                coarse_target.set_flag(true);
                PixmapDGImage coarse_source(drawn);
                composite_affine(coarse_source, local, coarse_target.bitmap());
            }
            // The levels are mixed before they meet the target; composited one after the other,
            // half-covered edge pixels would be laid on twice. The mix ends up in coarse_drawing.
            PixOpMix mix(a, &fine_drawing);
            mix.apply_in_place(&coarse_drawing);
            PixmapDGImage mixed(&coarse_drawing);
            PixmapDGImage destination(target);
            clip_to_drawn_columns(destination.bitmap(), target);
            // Placing the box at (x0, y0) undoes the shift taken from the corners.
            mixed.compositeIn(x0, y0, bw, bh, destination.bitmap());
        }
    }
    // Marks the result as drawn in place when the target belongs to other data, which is the case
    // if no image is held here.
    update_in_place_mark();
}

void CDataImage::render_mipmap_into_new(PixmapMipmap& mipmap, const Vector2 corners[4]) {
    release_result();
    in_place_ = false;
    if (region_.is_empty() || region_width(region_) == 0 || region_height(region_) == 0) return;
    const Vector2 base(region_.rect().min_x(), region_.rect().min_y());
    const Vector2 local[4] = {corners[0] - base, corners[1] - base, corners[2] - base, corners[3] - base};
    // release_result leaves an image that was marked in place, so it is deleted here before the
    // pointer is replaced.
    delete image_;
    image_ = new_region_pixmap();
    if (image_ == nullptr) return;
    // The new pixmap is already transparent, so the target does not count as unset.
    render_mipmap(mipmap, local, image_);
}

void CDataImage::draw_image_affine(DGDrawable& source, const Vector2 corners[4], QORPixmap* target) {
    if (target == nullptr) return;
    PixmapDGImage destination(target);
    destination.set_flag(no_smooth_ == 0);
    // The clip must be set before drawing, since the filter can reach past the columns this data
    // was asked for.
    clip_to_drawn_columns(destination.bitmap(), target);
    composite_affine(source, corners, destination.bitmap());
    update_in_place_mark();
}

void CDataImage::composite_image(QORPixmap* source, QORPixmap* target) {
    if (source == nullptr || target == nullptr) return;
    PixmapDGImage s(source);
    PixmapDGImage destination(target);
    destination.set_flag(no_smooth_ == 0);
    clip_to_drawn_columns(destination.bitmap(), target);
    // Placed without scaling, so the source's pixels must already match the target's size and
    // position.
    s.compositeAt(0, 0, destination.bitmap());
    update_in_place_mark();
}
