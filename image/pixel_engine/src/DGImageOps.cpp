// The operations of DGImage: placement and clipping, engine dispatch, and the
// fall-back to the generic paths.
#include <algorithm>
#include <cmath>

#include "DGGenericPaths.h"
#include "DGImage.h"
#include "DGOpEngine.h"
#include "DGSampling.h"
#include "Matrix.h"

namespace {

// Picks the engine slot in placed_operation. The choice between laying over and replacing is not
// here but in the flag passed beside it; for kMatteAt the same flag asks for the inverted matte.
enum PlacedOp { kDrawAt, kCompositeAt, kMatteAt };

bool finite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The pixels of such a raster are reached through engines alone, so each operation below reports a
// failure instead of running a generic path when its destination has this flag.
bool no_direct_access(DGImageRecord& r) { return (r.flags & DG_NO_DIRECT_ACCESS) != 0; }

// The corner test of drawAffine: all three corners collinear with the origin,
// or the corners themselves collinear (a map without an inverse).
bool degenerate_corners(const double* p) {
    // The last test is the cross product of the two edges that leave corner 1. For (0,0), (0,10),
    // (20,10) it is (0-10)*(20-0) - (10-10)*(0-0) = -200, so that map is accepted. The comparisons
    // with zero are exact, so a very thin parallelogram still passes.
    const double x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3], x2 = p[4], y2 = p[5];
    if (x0 * y1 - y0 * x1 == 0 && x0 * y2 - y0 * x2 == 0 && x1 * y2 - y1 * x2 == 0) return true;
    return (y0 - y1) * (x2 - x1) - (y2 - y1) * (x0 - x1) == 0;
}

// True when the corners run (x,y), (x,y+h), (x+w,y+h) with positive w and h, the order drawIn
// passes to drawAffine. Rotated, skewed and mirrored maps all fail it.
bool upright(const double* p) {
    return p[0] == p[2] && p[1] < p[3] && p[3] == p[5] && p[2] < p[4];
}

}  // namespace

DGImage::SourceRect DGImage::effective_source() {
    // Kept inside the image whatever the stored rectangle holds (the base-class
    // setter stores it unclamped).
    const int W = width(), H = height();
    // The origin is clamped first, because the size limits depend on it. In an image 100 wide, a
    // stored x of 120 becomes 100 and leaves a width of at most 0. A stored negative size passes
    // through, so callers that divide by w or h must first test for values above zero.
    SourceRect r;
    r.x = std::clamp(source_x_, 0, W);
    r.y = std::clamp(source_y_, 0, H);
    r.w = std::min(source_width_, W - r.x);
    r.h = std::min(source_height_, H - r.y);
    return r;
}

// A raster with direct access must have pixels; one without may have a null data pointer, as an
// engine does its reading or writing. The operations ask this before begin_access, so their early
// return has no access to close.
bool DGImage::usable(DGBitmap& dst) {
    DGImageRecord& d = dst.record();
    DGImageRecord& s = record();
    if (!no_direct_access(d) && !d.data) return false;
    if (!no_direct_access(s) && !s.data) return false;
    return true;
}

// Points the record's cursor at the source pixel named by the placement. It must run before
// find_op_engine, because an engine copies the record when it is built and would keep the old
// cursor. The clamp holds the address on the last column and row at the furthest.
void DGImage::set_source_cursor() {
    DGImageRecord& r = record();
    if (no_direct_access(r) || !r.data) return;
    const int64_t x = std::clamp(placement_x_, 0, std::max(r.width - 1, 0));
    const int64_t y = std::clamp(placement_y_, 0, std::max(r.height - 1, 0));
    // Bit-packed pixels are located by counting bits from the start of the raster, with rows
    // following each other without padding. With 1 channel of 1 bit and a width of 16, pixel (8,1)
    // is bit 24, so byte 3.
    if (r.flags & DG_BIT_PACKED)
        r.cursor = r.data + (y * r.width + x) * r.channels * r.bits_per_channel / 8;
    else
        r.cursor = r.data + y * r.bytes_per_row + x * r.bytes_per_pixel;
}

// Common body of drawAt, compositeAt and matteAt: clip, record the placement in the members the
// engines read, then try an engine and after it the generic path. A result of 1 says that the
// rasters could be used, also when clipping leaves nothing to draw.
int DGImage::placed_operation(int x, int y, DGBitmap& dst, int op, bool flag) {
    if (!usable(dst)) return 0;
    dst.begin_access();
    const SourceRect sr = effective_source();
    int ox, oy, cw, ch;
    const bool remains = dst.clip_to(x, y, std::min(width(), sr.w), std::min(height(), sr.h), ox, oy, cw, ch);
    placement_x_ = ox;
    placement_y_ = oy;
    clipped_width_ = cw;
    clipped_height_ = ch;
    if (remains) {
        // The clip gives an offset within the drawn area; adding the source origin turns it into a
        // source pixel. With 3 columns clipped off and a source rectangle starting at 10, reading
        // begins at column 13.
        placement_x_ += sr.x;
        placement_y_ += sr.y;
        set_source_cursor();
        DGImageRecord& d = dst.record();
        // compositeAt asks for the plain engine even when the destination is filtered; the other
        // two ask for the filtered one first.
        const bool filtered = op != kCompositeAt && dst.filtered();
        std::unique_ptr<DGOpEngine> engine = find_op_engine(d.type, filtered);
        if (op == kMatteAt) {
            // A matte has no generic path, so a missing filtered engine is replaced by the plain
            // one before a failure is reported.
            if (!engine && filtered) engine = find_op_engine(d.type, false);
            if (engine) engine->matteAt(d, flag ? 1 : 0);
            else report_dg_failure("matteAt");
        } else {
            if (engine) {
                if (op == kDrawAt) engine->drawAt(d);
                else if (flag) engine->compositeAtReplace(d);
                else engine->compositeAt(d);
            }
            // An engine that lacks this operation sets not_handled and has drawn nothing, so the
            // generic path can start afresh from the same placement.
            if (!engine || engine->not_handled()) {
                if (no_direct_access(d)) report_dg_failure(op == kDrawAt ? "drawAt" : "compositeAt");
                else dg_generic::placed(*this, dst, op == kDrawAt ? dg_generic::write
                                                     : flag           ? dg_generic::put
                                                                      : dg_generic::over);
            }
        }
    }
    dst.end_access();
    return 1;
}

int DGImage::drawAt(int x, int y, DGBitmap& dst) { return placed_operation(x, y, dst, kDrawAt, false); }

// Without alpha, laying over and replacing both come down to a plain copy, so the call goes to
// drawAt and its engines.
int DGImage::compositeAt(int x, int y, DGBitmap& dst, bool replace) {
    if (!bitmap().has_alpha()) return drawAt(x, y, dst);
    return placed_operation(x, y, dst, kCompositeAt, replace);
}

int DGImage::matteAt(int x, int y, DGBitmap& dst, bool invert) {
    return placed_operation(x, y, dst, kMatteAt, invert);
}

// Common body of drawIn and compositeIn once a real scaling is needed. The clip works on whole
// pixels, while the engine and the generic path receive the unrounded rectangle and so keep the
// exact scale.
int DGImage::scaled_operation(double x, double y, double w, double h, DGBitmap& dst, int mode) {
    if (!usable(dst)) return 0;
    dst.begin_access();
    const SourceRect sr = effective_source();
    // Both edges are rounded, not the origin and the width, so that two rectangles meeting at the
    // same coordinate also meet at the same pixel, without gap or overlap.
    const int x0 = dg_round(x), y0 = dg_round(y), x1 = dg_round(x + w), y1 = dg_round(y + h);
    int ox, oy, cw, ch;
    const bool remains = dst.clip_to(x0, y0, x1 - x0, y1 - y0, ox, oy, cw, ch);
    placement_x_ = ox;
    placement_y_ = oy;
    clipped_width_ = cw;
    clipped_height_ = ch;
    // With sr.x 10, sr.w 20 and w 40, the source window starts 10 * 40 / 20 = 20 destination
    // pixels into the scaled image, and the clip offset is added to that. The division is why
    // callers must rule out an empty source rectangle first.
    if (remains) {
        // The source offset scaled into destination pixels.
        placement_x_ = dg_trunc(sr.x * w / sr.w) + ox;
        placement_y_ = dg_trunc(sr.y * h / sr.h) + oy;
        set_source_cursor();
        DGImageRecord& d = dst.record();
        std::unique_ptr<DGOpEngine> engine = find_op_engine(d.type, false);
        if (engine) {
            if (mode == dg_generic::write) engine->drawIn(d, x, y, w, h);
            else if (mode == dg_generic::put) engine->compositeInReplace(d, x, y, w, h);
            else engine->compositeIn(d, x, y, w, h);
        }
        if (!engine || engine->not_handled()) {
            if (no_direct_access(d)) report_dg_failure(mode == dg_generic::write ? "drawIn" : "compositeIn");
            else dg_generic::scaled(*this, dst, x, y, w, h, mode);
        }
    }
    dst.end_access();
    return 1;
}

// Chooses the cheapest route that fits: one to one, affine for a filtered destination, or plain
// scaling. An empty source rectangle or a non-finite argument returns 0 before the destination is
// touched.
int DGImage::drawIn(double x, double y, double w, double h, DGBitmap& dst) {
    const SourceRect sr = effective_source();
    if (sr.w <= 0 || sr.h <= 0 || !finite({x, y, w, h})) return 0;
    if (width() == w && height() == h) return drawAt(dg_round(x), dg_round(y), dst);
    // This cannot loop, although drawAffine calls drawIn for upright maps: it does so only for
    // destinations that are not filtered. Sources marked DG_RASTERISE_FIRST stay on the scaling
    // route, which rasterised_affine relies on when it calls drawIn.
    if (dst.filtered() && !(record().flags & DG_RASTERISE_FIRST)) return drawAffine(x, y, x, y + h, x + w, y + h, dst);
    return scaled_operation(x, y, w, h, dst, dg_generic::write);
}

// Follows the same routes as drawIn, with the replace flag carried along each of them. A source
// without alpha is handed to drawIn before any other check, since drawIn makes the same checks
// itself.
int DGImage::compositeIn(double x, double y, double w, double h, DGBitmap& dst, bool replace) {
    if (!bitmap().has_alpha()) return drawIn(x, y, w, h, dst);
    const SourceRect sr = effective_source();
    if (sr.w <= 0 || sr.h <= 0 || !finite({x, y, w, h})) return 0;
    if (width() == w && height() == h) return compositeAt(dg_round(x), dg_round(y), dst, replace);
    if (dst.filtered() && !(record().flags & DG_RASTERISE_FIRST))
        return compositeAffine(x, y, x, y + h, x + w, y + h, dst, replace);
    return scaled_operation(x, y, w, h, dst, replace ? dg_generic::put : dg_generic::over);
}

// The opening of both warped operations: the bounding box, a pixel wider each
// way when filtering, clipped to the destination, and the placement recorded.
// True when some of it remains.
bool DGImage::clip_warped_box(int left, int bottom, int box_w, int box_h, DGBitmap& dst) {
    // The box grows by one pixel on each side, so the origin moves by 1 and the size by 2: a box
    // from 5 with width 10 becomes one from 4 with width 12.
    if (dst.filtered()) {
        left -= 1;
        bottom -= 1;
        box_w += 2;
        box_h += 2;
    }
    int ox, oy, cw, ch;
    const bool remains = dst.clip_to(left, bottom, box_w, box_h, ox, oy, cw, ch);
    placement_x_ = ox;
    placement_y_ = oy;
    clipped_width_ = cw;
    clipped_height_ = ch;
    return remains;
}

// Expects corners that drawAffine or compositeAffine has already found finite and not degenerate.
// Unlike the placed and scaled operations it sets no source cursor; the engine gets the corners
// themselves and works out the mapping from them.
int DGImage::affine_operation(const double* p, DGBitmap& dst, int mode) {
    if (!usable(dst)) return 0;
    dst.begin_access();
    // Three corners fix the parallelogram, and the fourth is corner 2 - corner 1 + corner 0:
    // (0,0), (0,10), (20,10) give (20,0). It has to be in the bounds, since in a rotated image it
    // can be the outermost one.
    const double x3 = p[4] - p[2] + p[0], y3 = p[5] - p[3] + p[1];
    const double min_x = std::min({p[0], p[2], p[4], x3}), max_x = std::max({p[0], p[2], p[4], x3});
    const double min_y = std::min({p[1], p[3], p[5], y3}), max_y = std::max({p[1], p[3], p[5], y3});
    // Rounding outwards keeps partly covered pixels in the box: an extent from 2.3 to 7.1 gives
    // left 2 and width 8 - 2 = 6.
    const int left = dg_trunc(std::floor(min_x)), bottom = dg_trunc(std::floor(min_y));
    const int box_w = dg_trunc(std::ceil(max_x)) - left, box_h = dg_trunc(std::ceil(max_y)) - bottom;
    const bool filtered = dst.filtered();
    if (clip_warped_box(left, bottom, box_w, box_h, dst)) {
        DGImageRecord& d = dst.record();
        std::unique_ptr<DGOpEngine> engine;
        // A filtered composite uses an engine only between two DG_RGBA8 images.
        if (mode == dg_generic::write || !filtered || (type() == DG_RGBA8 && d.type == DG_RGBA8))
            engine = find_op_engine(d.type, filtered);
        if (engine) {
            if (mode == dg_generic::write) engine->drawAffine(d, p[0], p[1], p[2], p[3], p[4], p[5]);
            else if (mode == dg_generic::put) engine->compositeAffineReplace(d, p[0], p[1], p[2], p[3], p[4], p[5]);
            else engine->compositeAffine(d, p[0], p[1], p[2], p[3], p[4], p[5]);
        }
        // Also reached when no engine was looked up, as for a filtered composite between other
        // types; the generic path then does the work.
        if (!engine || engine->not_handled()) {
            if (no_direct_access(d)) report_dg_failure(mode == dg_generic::write ? "drawAffine" : "compositeAffine");
            else dg_generic::affine(*this, dst, p, mode);
        }
    }
    dst.end_access();
    return 1;
}

// For sources marked DG_RASTERISE_FIRST: draws them upright into a temporary DG_RGBA8 image at
// about their final size, then warps that image with the same corners.
int DGImage::rasterised_affine(const double* p, DGBitmap& dst, int mode) {
    const SourceRect sr = effective_source();
    // The width is the length of the edge from corner 1 to corner 2, the height that from corner 1
    // to corner 0, so rotation does not change them. The cap at the source size leaves any
    // enlargement to the warp: a 50-pixel source stretched to 200 is rasterised at 50.
    const int w = std::min(dg_trunc(std::hypot(p[4] - p[2], p[5] - p[3])), sr.w);
    const int h = std::min(dg_trunc(std::hypot(p[0] - p[2], p[1] - p[3])), sr.h);
    if (w <= 0 || h <= 0) return 1;  // less than a pixel across: nothing to draw
    DGImage temporary(DG_RGBA8, nullptr, w, h);
    if (!temporary.record().data) return 0;
    drawIn(0, 0, w, h, temporary.bitmap());
    if (mode == dg_generic::write) temporary.drawAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst);
    else temporary.compositeAffine(p[0], p[1], p[2], p[3], p[4], p[5], dst, mode == dg_generic::put);
    return 1;
}

// Corners are the images of the source rectangle's (x,y), (x,y+h) and (x+w,y+h), in that order.
// The checks come first because every later route, including the rasterising one, assumes a finite
// map with an inverse.
int DGImage::drawAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst) {
    const double p[6] = {x0, y0, x1, y1, x2, y2};
    if (!finite({x0, y0, x1, y1, x2, y2}) || degenerate_corners(p)) return 0;
    // An upright map on an unfiltered destination is a plain rectangle, so drawIn can take it, and
    // from there even the one-to-one copy.
    if (!dst.filtered() && upright(p)) return drawIn(x0, y0, x2 - x0, y2 - y0, dst);
    if (record().flags & DG_RASTERISE_FIRST) return rasterised_affine(p, dst, dg_generic::write);
    return affine_operation(p, dst, dg_generic::write);
}

int DGImage::compositeAffine(double x0, double y0, double x1, double y1, double x2, double y2, DGBitmap& dst,
                             bool replace) {
    // An opaque source becomes a plain draw only on an unfiltered destination; on a filtered one
    // it stays a composite and keeps its mode.
    if (!bitmap().has_alpha() && !dst.filtered()) return drawAffine(x0, y0, x1, y1, x2, y2, dst);
    const double p[6] = {x0, y0, x1, y1, x2, y2};
    if (!finite({x0, y0, x1, y1, x2, y2}) || degenerate_corners(p)) return 0;
    if (!dst.filtered() && upright(p)) return compositeIn(x0, y0, x2 - x0, y2 - y0, dst, replace);
    const int mode = replace ? dg_generic::put : dg_generic::over;
    if (record().flags & DG_RASTERISE_FIRST) return rasterised_affine(p, dst, mode);
    return affine_operation(p, dst, mode);
}

// Maps the corners of the source rectangle through the matrix to find the area to draw, and hands
// maps without perspective to the affine methods. The mode decides between draw, over and put
// throughout.
int DGImage::transformed_operation(const Matrix33& m, DGBitmap& dst, int mode) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(m.at(r, c))) return 0;
    const SourceRect sr = effective_source();
    // Corners 0, 1 and 2 follow the order drawAffine expects, so they can be passed on as they
    // are; corner 3 closes the rectangle.
    const double cx[4] = {double(sr.x), double(sr.x), double(sr.x) + sr.w, double(sr.x) + sr.w};
    const double cy[4] = {double(sr.y), double(sr.y) + sr.h, double(sr.y) + sr.h, double(sr.y)};
    double X[4], Y[4], Wc[4];
    bool in_front = true;
    for (int i = 0; i < 4; ++i) {
        X[i] = m.at(0, 0) * cx[i] + m.at(0, 1) * cy[i] + m.at(0, 2);
        Y[i] = m.at(1, 0) * cx[i] + m.at(1, 1) * cy[i] + m.at(1, 2);
        Wc[i] = m.at(2, 0) * cx[i] + m.at(2, 1) * cy[i] + m.at(2, 2);
        // Written as a negated comparison so that a NaN also counts as not in front. Dividing by a
        // weight near or below zero would throw the corner far off or to the wrong side.
        if (!(Wc[i] >= 1e-6)) in_front = false;
    }
    // Stands when some corner is not in front: its projection then says nothing about the extent,
    // so a box of two million pixels each way is left for the clip to cut down to the destination.
    int left = -1000000, bottom = -1000000, box_w = 2000000, box_h = 2000000;
    if (in_front) {
        for (int i = 0; i < 4; ++i) {
            X[i] /= Wc[i];
            Y[i] /= Wc[i];
        }
        // With these two entries zero the weight is the same at every corner, so the map is affine
        // after the division: a last entry of 2 simply halves the coordinates. This comes before
        // the DG_RASTERISE_FIRST test because the affine methods make that test themselves.
        if (m.at(2, 0) == 0 && m.at(2, 1) == 0) {
            if (mode == dg_generic::write) return drawAffine(X[0], Y[0], X[1], Y[1], X[2], Y[2], dst);
            return compositeAffine(X[0], Y[0], X[1], Y[1], X[2], Y[2], dst, mode == dg_generic::put);
        }
        // Finite matrix entries can still overflow when multiplied or divided by a small weight.
        // The affine route needs no such check here, since drawAffine and compositeAffine make it.
        if (!finite({X[0], X[1], X[2], X[3], Y[0], Y[1], Y[2], Y[3]})) return 0;
    }
    if (record().flags & DG_RASTERISE_FIRST) return rasterised_transformed(m, dst, mode);
    if (in_front) {
        left = dg_trunc(std::floor(std::min({X[0], X[1], X[2], X[3]})));
        bottom = dg_trunc(std::floor(std::min({Y[0], Y[1], Y[2], Y[3]})));
        box_w = dg_trunc(std::ceil(std::max({X[0], X[1], X[2], X[3]}))) - left;
        box_h = dg_trunc(std::ceil(std::max({Y[0], Y[1], Y[2], Y[3]}))) - bottom;
    }
    if (!usable(dst)) return 0;
    dst.begin_access();
    const bool filtered = dst.filtered();
    if (clip_warped_box(left, bottom, box_w, box_h, dst)) {
        DGImageRecord& d = dst.record();
        std::unique_ptr<DGOpEngine> engine;
        // A filtered composite always takes the generic path.
        if (mode == dg_generic::write || !filtered) engine = find_op_engine(d.type, filtered);
        if (engine) {
            if (mode == dg_generic::write) engine->drawTransformed(d, m);
            else if (mode == dg_generic::put) engine->compositeTransformedReplace(d, m);
            else engine->compositeTransformed(d, m);
        }
        if (!engine || engine->not_handled()) {
            if (no_direct_access(d))
                report_dg_failure(mode == dg_generic::write ? "drawTransformed" : "compositeTransformed");
            else dg_generic::projective(*this, dst, m, mode);
        }
    }
    dst.end_access();
    return 1;
}

// Sources that only engines can read are drawn whole, one to one, into a
// temporary DG_RGBA8 image of their size, which then takes the projective path
// with the same source rectangle, so that the matrix means the same.
int DGImage::rasterised_transformed(const Matrix33& m, DGBitmap& dst, int mode) {
    // The temporary has the full image size, not that of the source rectangle, because the matrix
    // is expressed in source image coordinates.
    DGImage temporary(DG_RGBA8, nullptr, width(), height());
    if (!temporary.record().data) return 0;
    // drawAt honours the source rectangle, so it is widened to the whole image for this one draw.
    // The four saved values must go back before returning, or later operations on this image would
    // read the wrong window.
    const int32_t x = source_x_, y = source_y_, w = source_width_, h = source_height_;
    source_x_ = 0;
    source_y_ = 0;
    source_width_ = width();
    source_height_ = height();
    drawAt(0, 0, temporary.bitmap());
    source_x_ = x;
    source_y_ = y;
    source_width_ = w;
    source_height_ = h;
    temporary.source_x_ = x;
    temporary.source_y_ = y;
    temporary.source_width_ = w;
    temporary.source_height_ = h;
    return temporary.transformed_operation(m, dst, mode);
}

int DGImage::drawTransformed(const Matrix33& m, DGBitmap& dst) { return transformed_operation(m, dst, dg_generic::write); }

int DGImage::drawTransformed(const Matrix44& m, DGBitmap& dst) {
    // Drops the third row and column, which treats the image as lying in the plane z = 0 and
    // ignores the resulting depth. The translation comes from column 3 and the perspective from
    // row 3.
    const Matrix33 flat(m.at(0, 0), m.at(0, 1), m.at(0, 3), m.at(1, 0), m.at(1, 1), m.at(1, 3), m.at(3, 0),
                        m.at(3, 1), m.at(3, 3));
    return drawTransformed(flat, dst);
}

int DGImage::compositeTransformed(const Matrix33& m, DGBitmap& dst, bool replace) {
    if (!bitmap().has_alpha() && !dst.filtered()) return drawTransformed(m, dst);
    return transformed_operation(m, dst, replace ? dg_generic::put : dg_generic::over);
}

// Tries an engine for rasters of equal size, then falls back to drawing at the origin. The two
// records may share one block of memory, in which case ownership may have to move to the
// destination.
int DGImage::convert(DGImage& destination) {
    DGImageRecord& s = record();
    DGImageRecord& d = destination.record();
    const bool shared = s.data && s.data == d.data;
    if (shared && s.size_bytes < d.size_bytes) return 0;  // no conversion in place to a larger raster
    if (s.width == d.width && s.height == d.height) {
        std::unique_ptr<DGOpEngine> engine = find_op_engine(d.type, destination.bitmap().filtered());
        if (engine) {
            engine->convert(d);
            if (!engine->not_handled()) return 1;
        } else {
            report_dg_failure("convert");
        }
    }
    // Only an engine can write a raster without direct access: a failed encode
    // is a failed conversion, not a plain draw that writes nothing.
    if (no_direct_access(d)) return 0;
    // Reached when the sizes differ, when there is no engine or when the engine declined. With
    // different sizes this copies the part that fits and does not scale.
    drawAt(0, 0, destination.bitmap());
    // The converted pixels now belong to the destination. The shared block keeps
    // its size, so that neither record ever describes more memory than it has.
    if (shared && d.size_bytes < s.size_bytes && s.owns_data) {
        s.owns_data = 0;
        d.owns_data = 1;
    }
    return 1;
}

// Has no generic path: the reduction is done by an engine or reported as failed, and unlike the
// drawing operations the result tells which.
int DGImage::reduceBy(int shift, DGBitmap& dst, int row) {
    if (shift <= 0) return 0;
    dst.begin_access();
    const SourceRect sr = effective_source();
    // The source width divided by 2^shift, rounded up so that a partial last block still gets a
    // pixel: width 5 and shift 2 give (5 + 3) >> 2 = 2. From shift 31 on, one block covers any
    // positive int width, and the shortcut avoids shifting by too many bits.
    const int64_t expected =
        sr.w <= 0 ? 0 : shift >= 31 ? 1 : (int64_t(sr.w) + (int64_t(1) << shift) - 1) >> shift;
    bool handled = false;
    DGImageRecord& d = dst.record();
    if (d.width == expected) {
        std::unique_ptr<DGOpEngine> engine = find_op_engine(d.type, dst.filtered());
        if (engine) {
            engine->reduceBy(d, shift, row);
            handled = !engine->not_handled();
        }
    }
    if (!handled) report_dg_failure("reduceBy");
    dst.end_access();
    return handled ? 1 : 0;
}
