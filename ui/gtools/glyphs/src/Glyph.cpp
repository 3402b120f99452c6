/*
 * Gives every node of the glyph tree its neutral default behaviour and carries reports from a node
 * up to the groups that hold it. A glyph has one placement record per group it stands in, and
 * damage, bounds updates, update requests and changes all climb by looping over those records and
 * calling the same kind of method on each parent. Two separate watcher lists hear of changed
 * bounds and of other changes; each list entry is mirrored by an entry in the watcher, so both
 * sides have to be edited together.
 */
#include "Glyph.h"

#include <algorithm>
#include <vector>

#include "GlyphGroup.h"
#include "GlyphOffset.h"
#include "GlyphWatcher.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\ui\\glyph\\core\\src\\Glyph";

// Unlinks the first entry pointing to the watcher; false when there is none.
bool unlink_first(GlyphWatcherPtrEDList* list, GlyphWatcher* watcher) {
    // Only one entry goes, so a watcher added twice is still registered once afterwards. The
    // result tells the caller whether the watcher's own record must shrink too.
    if (!list) return false;
    auto it = std::find(list->begin(), list->end(), watcher);
    if (it == list->end()) return false;
    list->erase(it);
    return true;
}

void add_first(std::unique_ptr<GlyphWatcherPtrEDList>& list, GlyphWatcher* watcher) {
    // The list is made on first use, so a null list means that nobody has registered yet. New
    // watchers go to the front and are therefore told before older ones.
    if (!list) list = std::make_unique<GlyphWatcherPtrEDList>();
    list->insert(list->begin(), watcher);
}

// The rectangle r mapped through the parent's transform when it has one; a
// parent whose transform is its own maps the request itself, as it maps its
// own drawing, so mapping it here too would move the repaint twice.
QORRectangle in_parent(GlyphGroup* parent, const QORRectangle& r) {
    if (!parent->has_transform() || parent->transform_is_own()) return r;
    const Matrix44* m = parent->inq_transform();
    // A parent that reports a transform but returns no matrix counts as unmapped.
    return m ? transform_rect(*m, r) : r;
}
}  // namespace

Glyph::Glyph() = default;

Glyph::~Glyph() {
    // Told first, while the placements and both watcher lists are still in place. Inside this
    // destructor virtual calls on the glyph reach the versions of this class, not those of a
    // derived one.
    notify_change_watchers();
    // A copy: a parent's remove_sub may edit the placements.
    const GlyphOffsetPtrEDList records = placements_;
    for (GlyphOffset* record : records) {
        if (GlyphGroup* parent = record->inq_parent()) parent->remove_sub(this);
        // The glyph owns its placement records; the parent lets go of the glyph before the record
        // is deleted.
        delete record;
    }
    placements_.clear();
    // The watchers live on; each forgets this glyph.
    std::vector<GlyphWatcher*> told;
    for (auto* list : {bounds_watchers_.get(), change_watchers_.get()}) {
        if (!list) continue;
        for (GlyphWatcher* w : *list) {
            // Runs once per list entry, while told holds each watcher once: a watcher in both
            // lists is detached twice but gets a single glyph_deleted.
            w->detached(this);
            if (std::find(told.begin(), told.end(), w) == told.end()) told.push_back(w);
        }
        // Emptied before glyph_deleted is called, so a watcher that removes itself from there
        // finds no entry and is not detached again.
        list->clear();
    }
    for (GlyphWatcher* w : told) w->glyph_deleted(this);
}

void Glyph::draw_with_drag(GlyphPainter* painter, const Matrix44*, bool) { draw(painter); }
void Glyph::draw_overlay(GlyphPainter*) {}
void Glyph::reset_pick() {}
double Glyph::pick_distance(const Vector2&, int, int) { return -1.0; }

bool Glyph::select(int) {
    selected_ = true;
    return true;
}

bool Glyph::select_in_rect(int, const QORRectangle*, int) { return false; }
void Glyph::deselect() { selected_ = false; }
int Glyph::has_sub_selection() { return 0; }
int Glyph::inq_state_flag() { return 0; }
void Glyph::apply_transform(const Matrix44&) {}
void Glyph::drag_transform(Matrix44) {}
// Returns the stored box without computing it; update_bounds is what refreshes it.
BoundRect Glyph::inq_bounds() { return bounds_; }
BoundRect Glyph::inq_damage_margin() { return damage_margin_; }
int Glyph::inq_type() { return 0; }
bool Glyph::toggle_selection() { return false; }
void Glyph::reset_selection_state() {}
bool Glyph::is_selected() { return selected_; }
void Glyph::set_option(int) {}
// This and the next two go through the virtual inq_bounds, so overriding that one changes all of
// them unless they are overridden too.
BoundRect Glyph::inq_pick_bounds() { return inq_bounds(); }
BoundRect Glyph::inq_drag_bounds() { return inq_bounds(); }
BoundRect Glyph::inq_selection_bounds() { return inq_bounds(); }
bool Glyph::inq_option() { return false; }

Vector2 Glyph::inq_handle_point() {
    // A glyph that is asked for a handle point has to override this; the base reports an error and
    // falls back to the origin.
    program_error_stream(kSource, 566) << "Program error.\n";
    return Vector2(0.0, 0.0);
}

bool Glyph::is_editable() { return true; }
void Glyph::set_mode(int) {}
bool Glyph::snap_point(Vector2&) { return false; }
bool Glyph::snap_point_to_selection(Vector2& local_point) { return snap_point(local_point); }

void Glyph::damage_with_margin(const QORRectangle& rect, const QORRectangle& margin) {
    QORRectangle m = margin;
    // The margin grows on the way up by uniting with this glyph's own. Only the rectangle is
    // mapped into the parent; the margin is passed on unmapped.
    if (!damage_margin_.is_empty()) m = margin.united(damage_margin_.rect());
    for (size_t i = 0; i < placements_.size(); ++i) {
        GlyphGroup* parent = placements_[i]->inq_parent();
        parent->damage_with_margin(in_parent(parent, rect), m);
    }
}

void Glyph::damage(const QORRectangle& rect) {
    // Passed up every level of the tree by reference: a new rectangle is made
    // only where a level maps it.
    const Matrix44* own = transform_is_own() ? inq_transform() : nullptr;
    // The glyph's own matrix comes before the parent's. If the own one shifts x by 10 and the
    // parent's by 5, a rectangle spanning x 0 to 4 becomes 10 to 14 here and 15 to 19 in
    // damage_in_parents.
    if (own)
        damage_in_parents(transform_rect(*own, rect));
    else
        damage_in_parents(rect);
}

void Glyph::damage_in_parents(const QORRectangle& rect) {
    for (size_t i = 0; i < placements_.size(); ++i) {
        GlyphGroup* parent = placements_[i]->inq_parent();
        auto tell = [&](const QORRectangle& in) {
            if (damage_margin_.is_empty())
                parent->damage(in);
            else
                parent->damage_with_margin(in, damage_margin_.rect());
        };
        // The same rule as in_parent, written out so that an unmapped rectangle is passed on
        // without a copy.
        const Matrix44* through = parent->has_transform() && !parent->transform_is_own() ? parent->inq_transform() : nullptr;
        if (through)
            tell(transform_rect(*through, rect));
        else
            tell(rect);
    }
}

void Glyph::damage_bounds() {
    if (!bounds_.is_empty()) damage(bounds_.rect());
}

bool Glyph::has_transform() { return false; }
Matrix44* Glyph::inq_transform() { return nullptr; }

void Glyph::update_bounds() {
    // Copied before compute_bounds replaces the box, since both the comparison and the repaint of
    // the old area need it.
    const BoundRect old = bounds_;
    if (bounds_change_propagates()) {
        compute_bounds();
        if (bounds_ != old) notify_bounds_watchers();
        // Parents recompute even if this box came out equal; only the watchers depend on a
        // difference.
        for (size_t i = 0; i < placements_.size(); ++i) placements_[i]->inq_parent()->update_bounds();
        return;
    }
    compute_bounds();
    // Where the climb stops, the repaint starts: a box that moved from 0–10 to 20–30 needs the
    // first area cleared and the second drawn.
    if (!old.is_empty()) damage(old.rect());
    damage_bounds();
}

bool Glyph::bounds_change_propagates() { return true; }
void Glyph::set_tag(int tag) { tag_ = tag; }
int Glyph::inq_tag() { return tag_; }
void Glyph::set_paste_origin(const Vector2& p) { paste_origin_.assign_elements(p); }
Vector2 Glyph::inq_paste_origin() { return paste_origin_; }
// Adds up over calls: from (0, 0), three calls give (30, 30).
void Glyph::offset_paste_origin() { paste_origin_ += Vector2(10.0, 10.0); }
GlyphPtrEDList* Glyph::inq_sub_glyphs() { return nullptr; }
void Glyph::add_sub(int, Glyph*) {}
void Glyph::add_sub_rel(Glyph*, int, Glyph*) {}
Glyph* Glyph::remove_sub(Glyph*) { return nullptr; }
void Glyph::delete_sub(Glyph*) {}
bool Glyph::has_edit_toolkit() { return false; }
GlyphToolkit* Glyph::make_edit_toolkit(GlyphCanvasRoot*, GlyphCanvas*) { return nullptr; }
bool Glyph::delete_selected_parts() { return false; }
GlyphClipBoardProvider* Glyph::inq_clipboard_provider(GlyphCanvas*) { return nullptr; }
bool Glyph::transform_is_own() { return false; }

void Glyph::request_update() {
    for (size_t i = 0; i < placements_.size(); ++i) placements_[i]->inq_parent()->request_update();
}

void Glyph::changed(int code) {
    for (size_t i = 0; i < placements_.size(); ++i) {
        // Told once per placement, just before that parent: twice for a glyph in two groups, not
        // at all for one without placements.
        notify_change_watchers();
        placements_[i]->inq_parent()->changed(code);
    }
}

bool Glyph::is_visible() { return true; }
QORObject* Glyph::inq_inspector() { return nullptr; }
QORObject* Glyph::inq_second_inspector() { return nullptr; }
bool Glyph::needs_inspector_refresh() { return false; }

GlyphOffset* Glyph::find_instance_in(GlyphGroup* group) const {
    // If the glyph stands in the group more than once, the earliest added record is returned.
    for (GlyphOffset* record : placements_)
        if (record->inq_parent() == group) return record;
    return nullptr;
}

void Glyph::add_placement(GlyphOffset* record) { placements_.push_back(record); }

// Unlinks without deleting the record; an unknown record is ignored.
void Glyph::remove_placement(GlyphOffset* record) {
    auto it = std::find(placements_.begin(), placements_.end(), record);
    if (it != placements_.end()) placements_.erase(it);
}

void Glyph::add_bounds_watcher(GlyphWatcher* watcher) {
    if (!watcher) return;
    // Adding the same watcher again makes a second entry, which needs its own removal.
    add_first(bounds_watchers_, watcher);
    watcher->attached(this);
}

void Glyph::add_change_watcher(GlyphWatcher* watcher) {
    if (!watcher) return;
    add_first(change_watchers_, watcher);
    watcher->attached(this);
}

void Glyph::remove_bounds_watcher(GlyphWatcher* watcher) {
    // Detached only if an entry was really unlinked, which keeps the watcher's count equal to the
    // entries here.
    if (unlink_first(bounds_watchers_.get(), watcher)) watcher->detached(this);
}

void Glyph::remove_change_watcher(GlyphWatcher* watcher) {
    if (unlink_first(change_watchers_.get(), watcher)) watcher->detached(this);
}

void Glyph::notify_bounds_watchers() {
    if (!bounds_watchers_) return;
    // Indexes stay in range even when a watcher edits the list while told.
    for (size_t i = 0; i < bounds_watchers_->size(); ++i) (*bounds_watchers_)[i]->notify();
}

void Glyph::notify_change_watchers() {
    if (!change_watchers_) return;
    // A watcher that adds or removes watchers restarts the pass.
    size_t count = change_watchers_->size();
    size_t i = 0;
    while (i < change_watchers_->size()) {
        (*change_watchers_)[i]->notify();
        // With watchers A, B and C, if B removes itself the size drops from 3 to 2 and the pass
        // restarts: A is told a second time, then C. A watcher must therefore bear repeated calls,
        // and the edits must come to an end for the pass to finish.
        if (change_watchers_->size() != count) {
            count = change_watchers_->size();
            i = 0;
        } else {
            ++i;
        }
    }
}

void Glyph::set_drag_matrix(Matrix44 m) { drag_matrix_.assign_elements(m); }

// Removes every entry for the watcher from both lists, however often it was added. It does not
// call detached, so the watcher's own record is left to the caller.
void Glyph::drop_watcher(GlyphWatcher* watcher) {
    for (auto* list : {bounds_watchers_.get(), change_watchers_.get()})
        if (list) list->erase(std::remove(list->begin(), list->end(), watcher), list->end());
}
