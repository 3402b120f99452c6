/*
 * Runs the arithmetic operations in two phases. In init_data an operation describes its output
 * from its inputs and, where the area rule yields another area, asks both inputs again for that
 * area. In generate_data it takes the input images, lines them up on one grid, combines them and
 * gives the result to the output. Pixmaps travel as raw owning pointers: the combining functions
 * consume both arguments and return one image or null, so each exit must free what it does not
 * return.
 */
#include "ArithmeticOps.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "CDataImage.h"
#include "IntRect.h"
#include "NumericSubColumn.h"
#include "PixOpDifferenceMatte.h"
#include "PixOpImageOps.h"
#include "PixOpImgPair.h"
#include "PixOpMix.h"
#include "QORPixmap.h"
#include "XSNode.h"

namespace {

// Null covers two cases alike: no such input, or data that is not an image.
CDataImage* image_data(const CNodeOp& op, int i) {
    OpInput* in = op.input(i);
    return in != nullptr ? dynamic_cast<CDataImage*>(in->data()) : nullptr;
}

BoundIntRect area_of(const CDataImage* d) { return d != nullptr ? d->region() : BoundIntRect(); }

QORPixmap* take(CDataImage* d) { return d != nullptr ? d->take_image() : nullptr; }

// Transparent black RGBA of the rectangle's size; null when it cannot be made.
QORPixmap* new_canvas(const IntRect& r, bool sixteen) {
    // An empty or inverted rectangle yields null before any allocation, so callers must test the
    // result.
    if (r.width() <= 0 || r.height() <= 0) return nullptr;
    auto* p = new (std::nothrow) QORPixmap(r.width(), r.height(), sixteen ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    if (p == nullptr) return nullptr;
    if (p->data() == nullptr) {
        delete p;
        return nullptr;
    }
    // The zeros matter: where no image is pasted later, Add and Subtract see an operand of 0 and
    // change nothing, while Multiply and Min give 0.
    std::memset(p->data(), 0, p->data_size());
    return p;
}

bool sixteen_bit(const QORPixmap* a, const QORPixmap* b) {
    // The first image decides the depth; the second counts only when the first is missing.
    const QORPixmap* first = a != nullptr ? a : b;
    return first != nullptr && first->bits_per_sample() == 16;
}

// Areas are y up and rows run down from the maximum y, so an image sits
// max.y rows below the top of the canvas.
void draw_into(QORPixmap* canvas, const IntRect& canvas_rect, QORPixmap* image, const IntRect& image_rect) {
    if (canvas == nullptr || image == nullptr) return;
    // Example: a canvas with x from 0 to 3 and y from 0 to 2, and an image with x from 0 to 2 and
    // y from 0 to 1. The offset is (0 - 0, 2 - 1) = (0, 1), so the image lands in the lower row.
    PixOpImageOps::paste(canvas, image,
                         IntVector2(image_rect.min_x() - canvas_rect.min_x(), canvas_rect.max_y() - image_rect.max_y()));
}

// Takes ownership of p: it goes to the output image, or is deleted when the operation's own data
// is not an image.
void give(CNodeOp& op, QORPixmap* p) {
    if (auto* out = dynamic_cast<CDataImage*>(op.own_data())) {
        out->set_image(p);
    } else {
        delete p;
    }
}

// Reads component 0 of the track at the given frame; a node without tracks, an unknown id or a
// non-numeric track gives 0.0.
double track_value(CNode& node, int id, int frame) {
    auto* xs = dynamic_cast<XSNode*>(&node);
    auto* t = xs != nullptr ? dynamic_cast<NumericSubColumn*>(xs->get_sub_column(id)) : nullptr;
    return t != nullptr ? t->value(0, frame) : 0.0;
}

int frame_of(const CNodeOp& op) { return op.own_data() != nullptr ? op.own_data()->frame() : 0; }

// Both inputs asked again for the output's (new) area.
void request_both_again(CNodeOp& op, CDataImage& p, CDataImage& q, const BoundIntRect& area,
                        ProgressMonitor* progress) {
    auto* o = dynamic_cast<CDataImage*>(op.own_data());
    if (o == nullptr) return;
    // The region is set on both inputs and the output before any request is copied, because
    // copy_request_from reads the output, which must already carry the new area.
    p.set_region_and_opacity(area, false);
    o->set_region_and_opacity(area, false);
    q.set_region_and_opacity(area, false);
    p.copy_request_from(*o);
    op.request_input_again(0, progress);
    q.copy_request_from(*o);
    op.request_input_again(1, progress);
}

// Both images laid on canvases of one area (a missing one leaves its canvas
// clear), then combined into the first; takes both images, gives the first
// canvas or null.
template <class Combine>
QORPixmap* combine_on_canvases(QORPixmap* a, const BoundIntRect& ra, QORPixmap* b, const BoundIntRect& rb,
                               const BoundIntRect& area, Combine combine) {
    const bool sixteen = sixteen_bit(a, b);
    QORPixmap* c1 = new_canvas(area.rect(), sixteen);
    QORPixmap* c2 = new_canvas(area.rect(), sixteen);
    // Both canvases are needed. If either is missing the result is null, yet the clean-up below
    // still consumes a and b; deleting a null pointer does nothing.
    if (c1 != nullptr && c2 != nullptr) {
        draw_into(c1, area.rect(), a, ra.rect());
        draw_into(c2, area.rect(), b, rb.rect());
        combine(c1, c2);
    } else {
        delete c1;
        c1 = nullptr;
    }
    delete c2;
    delete a;
    delete b;
    return c1;
}

}  // namespace

// ---- the union rule ----

void QORNodeImgPairOp::init_data(ProgressMonitor* progress) {
    CDataImage* p = image_data(*this, 0);
    CDataImage* q = image_data(*this, 1);
    auto* o = dynamic_cast<CDataImage*>(own_data());
    if (o == nullptr) return;
    // The output takes its description from the first input, or from the second when the first is
    // missing.
    if (p != nullptr) {
        p->copy_description_to(*o);
    } else if (q != nullptr) {
        q->copy_description_to(*o);
    } else {
        return;
    }
    // With a single image the output keeps the description just copied, and nothing is requested
    // again.
    if (p == nullptr || q == nullptr) return;
    // The union of two areas can hold pixels that neither image covers, and these come out
    // transparent.
    o->set_opaque(false);
    const BoundIntRect u = p->region().united(q->region());
    // Asks again only when the output's region differs from the union.
    if (o->region() != u) request_both_again(*this, *p, *q, u, progress);
}

QORPixmap* QORNodeImgPairOp::combine_images(QORPixmap* a, const BoundIntRect& ra, QORPixmap* b,
                                           const BoundIntRect& rb) {
    if (a == nullptr && b == nullptr) return nullptr;
    const BoundIntRect u = ra.united(rb);
    if (u.is_empty()) {
        delete a;
        delete b;
        return nullptr;
    }
    // The fast path needs two images. A single one goes over the canvases even if its area equals
    // the union, so that combine gets a clear partner and not null; Min then yields 0.
    if (a != nullptr && b != nullptr && ra == rb) {
        combine(a, b);
        delete b;
        return a;
    }
    return combine_on_canvases(a, ra, b, rb, u, [this](QORPixmap* c1, QORPixmap* c2) { combine(c1, c2); });
}

void QORNodeImgPairOp::generate_data(ProgressMonitor*) {
    CDataImage* p = image_data(*this, 0);
    CDataImage* q = image_data(*this, 1);
    QORPixmap* a = take(p);
    QORPixmap* b = take(q);
    // A null result leaves the output data untouched. Otherwise r is the only pixmap left to own,
    // since combine_images consumed a and b.
    if (QORPixmap* r = combine_images(a, area_of(p), b, area_of(q))) give(*this, r);
}

void QORNodeImgAddOp::combine(QORPixmap* first, QORPixmap* second) { PixOpImgAdd(second).apply_in_place(first); }
void QORNodeImgMinOp::combine(QORPixmap* first, QORPixmap* second) { PixOpImgMin(second).apply_in_place(first); }
void QORNodeImgMaxOp::combine(QORPixmap* first, QORPixmap* second) { PixOpImgMax(second).apply_in_place(first); }

void QORNodeImgDiffOp::reset(CNode& node) {
    // Both thresholds are sampled at the frame of the output data, or at frame 0 when there is
    // none.
    low = track_value(node, 1, frame_of(*this));
    high = track_value(node, 2, frame_of(*this));
}

// Scales low and high from 0..1 to 0..255 and cuts off the fraction: 0.5 gives 127.5 and so 127,
// while 1.0 and above give 255.
void QORNodeImgDiffOp::combine(QORPixmap* first, QORPixmap* second) {
    // NaN and negative thresholds count as 0.
    auto threshold = [](double v) { return v > 0.0 ? static_cast<int>(std::min(255.0, v * 255.0)) : 0; };
    // The first image is passed twice because the result is written back into it.
    PixOpDifferenceMatte(threshold(low), threshold(high)).apply(first, first, second);
}

void QORNodeImgMixOp::reset(CNode& node) { ratio = track_value(node, 1, frame_of(*this)); }

void QORNodeImgMixOp::combine(QORPixmap* first, QORPixmap* second) { PixOpMix(ratio, second).apply_in_place(first); }

// ---- the intersection rule ----

void QORNodeImgMulOp::init_data(ProgressMonitor* progress) {
    CDataImage* p = image_data(*this, 0);
    CDataImage* q = image_data(*this, 1);
    auto* o = dynamic_cast<CDataImage*>(own_data());
    // Unlike the union rule there is no fallback to the second input: without a first image the
    // output's description stays as it is.
    if (o == nullptr || p == nullptr) return;
    p->copy_description_to(*o);
    if (q == nullptr) return;
    o->set_opaque(false);
    const BoundIntRect i = p->region().intersection(q->region());
    if (o->region() != i) request_both_again(*this, *p, *q, i, progress);
}

QORPixmap* QORNodeImgMulOp::multiply_images(QORPixmap* a, const BoundIntRect& ra, QORPixmap* b,
                                           const BoundIntRect& rb) {
    const BoundIntRect i = ra.intersection(rb);
    // The null tests share one exit with the empty intersection, so whichever image did arrive is
    // still freed.
    if (a == nullptr || b == nullptr || i.is_empty()) {
        delete a;
        delete b;
        return nullptr;
    }
    if (ra == rb) {
        PixOpImgMul(b).apply_in_place(a);
        delete b;
        return a;
    }
    // The canvas can be smaller than the images, so paste offsets may be negative. For areas 0..2
    // and 1..3 in both axes the canvas is the pixel 1..2; a goes to (-1, 0) and b to (0, -1).
    return combine_on_canvases(a, ra, b, rb, i,
                               [](QORPixmap* c1, QORPixmap* c2) { PixOpImgMul(c2).apply_in_place(c1); });
}

void QORNodeImgMulOp::generate_data(ProgressMonitor*) {
    CDataImage* p = image_data(*this, 0);
    CDataImage* q = image_data(*this, 1);
    QORPixmap* a = take(p);
    QORPixmap* b = take(q);
    if (QORPixmap* r = multiply_images(a, area_of(p), b, area_of(q))) give(*this, r);
}

// ---- the main-input rule ----

void QORNodeImgSubOp::init_data(ProgressMonitor*) {
    CDataImage* p = image_data(*this, 0);
    // Only the main input shapes the output; the sub image's area has no say, so no new request is
    // made.
    if (p != nullptr && own_data() != nullptr) p->copy_description_to(*own_data());
}

QORPixmap* QORNodeImgSubOp::subtract_images(QORPixmap* a, const BoundIntRect& ra, QORPixmap* b,
                                           const BoundIntRect& rb) {
    if (a == nullptr) {
        delete b;
        return nullptr;
    }
    // Tested before the empty area, so without a sub image a comes back even if ra is empty.
    if (b == nullptr) return a;
    if (ra.is_empty()) {
        delete a;
        delete b;
        return nullptr;
    }
    if (ra == rb) {
        PixOpImgSub(b).apply_in_place(a);
        delete b;
        return a;
    }
    // The sub image on the main image's grid and type; nothing is taken where
    // it does not lie.
    QORPixmap* c = new_canvas(ra.rect(), a->bits_per_sample() == 16);
    if (c != nullptr) {
        // An empty sub area leaves the canvas at zero, and subtracting zeros keeps the main image.
        if (!rb.is_empty()) draw_into(c, ra.rect(), b, rb.rect());
        PixOpImgSub(c).apply_in_place(a);
    }
    delete c;
    delete b;
    return a;
}

void QORNodeImgSubOp::generate_data(ProgressMonitor*) {
    CDataImage* p = image_data(*this, 0);
    CDataImage* q = image_data(*this, 1);
    QORPixmap* a = take(p);
    // Returns before the second image is taken, so that input keeps its pixmap.
    if (a == nullptr) return;
    QORPixmap* b = take(q);
    if (QORPixmap* r = subtract_images(a, area_of(p), b, area_of(q))) give(*this, r);
}
