/*
 * Paints the area inside a set of curves with one colour and one opacity. The curves are borrowed
 * pointers in curves_, while ids_ keeps their ids so that resolve() can look them up again in
 * another table; a fill with ids but no curves draws nothing. image() walks the knots of the
 * curves, flattens them in view space and hands a single primitive to the imager. interpolate(),
 * add() and subtract() change colour and opacity and leave the curves alone, so shape and paint
 * values can be updated separately.
 */
#include "Fill.h"

#include <algorithm>
#include <iostream>

#include "Cargo.h"
#include "FillOutlinePrimitive.h"
#include "Imager.h"
#include "ElementTraits.h"
#include "QORClass.h"
#include "QORColour.h"
#include "QORLinkedList.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"
#include "StreamRefs.h"

QOR_DEFINE_CLASS(Fill, "PaintOb", 125)

using namespace paint_flags;

namespace {
const char* const kSource = "kaldra_plugins/vector/render/renderer/src/Fill";

// A count read from a stream: refused when negative or beyond what any stream
// holds; the elements are then read one by one, so a count larger than the
// rest of the stream ends in the stream's error rather than a large allocation.
bool sound_count(QORIStream& in, int n) {
    if (in.error() != 0) return false;
    if (n < 0 || n > kCollectionMaxStoredCount) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return false;
    }
    return true;
}
}  // namespace

// curves_ and ids_ are filled in step, a null curve taking the id 0. The mask changed_ is zeroed
// last because clear_flag() and notify_changed() both mark bits in it, and PaintOb::add() would
// then pass the defaults on as if they had been set on purpose.
Fill::Fill(int n, SetSquidge* const* curves, const ColourValue& colour, const OpacityValue& opacity)
    : colour_(colour), opacity_(opacity) {
    clear_flag(kWinding);
    notify_changed();
    has_curves_ = true;
    for (int i = 0; i < n; ++i) {
        curves_.push_back(curves[i]);
        ids_.push_back(curves[i] != nullptr ? curves[i]->get_id() : 0);
    }
    changed_ = 0;
}

// The ids are copied but not the curve pointers: the copy needs resolve() or share_curves() before
// image() has anything to draw.
Fill::Fill(const Fill& o) : PaintOb(o), ids_(o.ids_), colour_(o.colour_), opacity_(o.opacity_) {}

Fill::Fill(QORIStream& in) : PaintOb(in), colour_(in), opacity_(in) {
    const int v = in.version();
    if (in.error() != 0) return;
    if (v <= 40) {
        // set_flag() and notify_changed() mark bits in changed_; putting the remembered value back
        // keeps the mask that the base class read from the stream.
        const unsigned remembered = changed_;
        if (v >= 3) {
            int rule = 0;
            in >> rule;
            // The lowest bit alone decides: a rule of 3 sets winding, a rule of 2 clears it.
            set_flag(kWinding, (rule & 1) != 0);
            notify_changed();
        } else if (v <= 0) {
            int format = 0;
            in >> format;
            if (in.error() == 0 && format != 0)
                program_error_stream(kSource, __LINE__) << "Unknown version number for Fill.\n";
        }
        read_curves(in);
        changed_ = remembered;
    } else {
        read_curves(in);
    }
    if (in.error() != 0) return;
    // Streams before 125 hold no ids, so they are taken from the curves just read; from 125 on
    // they follow with a count of their own.
    if (v < 125) {
        for (SetSquidge* c : curves_) ids_.push_back(c != nullptr ? c->get_id() : 0);
        return;
    }
    int m = 0;
    in >> m;
    if (!sound_count(in, m)) return;
    for (int i = 0; i < m && in.error() == 0; ++i) {
        long id = 0;
        in >> id;
        if (in.error() == 0) ids_.push_back(id);
    }
}

void Fill::read_curves(QORIStream& in) {
    int n = 0;
    in >> n;
    if (!sound_count(in, n)) return;
    has_curves_ = true;
    // The curves belong to the curve set read before.
    for (int i = 0; i < n && in.error() == 0; ++i) {
        SetSquidge* c = read_borrowed<SetSquidge>(in);
        if (in.error() == 0) curves_.push_back(c);
    }
}

Fill::~Fill() { release_holders(); }

// A holder is taken off its curve before it is deleted, or the curve would keep a pointer to freed
// cargo.
void Fill::release_holders() {
    QORLinkedList* h = holders_;
    holders_ = nullptr;
    if (h == nullptr) return;
    for (QORLinkOb* l = h->head(); l != nullptr; l = l->next()) {
        auto* c = dynamic_cast<SquidgeCargo*>(l->object());
        if (c == nullptr) continue;
        if (c->squidge() != nullptr) c->squidge()->remove_cargo(c);
        delete c;
    }
    h->clear();
    delete h;
}

// The order must match the stream constructor and read_curves(): base, colour, opacity, counted
// curves, counted ids.
void Fill::storer(QOROStream& out) const {
    PaintOb::storer(out);
    out.store(colour_);
    out.store(opacity_);
    out << static_cast<int>(curves_.size());
    for (SetSquidge* c : curves_) out << static_cast<const QORObject*>(c);
    out << static_cast<int>(ids_.size());
    for (long id : ids_) out << id;
}

void Fill::image(Imager& imager) {
    if ((flags_ & kOn) == 0 || curves_.empty()) return;
    const Matrix33& view = imager.view_matrix();
    const double tolerance = imager.resolution();
    // One sub-outline over every curve: with the even-odd rule an inner curve is a hole.
    SubOutline sub;
    sub.composition = 1;
    // With winding set, a curve inside another that runs the same way has winding number 2 and is
    // painted; under even-odd it counts as crossed twice and stays empty.
    sub.fill_rule = winding() ? 1 : 0;
    for (SetSquidge* c : curves_) {
        if (c == nullptr || c->head() == nullptr) continue;
        Knot* first = c->head();
        Knot* k = first;
        // The walk ends on meeting the first knot again when the curve is closed, or on a null
        // next when it is open.
        do {
            Knot* n = k->next();
            if (n == nullptr) {
                // An open curve closes straight back to its start.
                sub.pieces.push_back({transform_point(view, k->point()), transform_point(view, first->point())});
                break;
            }
            const Vector2 cubic[4] = {transform_point(view, k->point()), transform_point(view, k->out_handle()),
                                      transform_point(view, n->in_handle()), transform_point(view, n->point())};
            std::vector<Vector2> piece{cubic[0]};
            flatten_cubic(cubic, tolerance, piece);
            sub.pieces.push_back(std::move(piece));
            k = n;
        } while (k != first);
    }
    if (sub.pieces.empty()) return;
    auto* p = new (std::nothrow) FillOutlinePrimitive();
    if (p == nullptr) return;
    p->add_sub_outline(std::move(sub));
    p->colour = colour_;
    p->opacity = opacity_;
    p->non_zero = winding();
    p->finish();
    p->matte = imager.matte();
    p->invert = imager.matte_invert() ? 1 : 0;
    // The primitive passes to the imager here; nothing in this class frees it afterwards.
    imager.add_primitive(p);
}

// Computed afresh on each call, so edits to the curves show without any invalidation.
QORRectangle Fill::bounds() {
    compute();
    return bounds_;
}

bool Fill::is_valid() {
    if (!curves_.empty()) return true;
    std::cout << "Bad fill found.\n";
    return false;
}

void Fill::interpolate(const PaintOb* other, double t, bool take_flags, bool hsv) {
    PaintOb::interpolate(other, t, take_flags, hsv);
    const auto* o = dynamic_cast<const Fill*>(other);
    opacity_.opacity = t * opacity_.opacity + (o != nullptr ? (1.0 - t) * o->opacity_.opacity : 0.0);
    if (hsv) {
        QORColour mine(colour_.red, colour_.green, colour_.blue, 0.0, false);
        const QORColour theirs = o != nullptr ? QORColour(o->colour_.red, o->colour_.green, o->colour_.blue, 0.0, false)
                                              : QORColour(0.0, 0.0, 0.0, 0.0, false);
        // The share passed is that of the other colour, hence 1 - t.
        mine.interpolate_hsv(theirs, static_cast<float>(1.0 - t));
        colour_ = ColourValue(mine.red(), mine.green(), mine.blue());
    } else if (o != nullptr) {
        colour_ = ColourValue(t * colour_.red + (1.0 - t) * o->colour_.red, t * colour_.green + (1.0 - t) * o->colour_.green,
                              t * colour_.blue + (1.0 - t) * o->colour_.blue);
    } else {
        colour_ = ColourValue(t * colour_.red, t * colour_.green, t * colour_.blue);
    }
}

// Plain sums with no clamp here: opacities 0.7 and 0.6 give 1.3, which lets subtract() take the
// same amount off again.
void Fill::add(const PaintOb* other, bool take_inherited) {
    PaintOb::add(other, take_inherited);
    const auto* o = dynamic_cast<const Fill*>(other);
    if (o == nullptr) return;
    colour_ = ColourValue(colour_.red + o->colour_.red, colour_.green + o->colour_.green, colour_.blue + o->colour_.blue);
    opacity_.opacity += o->opacity_.opacity;
}

void Fill::subtract(const PaintOb* other) {
    const auto* o = dynamic_cast<const Fill*>(other);
    if (o == nullptr) return;
    colour_ = ColourValue(colour_.red - o->colour_.red, colour_.green - o->colour_.green, colour_.blue - o->colour_.blue);
    opacity_.opacity -= o->opacity_.opacity;
}

// Both lists are rebuilt together, so an index names the same curve in each. An id the table does
// not know is dropped for good: ids 4, 7, 9 without a curve 7 become 4, 9. False means that no
// curve is left.
bool Fill::resolve(SquidgeSet* set, SquidgeTable* table) {
    const long s = set != nullptr ? set->get_id() : 0;
    std::vector<SetSquidge*> found;
    std::vector<long> ids;
    for (long id : ids_) {
        SetSquidge* c = table != nullptr ? table->find_squidge(id, s) : nullptr;
        if (c == nullptr) continue;
        found.push_back(c);
        ids.push_back(id);
    }
    curves_ = std::move(found);
    ids_ = std::move(ids);
    has_curves_ = true;
    return !curves_.empty();
}

void Fill::compute() {
    if (curves_.empty() || curves_[0] == nullptr) {
        bounds_ = QORRectangle();
        return;
    }
    bounds_ = curves_[0]->bounding_box();
    for (size_t i = 1; i < curves_.size(); ++i)
        if (curves_[i] != nullptr) bounds_.unite(curves_[i]->bounding_box());
}

// The ids stay, so a later resolve() can bring the curves back.
void Fill::drop_curves() {
    curves_.clear();
    has_curves_ = false;
}

// Takes in the curves' stamps, so an edited curve shows up although the fill itself did not
// change.
int Fill::latest_stamp() const {
    int s = stamp();
    for (SetSquidge* c : curves_)
        if (c != nullptr) s = std::max(s, c->stamp());
    return s;
}

// Takes the other's pointers only when this fill has none of its own; ids_ is left as it is.
void Fill::share_curves(const Fill& other) {
    if (has_curves_ && !curves_.empty()) return;
    curves_ = other.curves_;
    has_curves_ = other.has_curves_;
}

// Ids are matched by value and curves by pointer. The result speaks for the ids alone, so it can
// be true while the curve was not loaded.
bool Fill::remove_curve(const SetSquidge* c) {
    if (c == nullptr) return false;
    const long id = c->get_id();
    const size_t before = ids_.size();
    ids_.erase(std::remove(ids_.begin(), ids_.end(), id), ids_.end());
    curves_.erase(std::remove(curves_.begin(), curves_.end(), c), curves_.end());
    return ids_.size() != before;
}

// Matched by id, so ids_ stays right without being touched.
void Fill::replace_curve(SetSquidge* c) {
    if (c == nullptr) return;
    for (SetSquidge*& k : curves_)
        if (k != nullptr && k->get_id() == c->get_id()) k = c;
}
