/*
 * Keeps a fill as a doubly linked list of regions with one colour and one opacity, and turns it
 * into a single outline primitive for the imager. Regions enter through add_region(), which hands
 * them to the fill, and the destructor deletes them unless a stream read failed before the list
 * was checked. Drawing flattens each region's curve segments into pixel-space pieces, grouped by
 * composition type. Resolving or dropping curves changes what the edges refer to and marks the
 * stored bounds stale.
 */
#include "AttachFill.h"

#include <new>

#include "FillOutlinePrimitive.h"
#include "FillRegion.h"
#include "Imager.h"
#include "PendingReads.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(AttachFill, "PaintOb", -1)

using namespace paint_flags;

AttachFill::AttachFill(const ColourValue& colour, const OpacityValue& opacity) : colour_(colour), opacity_(opacity) {}

AttachFill::AttachFill(const AttachFill& o) : PaintOb(o), colour_(0.0, 0.0, 0.0), opacity_(0.0) {
    // Each region is duplicated and appended, so the copy owns its own regions in the same order.
    // The walk stops at last_ instead of relying on a null link.
    for (FillRegion* r = o.first_; r != nullptr; r = r == o.last_ ? nullptr : r->next_) add_region(new FillRegion(*r));
}

// settled_ stays false until the links have been checked, so an early return leaves a fill whose
// destructor touches no region.
AttachFill::AttachFill(QORIStream& in) : PaintOb(in), colour_(in), opacity_(in), settled_(false) {
    if (in.error() != 0) return;
    // Last comes before first, matching the order storer() writes them.
    last_ = read_reference<FillRegion>(in);
    first_ = read_reference<FillRegion>(in);
    if (in.error() != 0) return;
    if (!regions_are_sound()) {
        program_error_stream("kaldra_plugins/vector/render/renderer/src/AttachFill", __LINE__)
            << "AttachFill: regions do not form a list\n";
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    settled_ = true;
}

bool AttachFill::regions_are_sound() const {
    // An empty list has both ends null; one null end with the other set is damage.
    if (first_ == nullptr || last_ == nullptr) return first_ == last_;
    // With no region before the first, a loop leading back to it fails the link test below. A loop
    // into the middle fails too: in A, B, C, B the second visit to B finds its previous is A, not
    // C.
    if (first_->prev_ != nullptr) return false;
    // As with the edges of a region: each next's previous is the one before,
    // so the walk ends.
    for (const FillRegion* r = first_;; r = r->next_) {
        // A region that names another fill would be deleted by both owners, and one whose own read
        // did not finish cannot be walked.
        if (r->fill_ != this || !r->settled()) return false;
        if (r == last_) return r->next_ == nullptr;
        if (r->next_ == nullptr || r->next_->prev_ != r) return false;
    }
}

AttachFill::~AttachFill() {
    if (!settled_) return;  // what a failed read made is freed by the stream
    for (FillRegion* r = last_; r != nullptr;) {
        // The previous link is read before the delete, since the region's memory is gone
        // afterwards.
        FillRegion* p = r == first_ ? nullptr : r->prev_;
        delete r;
        r = p;
    }
}

void AttachFill::storer(QOROStream& out) const {
    PaintOb::storer(out);
    out.store(colour_);
    out.store(opacity_);
    out << static_cast<const QORObject*>(last_) << static_cast<const QORObject*>(first_);
}

// Takes ownership and appends at the tail. The region must not still be in another list, because
// its old neighbours are not relinked.
void AttachFill::add_region(FillRegion* r) {
    if (r == nullptr) return;
    r->prev_ = last_;
    r->next_ = nullptr;
    if (last_ != nullptr)
        last_->next_ = r;
    else
        first_ = r;
    last_ = r;
    r->fill_ = this;
    bounds_valid_ = false;
}

namespace {
// One sub-outline of a region: its cubic segments flattened in pixels, and a
// straight piece back to the start when the ring is open.
SubOutline region_outline(const Imager& imager, FillRegion& r, QORRectangle& bounds) {
    const Matrix33& view = imager.view_matrix();
    SubOutline sub;
    sub.composition = r.composition();
    sub.invert = r.inverted();
    sub.fill_rule = r.uses_non_zero_rule() ? 1 : 0;
    RegionOutline walk(r);
    Vector2 c[4];
    while (walk.next_segment(c)) {
        const Vector2 cubic[4] = {transform_point(view, c[0]), transform_point(view, c[1]),
                                  transform_point(view, c[2]), transform_point(view, c[3])};
        // The piece is seeded with the transformed start point, which the closing step below
        // relies on when it takes the front of the first piece.
        std::vector<Vector2> piece{cubic[0]};
        flatten_cubic(cubic, imager.resolution(), piece);
        sub.pieces.push_back(std::move(piece));
    }
    if (!r.is_closed() && !sub.pieces.empty())
        sub.pieces.push_back({sub.pieces.back().back(), sub.pieces.front().front()});
    // An inverted region covers what lies outside its outline, so its extent is the whole image
    // and not the outline's box.
    if (sub.invert) {
        bounds = QORRectangle(Vector2(0, 0), Vector2(imager.width(), imager.height()));
    } else {
        const QORRectangle b = r.bounds().rect();
        // All four corners are mapped because a rotation can move the extremes to any of them.
        // Turned by 45 degrees, a unit square's min and max corners land at the same x, and only
        // the other two show its width.
        bounds = QORRectangle(transform_point(view, b.inq_min()), transform_point(view, b.inq_max()),
                              transform_point(view, b.inq_min_x_max_y()), transform_point(view, b.inq_max_x_min_y()));
    }
    return sub;
}
}  // namespace

void AttachFill::image(Imager& imager) {
    if ((flags_ & kOn) == 0) return;
    auto* p = new (std::nothrow) FillOutlinePrimitive();
    if (p == nullptr) return;
    // Exclusive-or regions first, then unions, then intersections.
    QORRectangle bounds;
    bool any = false;
    // One pass over the list per composition type groups the regions while keeping list order
    // within a type; a region with a type outside 0 to 3 is not drawn.
    for (int type = 0; type <= 3; ++type)
        for (FillRegion* r = first_; r != nullptr; r = r == last_ ? nullptr : r->next()) {
            if (r->composition() != type) continue;
            QORRectangle b;
            p->add_sub_outline(region_outline(imager, *r, b));
            // The first region sets the bounds whatever its type, as there is nothing yet to
            // combine with. After that, type 2 narrows them: x from 0 to 10 met by 5 to 20 leaves
            // 5 to 10, and no overlap leaves an empty rectangle.
            if (!any)
                bounds = b;
            else if (type == 2)
                bounds = bounds.overlaps(b) ? bounds.intersection(b) : QORRectangle();
            else
                bounds.unite(b);
            any = true;
        }
    if (!any) {
        // Nothing was added, so the primitive never reaches the imager and has to be freed here.
        delete p;
        return;
    }
    p->colour = colour_;
    p->opacity = opacity_;
    p->non_zero = winding();
    p->finish();
    p->bounds = bounds;
    p->matte = imager.matte();
    p->invert = imager.matte_invert() ? 1 : 0;
    imager.add_primitive(p);
}

QORRectangle AttachFill::bounds() {
    // Recomputed on every call, without consulting bounds_valid_.
    compute();
    return bounds_.rect();
}

void AttachFill::compute() {
    BoundRect b;
    for (FillRegion* r = last_; r != nullptr; r = r == first_ ? nullptr : r->prev()) b.unite(r->bounds());
    bounds_ = b;
    bounds_valid_ = true;
}

void AttachFill::add(const PaintOb* other, bool take_inherited) {
    // The base part is added even when the other paint is not an AttachFill; colour and opacity
    // are then left alone.
    PaintOb::add(other, take_inherited);
    const auto* o = dynamic_cast<const AttachFill*>(other);
    if (o == nullptr) return;
    // Channels are summed without clamping here, so that adding a difference made by subtract()
    // restores the value it was taken from, within rounding. Regions are not merged.
    colour_ = ColourValue(colour_.red + o->colour_.red, colour_.green + o->colour_.green, colour_.blue + o->colour_.blue);
    opacity_.opacity += o->opacity_.opacity;
}

void AttachFill::subtract(const PaintOb* other) {
    const auto* o = dynamic_cast<const AttachFill*>(other);
    if (o == nullptr) return;
    colour_ = ColourValue(colour_.red - o->colour_.red, colour_.green - o->colour_.green, colour_.blue - o->colour_.blue);
    opacity_.opacity -= o->opacity_.opacity;
}

bool AttachFill::resolve(SquidgeSet* set, SquidgeTable* table) {
    for (FillRegion* r = last_; r != nullptr; r = r == first_ ? nullptr : r->prev())
        r->for_each_edge([&](RegionEdge* e) { e->remap(set, table); });
    // Remapped edges may lie on different curves, so the extent found earlier no longer holds.
    bounds_valid_ = false;
    return true;
}

// Only the edges' references are cleared; the regions and edges stay in the list.
void AttachFill::drop_curves() {
    for (FillRegion* r = last_; r != nullptr; r = r == first_ ? nullptr : r->prev())
        r->for_each_edge([](RegionEdge* e) { e->clear_references(); });
    bounds_valid_ = false;
}
