/*
 * Turns drawing requests in world coordinates into device-space paths, fills, text and image
 * placements. The canvas supplies the mapping both ways; without one, coordinates pass through
 * unchanged. An image that needs resizing or turning is cut to the visible area, then resampled
 * either straight into the target's memory or into a temporary, which draw_image places unscaled.
 * The temporaries share one scratch buffer, so one must be finished with before the next is made.
 * The current font is kept here too and gives the sizes for centred text.
 */
#include "GraphicCanvasPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "DGBitmap.h"
#include "DGTypes.h"
#include "GraphicCanvas.h"
#include "PixOpApplyAlphaFactor.h"
#include "PixOpConvertType.h"
#include "PixmapDGImage.h"
#include "PixmapMipmap.h"
#include "QORColour.h"
#include "QORFont.h"
#include "QORPixmap.h"
#include "QORString.h"

namespace {
// Drops the fraction towards zero, so 7.9 gives 7 and -0.5 gives 0; the value must fit an int.
int truncated(double v) { return static_cast<int>(v); }

}  // namespace

// Starts with face 0 at 9 points, so that text can be measured before any set_font.
GraphicCanvasPainter::GraphicCanvasPainter(GraphicCanvas* canvas)
    : canvas_(canvas), font_(std::make_unique<QORFont>(9.0)) {}

GraphicCanvasPainter::~GraphicCanvasPainter() = default;

// The result has the source's pixel type and lives in scratch_, so a second call overwrites or
// frees the pixels of the first. Null means that the type has no layout or the pixmap no data.
// Without clear the pixels hold leftovers of earlier placements, so the caller must then write all
// of them.
std::unique_ptr<QORPixmap> GraphicCanvasPainter::temporary_for(const QORPixmap& source, int w, int h, bool clear) {
    // The pixels live in a buffer the painter keeps between placements, so
    // that a redraw does not map fresh pages for every image; it never grows
    // past the largest visible area drawn.
    uint32_t samples = 0;
    int bits = 0;
    if (!QORPixmap::layout_of(source.type(), &samples, &bits)) return nullptr;
    // Rows are rounded up to whole bytes: 10 pixels of one 1-bit sample need (10 + 7) / 8 = 2
    // bytes. The widening to size_t comes before the products, so that large images do not
    // overflow an int.
    const std::size_t row = (static_cast<std::size_t>(bits) * samples * static_cast<std::size_t>(w) + 7) / 8;
    const std::size_t bytes = row * static_cast<std::size_t>(h);
    if (scratch_.size() < bytes) {
        // Emptied before growing, so that the old pixels are not copied and the old block can go
        // before the larger one is allocated.
        scratch_.clear();
        scratch_.shrink_to_fit();
        scratch_.resize(bytes);
    }
    auto t = std::make_unique<QORPixmap>(w, h, source.type(), scratch_.data(), false);
    if (!t->data()) return nullptr;
    // Types with alpha start fully transparent; the others get every bit set, the largest value of
    // an unsigned sample.
    if (clear) std::memset(t->data(), t->has_alpha() ? 0 : 0xFF, bytes);
    if (TemporaryObserver o = temporary_observer()) o(w, h, bytes);
    return t;
}

// One hook for all painters, returned by reference so that it can be assigned; while it is null
// nothing is reported.
GraphicCanvasPainter::TemporaryObserver& GraphicCanvasPainter::temporary_observer() {
    static TemporaryObserver observer = nullptr;
    return observer;
}

QORRectangle GraphicCanvasPainter::visible_device_rect() { return world_to_canvas_rect(inq_world_rect()); }

// On false, part is left untouched. A target from 2.3 to 7.6 in a visible range of 0 to 100 gives
// 2 to 8; where the visible area itself starts at 0.4, a part beginning there starts at 1.
bool GraphicCanvasPainter::visible_part(const QORRectangle& target, QORRectangle& part) {
    const QORRectangle visible = visible_device_rect();
    if (!target.overlaps(visible)) return false;
    const QORRectangle c = target.intersection(visible);
    // Whole pixels: a temporary placed at a fraction of a pixel would shift
    // the picture against the pixels it was resampled for. Still inside the
    // visible area, whose whole pixels bound it.
    const double x0 = std::max(std::floor(c.min_x()), std::ceil(visible.min_x()));
    const double y0 = std::max(std::floor(c.min_y()), std::ceil(visible.min_y()));
    const double x1 = std::min(std::ceil(c.max_x()), std::floor(visible.max_x()));
    const double y1 = std::min(std::ceil(c.max_y()), std::floor(visible.max_y()));
    // The negated comparisons also turn away a difference that is NaN.
    if (!(x1 - x0 >= 1.0) || !(y1 - y0 >= 1.0)) return false;
    part = QORRectangle(Vector2(x0, y0), Vector2(x1, y1));
    return true;
}

// The base offers no bitmap to write into, so place_straight gives up and images go through a
// temporary.
DGBitmap* GraphicCanvasPainter::composite_target(const QORPixmap&, int) { return nullptr; }

// Resamples the image directly into the target bitmap, sparing the temporary and its second pass.
// Every false is returned before a pixel is written, so the caller can still take the temporary
// route.
bool GraphicCanvasPainter::place_straight(double x, double y, double w, double h, QORPixmap& image, int mode,
                                          const QORRectangle& c) {
    if (image.type() != QORPixmap::RGBA8 && image.type() != QORPixmap::RGBA16) return false;
    DGBitmap* into = composite_target(image, mode);
    if (!into) return false;
    const DGImageRecord& r = into->record();
    if ((r.type != DG_RGBA8 && r.type != DG_BGRA8) || (r.flags & DG_NO_DIRECT_ACCESS) || !r.data) return false;
    // The corners the temporary is drawn with: only an upright rectangle is
    // the scaled draw that the composite repeats.
    const double ox = c.min_x(), oy = c.min_y();
    // The fraction of a pixel is kept for the resampling: an image at x 2.3 in a part starting at
    // 2 begins at 0.3.
    const double x0 = x - ox, y0 = y - oy, x2 = x + w - ox, y1 = y + h - oy;
    if (!(x0 < x2) || !(y0 < y1)) return false;
    const int cx = truncated(ox), cy = truncated(oy), cw = truncated(c.width()), ch = truncated(c.height());
    // Tested by subtraction, since cx + cw could overflow an int. The part must lie wholly inside
    // the bitmap because the view's memory range is computed from these numbers.
    if (cx < 0 || cy < 0 || cw > r.width - cx || ch > r.height - cy) return false;
    // A raster over the part's pixels, in the temporary's coordinates and
    // clipped as the target is, so that every sample is the temporary's.
    DGImageRecord part = r;
    // Rows are stored from the top while cy counts up from the bottom: in a bitmap 100 high, a
    // part with cy 10 and ch 20 starts at stored row 70.
    part.data = r.data + static_cast<std::ptrdiff_t>(r.height - (cy + ch)) * r.bytes_per_row +
                static_cast<std::ptrdiff_t>(cx) * r.bytes_per_pixel;
    part.cursor = part.data;
    // The view only borrows the pixels; they stay the target's.
    part.owns_data = 0;
    part.width = cw;
    part.height = ch;
    // The last row counts only up to its last pixel, as the full stride would reach past the part:
    // 3 rows of 10 four-byte pixels at stride 400 give 2 * 400 + 40 = 840.
    part.size_bytes = static_cast<int64_t>(ch - 1) * r.bytes_per_row + static_cast<int64_t>(cw) * r.bytes_per_pixel;
    part.flags &= ~static_cast<uint32_t>(DG_FILTERED);
    DGBitmap view(part);
    // The clip keeps its size and only its origin moves into the part's coordinates, where it may
    // be negative.
    view.set_clip(into->clip_x() - cx, into->clip_y() - cy, into->clip_width(), into->clip_height());
    PixmapDGImage source(&image);
    into->begin_access();
    source.compositeAffine(x0, y0, x0, y1, x2, y1, view);
    into->end_access();
    return true;
}

void GraphicCanvasPainter::draw_image_scaled(double x, double y, double w, double h, QORPixmap& image, int mode) {
    const QORRectangle target(Vector2(x, y), Vector2(x + w, y + h));
    QORRectangle c;
    // Visibility is tested first, so that an image wholly out of view is not loaded for nothing.
    if (!visible_part(target, c) || !image.ensure_loaded()) return;
    if (place_straight(x, y, w, h, image, mode, c)) return;
    const int cw = truncated(c.width()), ch = truncated(c.height());
    // The drawing writes every pixel the target covers: only edge pixels
    // that it leaves need clearing.
    const bool covered = target.min_x() <= c.min_x() && target.max_x() >= c.max_x() &&
                         target.min_y() <= c.min_y() && target.max_y() >= c.max_y();
    // A target starting at 2.3 only partly covers pixel 2, so the temporary is cleared; one that
    // reaches past the visible area on all sides needs no clearing.
    std::unique_ptr<QORPixmap> t = temporary_for(image, cw, ch, !covered);
    if (!t) return;
    {
        // The inner scope ends both bitmap wrappers before the temporary itself is drawn.
        PixmapDGImage source(&image);
        PixmapDGImage into(t.get());
        const double ox = c.min_x(), oy = c.min_y();
        // The corners go bottom-left, top-left, top-right, measured from the part's lower left
        // corner.
        source.drawAffine(x - ox, y - oy, x - ox, y + h - oy, x + w - ox, y + h - oy, into.bitmap());
    }
    draw_image(c.min_x(), c.min_y(), *t, mode);
}

// The corners come top-left, top-right, bottom-right, bottom-left. Three of them define the
// resampling; the bottom-right one serves only the plain placement test and the bounds.
void GraphicCanvasPainter::draw_image_transformed(QORPixmap& image, const Vector2 corners[4], int mode) {
    // Upright at its own size on whole pixels (an image made for the view it is
    // shown in): one plain placement at its bottom-left corner (device y runs
    // up), no resampling pass.
    const double x = corners[3].x, y = corners[3].y;
    // The comparisons are exact, so an image 100 wide whose corners lie 100.001 apart is
    // resampled.
    if (x == std::floor(x) && y == std::floor(y) && corners[2].y == y && corners[0].x == x &&
        corners[2].x - x == image.width() && corners[0].y - y == image.height() && corners[1].x == corners[2].x &&
        corners[1].y == corners[0].y) {
        draw_image(x, y, image, mode);
        return;
    }
    const QORRectangle bounds(corners[0], corners[1], corners[2], corners[3]);
    QORRectangle c;
    if (!visible_part(bounds, c) || !image.ensure_loaded()) return;
    const int cw = truncated(c.width()), ch = truncated(c.height());
    // Always cleared, because a turned image leaves pixels of its bounding rectangle unwritten.
    std::unique_ptr<QORPixmap> t = temporary_for(image, cw, ch, true);
    if (!t) return;
    {
        PixmapDGImage source(&image);
        PixmapDGImage into(t.get());
        const Vector2 o = c.inq_min();
        const Vector2 p0 = corners[3] - o, p1 = corners[0] - o, p2 = corners[1] - o;
        source.compositeAffine(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, into.bitmap());
    }
    draw_image(c.min_x(), c.min_y(), *t, mode);
}

// The sizes are compared after truncation, so an image 100 wide in a rectangle 100.7 wide is
// placed unscaled and stays sharp.
void GraphicCanvasPainter::draw_image_in_rect(QORPixmap& image, const QORRectangle& r, int mode) {
    if (image.width() == truncated(r.width()) && image.height() == truncated(r.height()))
        draw_image(r.min_x(), r.min_y(), image, mode);
    else
        draw_image_scaled(r.min_x(), r.min_y(), r.width(), r.height(), image, mode);
}

// Only the anchor point is mapped; the image keeps its pixel size at every zoom.
void GraphicCanvasPainter::draw_image_at(QORPixmap& image, const Vector2& world, int mode) {
    const Vector2 d = world_to_canvas_point(world);
    draw_image(d.x, d.y, image, mode);
}

void GraphicCanvasPainter::draw_image_at_pixel(QORPixmap& image, const IntVector2& p, int mode) {
    draw_image(p.x, p.y, image, mode);
}

void GraphicCanvasPainter::draw_image_in_world_rect(QORPixmap& image, const QORRectangle& world, int mode) {
    draw_image_in_rect(image, world_to_canvas_rect(world), mode);
}

// A level of zero or more draws that level over the whole extent, or nothing when it is absent or
// fails to load. A negative level leaves the choice of pieces to the mipmap, which gets the device
// corners to decide by.
void GraphicCanvasPainter::draw_mipmap(PixmapMipmap& mipmap, int level, int mode, bool convert_to_8_bits) {
    const QORRectangle e = mipmap.extent();
    // Top-left, top-right, bottom-right, bottom-left of the image on the device.
    const Vector2 q[4] = {world_to_canvas_point(e.inq_min_x_max_y()), world_to_canvas_point(e.inq_max()),
                          world_to_canvas_point(e.inq_max_x_min_y()), world_to_canvas_point(e.inq_min())};
    PixmapQuadList tiles;
    if (level >= 0) {
        QORPixmap* p = mipmap.level(level);
        if (p && p->ensure_loaded()) tiles.push_back(std::make_unique<PixmapQuad>(p, q[0], q[1], q[2], q[3]));
    } else {
        tiles = mipmap.quad_pieces(q[0], q[1], q[2], q[3]);
    }
    std::unique_ptr<PixOpConvertType> converter;
    if (convert_to_8_bits && mipmap.bits_per_sample() != 8)
        converter = std::make_unique<PixOpConvertType>(static_cast<int>(mipmap.samples_per_pixel()), 8, true, false);
    for (const auto& tile : tiles) {
        if (!tile->pixmap) continue;
        if (converter) {
            // The narrowed copy is owned here and lives for one tile, so at most one exists at a
            // time.
            std::unique_ptr<QORPixmap> narrowed(converter->apply(tile->pixmap));
            if (narrowed) draw_image_transformed(*narrowed, tile->corners, mode);
        } else {
            draw_image_transformed(*tile->pixmap, tile->corners, mode);
        }
    }
}

void GraphicCanvasPainter::device_stroke_rectangle(double x, double y, double w, double h) {
    device_move_to(x, y);
    device_line_to(x + w, y);
    device_line_to(x + w, y + h);
    device_line_to(x, y + h);
    // Closing the path draws the left side.
    close_path();
    stroke_path();
}

// Only the two extreme corners are mapped, here and in world_to_canvas_rect, so the result fits
// only while the mapping keeps rectangles upright.
QORRectangle GraphicCanvasPainter::canvas_to_world_rect(const QORRectangle& r) {
    return QORRectangle(canvas_to_world_point(r.inq_min()), canvas_to_world_point(r.inq_max()));
}

Vector2 GraphicCanvasPainter::canvas_to_world_point(const Vector2& p) {
    Vector2 q = p;
    canvas_to_world(q.x, q.y);
    return q;
}

void GraphicCanvasPainter::canvas_to_world(double& x, double& y) {
    if (canvas_) canvas_->canvas_to_world(x, y);
}

QORRectangle GraphicCanvasPainter::world_to_canvas_rect(const QORRectangle& r) {
    return QORRectangle(world_to_canvas_point(r.inq_min()), world_to_canvas_point(r.inq_max()));
}

Vector2 GraphicCanvasPainter::world_to_canvas_point(const Vector2& p) {
    Vector2 q = p;
    world_to_canvas(q.x, q.y);
    return q;
}

void GraphicCanvasPainter::world_to_canvas(double& x, double& y) {
    if (canvas_) canvas_->world_to_canvas(x, y);
}

double GraphicCanvasPainter::inq_scale() { return canvas_ ? canvas_->inq_scale() : 1.0; }

QORRectangle GraphicCanvasPainter::inq_world_rect() { return canvas_ ? canvas_->inq_world_rect() : QORRectangle(); }

namespace {
// 1.7 gives 1 and -0.2 gives 0; NaN also gives 0, since it fails the first comparison.
double unit_clamped(double v) { return v > 0.0 ? std::min(v, 1.0) : 0.0; }
}  // namespace

void GraphicCanvasPainter::set_colour(const QORColour& c) {
    set_colour(unit_clamped(c.red()), unit_clamped(c.green()), unit_clamped(c.blue()));
}

void GraphicCanvasPainter::set_grey(double level) {
    const double g = unit_clamped(level);
    set_colour(g, g, g);
}

void GraphicCanvasPainter::move_to(double x, double y) {
    world_to_canvas(x, y);
    device_move_to(x, y);
}

void GraphicCanvasPainter::line_to(double x, double y) {
    world_to_canvas(x, y);
    device_line_to(x, y);
}

void GraphicCanvasPainter::curve_to(const Vector2& a, const Vector2& b, const Vector2& c) {
    curve_to(a.x, a.y, b.x, b.y, c.x, c.y);
}

// Mapping the control points alone is exact for a Bezier curve under an affine mapping.
void GraphicCanvasPainter::curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
    world_to_canvas(x1, y1);
    world_to_canvas(x2, y2);
    world_to_canvas(x3, y3);
    device_curve_to(x1, y1, x2, y2, x3, y3);
}

void GraphicCanvasPainter::fill_rectangle(double x, double y, double w, double h) {
    const QORRectangle d = world_to_canvas_rect(QORRectangle(Vector2(x, y), Vector2(x + w, y + h)));
    device_fill_rectangle(d.min_x(), d.min_y(), d.width(), d.height());
}

void GraphicCanvasPainter::fill_rectangle_rect(const QORRectangle& r) {
    fill_rectangle(r.min_x(), r.min_y(), r.width(), r.height());
}

void GraphicCanvasPainter::stroke_rectangle(const QORRectangle& r) {
    const QORRectangle d = world_to_canvas_rect(r);
    device_stroke_rectangle(d.min_x(), d.min_y(), d.width(), d.height());
}

void GraphicCanvasPainter::stroke_rectangle_xywh(double x, double y, double w, double h) {
    stroke_rectangle(QORRectangle(Vector2(x, y), Vector2(x + w, y + h)));
}

// Only maps the point; the callers make the shift themselves, the centred boxes on their corner
// and not on their centre.
void GraphicCanvasPainter::nudged_device_point(double x, double y, double& dx, double& dy) {
    world_to_canvas(x, y);
    dx = x;
    dy = y;
}

namespace {
// A whole-number corner moves off the pixel edge: x right, y down.
void nudge(double& x0, double& y0) {
    // The test holds for exact whole numbers only: 12.0 becomes 12.05 in x and 11.95 in y, which
    // truncate to 12 and 11. 12.95 stays, because floor(13.05) is 13.
    if (std::floor(x0 + 0.1) == x0) x0 += 0.05;
    if (std::floor(y0 + 0.1) == y0) y0 -= 0.05;
}
}  // namespace

// The centre is a world point but w and h are device pixels, so the box keeps its size at every
// zoom. A box of 8 by 8 around device point 20, 20 has its corner nudged to 16.05, 15.95 and runs
// from pixel 16, 15 to pixel 24, 23.
void GraphicCanvasPainter::stroke_box_centred(double x, double y, double w, double h) {
    double cx, cy;
    nudged_device_point(x, y, cx, cy);
    double x0 = cx - w * 0.5, y0 = cy - h * 0.5;
    nudge(x0, y0);
    const int ix0 = truncated(x0), iy0 = truncated(y0), ix1 = truncated(x0 + w), iy1 = truncated(y0 + h);
    move_to_pixel(IntVector2(ix0, iy0));
    line_to_pixel(IntVector2(ix1, iy0));
    line_to_pixel(IntVector2(ix1, iy1));
    line_to_pixel(IntVector2(ix0, iy1));
    close_path();
    stroke_path();
}

void GraphicCanvasPainter::fill_box_centred(double x, double y, double w, double h) {
    double cx, cy;
    nudged_device_point(x, y, cx, cy);
    double x0 = cx - w * 0.5, y0 = cy - h * 0.5;
    nudge(x0, y0);
    // Unlike the outline, the fill keeps the fractions of its corner.
    device_fill_rectangle(x0, y0, w, h);
}

// The half moves the line onto pixel centres: pixel 3, 4 is met at 3.5, 4.5, so a line one pixel
// wide does not straddle two rows.
void GraphicCanvasPainter::move_to_pixel(const IntVector2& p) { device_move_to(p.x + 0.5, p.y + 0.5); }

void GraphicCanvasPainter::line_to_pixel(const IntVector2& p) { device_line_to(p.x + 0.5, p.y + 0.5); }

void GraphicCanvasPainter::fill_int_rect(const IntRect& r) {
    device_fill_rectangle(r.min_x(), r.min_y(), r.width(), r.max_y() - r.min_y());
}

void GraphicCanvasPainter::stroke_int_rect(const IntRect& r) {
    const int x0 = r.min_x(), y0 = r.min_y(), x1 = r.max_x(), y1 = r.max_y();
    // Both horizontal sides lie one pixel further up than line_to_pixel would put them: a minimum
    // of 2, 3 starts at 2.5, 4.5.
    device_move_to(x0 + 0.5, y0 + 1.5);
    device_line_to(x1 + 0.5, y0 + 1.5);
    device_line_to(x1 + 0.5, y1 + 1.5);
    device_line_to(x0 + 0.5, y1 + 1.5);
    close_path();
    stroke_path();
}

void GraphicCanvasPainter::string_show(double x, double y, const char* text) { string_show(x, y, QORString(text)); }

void GraphicCanvasPainter::string_show_at(const Vector2& p, const QORString& text) { string_show(p.x, p.y, text); }

void GraphicCanvasPainter::set_font(const QORFont& font) {
    // An equal font keeps the present copy along with the widths it has measured; the copy made
    // below starts with none.
    if (font_ != nullptr && font_->equals(font)) return;
    font_ = std::make_unique<QORFont>(font, 1.0);
    font_changed_ = true;
}

// Maps both ends and subtracts, so that the mapping's offset drops out; at 2 pixels per world
// unit, 10 pixels give 5. The length is taken along device x, and font heights use it too, which
// relies on both axes having the same scale.
double GraphicCanvasPainter::world_length(double device) {
    double x0 = 0, y0 = 0, x1 = device, y1 = 0;
    canvas_to_world(x0, y0);
    canvas_to_world(x1, y1);
    return std::hypot(x1 - x0, y1 - y0);
}

double GraphicCanvasPainter::inq_font_height() { return world_length(font_->inq_height(canvas_)); }

void GraphicCanvasPainter::string_show_centred(const Vector2& p, const char* text) {
    string_show_centred(p, QORString(text));
}

// Both sizes are converted to world units before halving, because p is a world point. The height
// is the font's line height, whatever letters the text has.
void GraphicCanvasPainter::string_show_centred(const Vector2& p, const QORString& text) {
    if (text.length() == 0) return;
    const double w = world_length(font_->inq_string_width(text, canvas_));
    const double h = inq_font_height();
    string_show(p.x - w * 0.5, p.y - h * 0.5, text);
}

bool GraphicCanvasPainter::is_printing() const { return canvas_ && canvas_->is_printing(); }

// Returns an 8-bit copy with its alpha scaled by the factor, or null on failure. One sample
// becomes two and three become four, to make room for alpha; other counts stay.
std::unique_ptr<QORPixmap> GraphicCanvasPainter::blended_copy(QORPixmap& image, double factor, bool premultiplied) {
    const uint32_t spp = image.samples_per_pixel();
    const uint32_t to = spp == 1 ? 2 : spp == 3 ? 4 : spp;
    std::unique_ptr<QORPixmap> out(image.converted_to(QORPixmap::type_for(to, 8)));
    if (!out || !out->data()) return nullptr;
    // Premultiplied colours must shrink along with their alpha, so this case does not use the loop
    // below, which changes alpha alone.
    if (premultiplied) return PixOpApplyAlphaFactor(factor).apply_in_place(out.get()) ? std::move(out) : nullptr;
    const int stride = int(to);
    for (int row = 0; row < out->height(); ++row) {
        unsigned char* p = out->row(row);
        // Alpha is the last sample of a pixel, index 3 of 4. The factor must lie in 0 to 1 for the
        // result to fit a byte; 0.5 turns 255 into 127.
        for (int i = 0; i < out->width(); ++i)
            p[i * stride + stride - 1] = static_cast<unsigned char>(p[i * stride + stride - 1] * factor);
    }
    return out;
}
