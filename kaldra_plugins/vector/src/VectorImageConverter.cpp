/*
 * Turns vector data into pixels in three steps: the request is copied to the vector side, the
 * drawing's bounds are projected to a pixel region cut to what was asked for, and that region is
 * rendered row by row. The last step sizes its driver and pixmap from the region set by the
 * second, so the order matters. Rows go straight into a target image found through the op when the
 * frame fits inside it and nothing is drawn there yet. Otherwise they go into a separate pixmap,
 * which is laid over the target or handed to the requested image.
 */
#include "VectorImageConverter.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "CDataImage.h"
#include "CDataVector.h"
#include "FrameSet.h"
#include "ImagerDriver.h"
#include "PaintList.h"
#include "PaintOb.h"
#include "PixOpImageOps.h"
#include "ProgressMonitor.h"
#include "QORColour.h"
#include "QORPixmap.h"
#include "QORPixelRow.h"

namespace {
// Extents smaller than this are nothing to draw.
constexpr double kEmptyArea = 1e-7;

// The whole pixels covering the rectangle's four corners through the placement.
BoundIntRect covered_pixels(const Matrix44& placement, const QORRectangle& r) {
    // All four corners are needed, since a rotation can make any of them the outermost: a square
    // turned by 45 degrees has a different corner at each side of its extent.
    const Vector2 corners[4] = {Vector2(r.min_x(), r.max_y()), Vector2(r.max_x(), r.max_y()),
                                Vector2(r.max_x(), r.min_y()), Vector2(r.min_x(), r.min_y())};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        const Vector2 p = project_point(placement, corners[i]);
        // One corner without a finite position gives up the whole rectangle. It also keeps NaN
        // from the casts below: the clamp would let it through, and converting it to int is
        // undefined.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return BoundIntRect();
        if (i == 0 || p.x < x0) x0 = p.x;
        if (i == 0 || p.x > x1) x1 = p.x;
        if (i == 0 || p.y < y0) y0 = p.y;
        if (i == 0 || p.y > y1) y1 = p.y;
    }
    // Far-off paint is clamped well inside int range; the request then cuts it.
    auto clamp = [](double v) { return v < -1e9 ? -1e9 : (v > 1e9 ? 1e9 : v); };
    // Low edges round down and high edges round up, so partly covered pixels are kept: a span from
    // 2.3 to 5.1 becomes 2 to 6.
    return BoundIntRect(IntRect(IntVector2(static_cast<int>(std::floor(clamp(x0))), static_cast<int>(std::floor(clamp(y0)))),
                                IntVector2(static_cast<int>(std::ceil(clamp(x1))), static_cast<int>(std::ceil(clamp(y1)))),
                                0));
}
}  // namespace

void VectorImageConverter::convert_request_data_from(CData& data, CData& requested) {
    data.copy_request_from(requested);
}

void VectorImageConverter::convert_immediate_data_to(CData& data, CData& requested) {
    auto* vector = dynamic_cast<CDataVector*>(&data);
    auto* image = dynamic_cast<CDataImageBase*>(&requested);
    if (vector == nullptr || image == nullptr) return;
    QORRectangle box;
    bool any = false;
    auto widen = [&](const QORRectangle& r) {
        // The test is a negated >= so that a NaN area is turned away too, as a comparison with NaN
        // is false.
        if (!(r.width() * r.height() >= kEmptyArea)) return;
        box = any ? box.united(r) : r;
        any = true;
    };
    if (vector->frame_set != nullptr && !vector->frame_set->squidges().is_empty())
        widen(vector->frame_set->bounding_box());
    if (vector->paint != nullptr) vector->paint->for_each_paint([&](PaintOb* ob) { widen(ob->bounds()); });
    BoundIntRect area;
    // The op's own start (with no inputs to merge) leaves the vector data's
    // bounds empty; the image data still holds the request.
    if (any) area = covered_pixels(image->transform(), box).intersection(image->region());
    // Both sides get the same region, so the size rendered later agrees with what the consumer is
    // told. With nothing to draw, area is still the default one.
    vector->set_region_and_opacity(area, false);
    image->set_region_and_opacity(area, false);
}

// Maps the drawing to driver pixels: place it, flip y because rows run downwards, then shift the
// region's top left corner to the origin. With min_x 10 and max_y 50, a point placed at (12, 47)
// flips to (12, -47) and lands at (2, 3).
Matrix33 VectorImageConverter::pixel_view(const Matrix44& placement, int min_x, int max_y) {
    Matrix44 t;
    t.set_translation(Vector2(-static_cast<double>(min_x), static_cast<double>(max_y)));
    Matrix44 flip;
    flip.set_scale(Vector2(1.0, -1.0));
    const Matrix44 m = multiply(multiply(t, flip), placement);
    // The drawing is flat, so depth drops out: rows and columns 0, 1 and 3 keep x, y and the
    // perspective divisor.
    static const int keep[3] = {0, 1, 3};
    Matrix33 reduced;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) reduced.elem(i, j) = m.at(keep[i], keep[j]);
    // The threshold keeps the division away from zero when the placement has no perspective. For
    // an element (3, 2) of 0.01, b is 100, and an element (2, 3) of 25 then gives s = 100 / 125 =
    // 0.8.
    if (std::fabs(m.at(3, 2)) >= 1e-6) {
        const double b = 1.0 / m.at(3, 2);
        const double s = b / (b + m.at(2, 3));
        Matrix33 scale;
        scale.set_scale(Vector2(s, s));
        return multiply(scale, reduced);
    }
    return reduced;
}

void VectorImageConverter::convert_generated_data_to(CData& data, CData& requested, ProgressMonitor* progress) {
    auto* vector = dynamic_cast<CDataVector*>(&data);
    auto* image = dynamic_cast<CDataImage*>(&requested);
    if (vector == nullptr || image == nullptr) return;
    if (vector->region().is_empty()) {
        image->release_result();
        return;
    }
    const IntRect& r = vector->region().rect();
    const int width = r.max_x() - r.min_x(), height = r.max_y() - r.min_y();
    if (width <= 0 || height <= 0) {
        image->release_result();
        return;
    }
    const bool sixteen = vector->sixteen_bit();
    ImagerSettings settings(width, height, vector->no_smooth() == 0 ? 1 : 0, 1.0, sixteen ? 1 : 0);
    ImagerDriver driver(settings, 0.0);
    driver.set_view(pixel_view(vector->transform(), r.min_x(), r.max_y()));
    auto stopped = [&] { return progress != nullptr && progress->poll(0); };
    if (vector->paint != nullptr) {
        // All the paint goes to the imager here, before the first row is asked for; render_rows
        // then takes the rows from the driver one by one.
        Imager& imager = driver.imager();
        std::unique_ptr<PaintSetIterator> it(vector->paint->order_iterator());
        // Back to front: the head of the order is the front, painted last.
        if (it != nullptr && it->valid()) {
            for (PaintOb* ob = it->previous(); ob != nullptr; ob = it->previous())
                if (ob->bounds().intersects(imager.visible_area())) ob->image(imager);
        }
    }
    // Rows y0 .. y0 + height of pixmap from column x0, each cleared first when
    // clear_first; false when stopped.
    auto render_rows = [&](QORPixmap& pixmap, int x0, int y0, bool clear_first) {
        // Taken from the pixmap's whole size, so clearing a row also covers the columns left and
        // right of the frame and any padding.
        const size_t row_bytes = pixmap.height() > 0 ? pixmap.data_size() / static_cast<size_t>(pixmap.height()) : 0;
        if (vector->paint == nullptr) {
            if (clear_first) std::memset(pixmap.row(y0), 0, row_bytes * static_cast<size_t>(height));
            return !stopped();
        }
        for (int y = 0; y < height; ++y) {
            if (stopped()) break;
            if (clear_first) std::memset(pixmap.row(y0 + y), 0, row_bytes);
            std::unique_ptr<QORPixelRow> row(pixmap.new_pixel_row(y0 + y, x0, width));
            // A row that cannot be made is skipped and stays transparent, as it was cleared
            // beforehand; the rest are still drawn.
            if (row == nullptr) continue;
            // The driver writes plain colour and the pixmap is to hold premultiplied colour, so
            // the row's mark changes around the conversion. A row where nothing was drawn is all
            // zero, which is the same in both forms, and needs no conversion.
            row->set_premultiplied(false);
            driver.render_row(*row);
            if (driver.drew_last_row()) row->premultiply();
            row->set_premultiplied(true);
        }
        return !stopped();
    };
    // A consumer that lets its sources draw straight into its image (stacked
    // layers at one input) designates that image: the frame goes over what is
    // drawn there already, and this data holds none of its own.
    auto* target = op_ != nullptr ? dynamic_cast<CDataImage*>(op_->find_data(kDataImage)) : nullptr;
    // A target that is the requested image itself, or that covers no pixels, counts as no target.
    if (target == image || (target != nullptr && target->region().is_empty())) target = nullptr;
    const uint32_t type = sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8;
    if (target != nullptr && target->image() == nullptr) {
        const IntRect& t = target->region().rect();
        // The frame must lie wholly inside the target. With a target from 0 to 100 across, a frame
        // from 10 to 40 can pass, while one from -5 to 40 takes the separate pixmap below.
        if (r.min_x() >= t.min_x() && r.max_x() <= t.max_x() && r.min_y() >= t.min_y() && r.max_y() <= t.max_y()) {
            // Nothing is drawn there yet: the rows are drawn straight into the
            // target, which is what laying them over its transparent black
            // would leave, without a pixmap of their own to clear and copy.
            const bool was_in_place = target->in_place();
            QORPixmap* into = target->target_for_region(type, false);
            if (into != nullptr && into->width() == t.max_x() - t.min_x() && into->height() == t.max_y() - t.min_y()) {
                // Regions count y upwards and rows count downwards. A target max_y of 100 and a
                // frame max_y of 70 give top = 30; a frame 20 high fills rows 30 to 49. The bands
                // above and below are zeroed separately, so no row is cleared twice.
                const int top = t.max_y() - r.max_y();
                const size_t row_bytes = into->data_size() / static_cast<size_t>(into->height());
                if (top > 0) std::memset(into->data(), 0, row_bytes * static_cast<size_t>(top));
                if (!render_rows(*into, r.min_x() - t.min_x(), top, true)) {
                    // A half-drawn image must not stay in the target, where it would pass for a
                    // finished layer.
                    target->set_image(nullptr);
                    if (was_in_place) target->update_in_place_mark();
                    image->release_result();
                    return;
                }
                if (top + height < into->height())
                    std::memset(into->row(top + height), 0, row_bytes * static_cast<size_t>(into->height() - top - height));
                image->release_result();
                image->update_in_place_mark();
                return;
            }
        }
    }
    std::unique_ptr<QORPixmap> pixmap(new (std::nothrow) QORPixmap(width, height, 4, sixteen ? 16 : 8, nullptr, false));
    // The object can exist without its pixel memory, so the first row is tested as well.
    if (pixmap == nullptr || pixmap->row(0) == nullptr) {
        image->release_result();
        return;
    }
    // Cleared to transparent once here, which is why render_rows is told not to clear.
    pixmap->set_colour(QORColour(0.0, 0.0, 0.0, 0.0, false));
    if (!render_rows(*pixmap, 0, 0, false)) {
        image->release_result();
        return;
    }
    if (target != nullptr) {
        QORPixmap* into = target->target_for_region(type);
        if (into != nullptr) {
            const IntRect& t = target->region().rect();
            // The offset runs from the target's top left corner: a target at min_x 0, max_y 100
            // and a frame at min_x 10, max_y 70 give (10, 30).
            PixOpImageOps::composite(into, pixmap.get(), IntVector2(r.min_x() - t.min_x(), t.max_y() - r.max_y()));
            image->release_result();
            image->update_in_place_mark();
            return;
        }
    }
    image->set_image(pixmap.release());
}
