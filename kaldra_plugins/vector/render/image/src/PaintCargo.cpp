/*
 * Carries what happens to a curve or bead over to the fill or stroke lying on it. A changed curve
 * invalidates the paint, a moved bead is placed again on its stroke, and a curve or bead that goes
 * away is taken out of the paint. Cargo and paint point at each other, so the endings here cut the
 * pointers before deleting what they name. Some bead events also go to the observer in g_observer,
 * when one is installed.
 */
#include "PaintCargo.h"

#include <cmath>

#include "Fill.h"
#include "PaintSet.h"
#include "QORLinkedList.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "Stroke.h"

namespace {
BeadCargoObserver* g_observer = nullptr;

// Expands along the first row. Scaling x by 2 and y by 3 gives 2 * (3 * 1 - 0) = 6.
double determinant(const Matrix33& m) {
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}
}  // namespace

BeadCargoObserver* bead_cargo_observer() { return g_observer; }

BeadCargoObserver* set_bead_cargo_observer(BeadCargoObserver* o) {
    BeadCargoObserver* old = g_observer;
    g_observer = o;
    return old;
}

void FillCurveCargo::set_squidge(SetSquidge* s) {
    SquidgeCargo::set_squidge(s);
    if (fill_ != nullptr && s != nullptr) fill_->replace_curve(s);
}

void FillCurveCargo::curve_reshaped() {
    Fill* f = fill_;
    if (f == nullptr) return;
    // The curve deletes this cargo next: the fill lets go of both.
    fill_ = nullptr;
    f->remove_curve(squidge());
    f->notify_changed();
    // The holders list lasts only while the fill has both curves and cargo. When either runs out,
    // the list is deleted and the fill's pointer to it cleared.
    if (QORLinkedList* h = f->holders()) {
        h->remove(this);
        if (f->curve_count() == 0 || h->is_empty()) {
            // Cargo still on other curves stays theirs; it no longer names the fill.
            for (QORLinkOb* l = h->head(); l != nullptr; l = l->next())
                static_cast<FillCurveCargo*>(l->object())->fill_ = nullptr;
            delete h;
            f->set_holders(nullptr);
        }
    }
}

void FillCurveCargo::curve_changed() {
    if (fill_ != nullptr) fill_->invalidate();
}

StrokeCurveCargo::~StrokeCurveCargo() {
    // The comparison keeps a cargo that was replaced as holder from clearing its successor's
    // place.
    if (stroke_ != nullptr && stroke_->curve_holder() == this) stroke_->set_curve_holder(nullptr);
}

void StrokeCurveCargo::curve_changed() {
    if (stroke_ != nullptr) stroke_->invalidate();
}

void StrokeCurveCargo::curve_reshaped() {
    if (stroke_ != nullptr && stroke_->curve_holder() == this) stroke_->set_curve_holder(nullptr);
    // With this cleared too, the destructor leaves the stroke alone.
    stroke_ = nullptr;
}

StrokeBeadCargo::~StrokeBeadCargo() {
    if (stroke_bead_ != nullptr && stroke_bead_->cargo() == this) stroke_bead_->set_cargo(nullptr);
}

void StrokeBeadCargo::bead_evaluating() {
    if (g_observer != nullptr && stroke_bead_ != nullptr) g_observer->bead_evaluating(stroke_bead_);
}

void StrokeBeadCargo::bead_refreshed() {
    if (g_observer != nullptr && stroke_bead_ != nullptr) g_observer->bead_refreshed(stroke_bead_);
}

void StrokeBeadCargo::bead_moved() {
    if (stroke_bead_ == nullptr || stroke_bead_->stroke() == nullptr) return;
    Stroke* s = stroke_bead_->stroke();
    // A bead that can take no place is dropped, and this cargo with it:
    // nothing of this is touched after.
    s->reposition_bead(stroke_bead_, false);
    s->notify_changed();
}

void StrokeBeadCargo::transformed(const Matrix33& m) {
    if (stroke_bead_ == nullptr) return;
    Stroke* s = stroke_bead_->stroke();
    // The determinant itself goes to scale_widths: doubling both x and y gives 4. Zero, or a value
    // within 0.00001 of 1, leaves the widths as they are, so plain moves and rotations stop here.
    const double d = determinant(m);
    if (d == 0.0 || std::fabs(d - 1.0) <= 0.00001 || s == nullptr || (s->flags() & paint_flags::kAutoScale) == 0)
        return;
    stroke_bead_->scale_widths(d);
    stroke_bead_->notify_changed();
    if (auto* set = dynamic_cast<BasePaintSet*>(s->owner())) set->set_touched();
}

void StrokeBeadCargo::detaching() {
    StrokeBead* b = stroke_bead_;
    // Both links are cut first, so that deleting the bead below cannot reach back into this cargo,
    // nor this cargo's destructor into the bead.
    stroke_bead_ = nullptr;
    if (b == nullptr) return;
    b->set_cargo(nullptr);
    // Told while the bead is still in its stroke.
    if (g_observer != nullptr) g_observer->bead_going(b);
    Stroke* s = b->stroke();
    if (s != nullptr) {
        s->remove_bead(b);
        s->notify_changed();
    }
    delete b;
    if (s != nullptr && s->first_bead() == nullptr) {
        // The stroke is used again right after this call, so an observer must not delete it here.
        if (g_observer != nullptr) g_observer->stroke_empty(s);
        if (SquidgeCargo* h = s->curve_holder()) {
            // Cleared before the delete so that the holder's destructor finds nothing to undo; the
            // curve then drops the cargo so as not to keep a pointer to it.
            s->set_curve_holder(nullptr);
            if (h->squidge() != nullptr) h->squidge()->remove_cargo(h);
            delete h;
        }
    }
}

void StrokeBeadCargo::select_request(int on) {
    if (stroke_bead_ == nullptr || stroke_bead_->stroke() == nullptr) return;
    // A request on one bead spreads to the whole stroke. Beads already in the wanted state are
    // passed over, as are those not lying on a SetBead.
    for (StrokeBead* b = stroke_bead_->stroke()->first_bead(); b != nullptr; b = b->next()) {
        auto* sb = dynamic_cast<SetBead*>(b->bead());
        if (sb == nullptr) continue;
        if (on != 0 && !sb->is_selected())
            sb->select(false);
        else if (on == 0 && sb->is_selected())
            sb->deselect();
    }
}

bool StrokeBeadCargo::display_query() const {
    return stroke_bead_ != nullptr && stroke_bead_->stroke() != nullptr &&
           stroke_bead_->stroke()->display_paint() != nullptr;
}

Matrix33 StrokeBeadCargo::transform_query() const {
    if (g_observer != nullptr && stroke_bead_ != nullptr) return g_observer->transform_for(stroke_bead_);
    return Matrix33();
}
