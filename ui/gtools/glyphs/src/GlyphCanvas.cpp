/*
 * Moves a cursor through the glyph tree and passes calls on to the glyph it stands on.
 * push_instance and pop_instance go down and up one placement and keep path, matrix and visibility
 * in step. Canvas points pass through the inverse matrix on their way to the glyph, and bounds
 * return through the matrix. A drag runs from begin_drag through its steps to one finish or
 * cancel, while a watcher clears current_ if the glyph is deleted.
 */
#include "GlyphCanvas.h"

#include <cmath>

#include "GlyphGroup.h"
#include "GlyphMatrix.h"
#include "GlyphOffset.h"
#include "GlyphOverlayDrawer.h"
#include "GlyphPainter.h"
#include "GlyphTreeWalker.h"
#include "GlyphWatcher.h"

// Marks the owner's selection list stale on the first change notice and
// stops watching.
class GlyphCanvas::SelectionWatcher : public GlyphWatcher {
public:
    SelectionWatcher(GlyphCanvas* owner, Glyph* glyph) : owner_(owner), glyph_(glyph) {
        glyph_->add_change_watcher(this);
    }
    ~SelectionWatcher() override { forget(); }
    // Only the flag is cleared, so the old entries stay allocated until drop_selection runs.
    void notify() override {
        owner_->selection_valid_ = false;
        forget();
    }
    // Clearing glyph_ keeps forget, which the destructor also calls, from unregistering with a
    // glyph that is gone.
    void glyph_deleted(Glyph* glyph) override {
        if (glyph == glyph_) glyph_ = nullptr;
        owner_->selection_valid_ = false;
    }

private:
    void forget() {
        if (glyph_) glyph_->remove_change_watcher(this);
        glyph_ = nullptr;
    }
    GlyphCanvas* owner_;
    Glyph* glyph_;
};

namespace {
// Exact, so a cached result is reused only for the matrix it was made from. A NaN differs even
// from itself, so a matrix that holds one matches nothing.
bool same_elements(const Matrix44& a, const Matrix44& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.at(r, c) != b.at(r, c)) return false;
    return true;
}

// Exactly, where BoundRect's == allows a tolerance.
bool same_bounds(const BoundRect& a, const BoundRect& b) {
    if (a.is_empty() || b.is_empty()) return a.is_empty() == b.is_empty();
    const QORRectangle &p = a.rect(), &q = b.rect();
    return p.min_x() == q.min_x() && p.min_y() == q.min_y() && p.max_x() == q.max_x() && p.max_y() == q.max_y();
}
}  // namespace

// Publishes the cursor as the glyph's canvas for one call.
class GlyphCanvas::CanvasScope {
public:
    // The glyph must outlive the scope, whose destructor writes to it. That destructor stores null
    // and not the earlier canvas, so an inner scope on the same glyph also ends the outer one's
    // publication.
    CanvasScope(Glyph* glyph, GlyphCanvas* cursor) : glyph_(glyph) { glyph_->set_canvas(cursor); }
    ~CanvasScope() { glyph_->set_canvas(nullptr); }
    CanvasScope(const CanvasScope&) = delete;
    CanvasScope& operator=(const CanvasScope&) = delete;

private:
    Glyph* glyph_;
};

// Forgets the dragged glyph when it is deleted, so that the rest of the drag
// never reaches it; change notices are of no interest.
class GlyphCanvas::DragWatcher : public GlyphWatcher {
public:
    DragWatcher(GlyphCanvas* owner, Glyph* glyph) : owner_(owner), glyph_(glyph) {
        glyph_->add_change_watcher(this);
    }
    ~DragWatcher() override {
        if (glyph_) glyph_->remove_change_watcher(this);
    }
    void notify() override {}
    void glyph_deleted(Glyph* glyph) override {
        if (glyph != glyph_) return;
        glyph_ = nullptr;
        if (owner_->current_ == glyph) owner_->current_ = nullptr;
    }

private:
    GlyphCanvas* owner_;
    Glyph* glyph_;
};

GlyphCanvas::GlyphCanvas() = default;

GlyphCanvas::GlyphCanvas(const GlyphCanvas& other) : QORObject() { copy_from(other); }

GlyphCanvas::~GlyphCanvas() { drop_selection(); }

// Deletes the entries, which this cursor owns, but keeps the list object for inq_selection to
// refill. Entry pointers taken earlier are dead after this call.
void GlyphCanvas::drop_selection() {
    selection_watcher_.reset();
    if (selection_)
        for (GlyphCanvas* c : *selection_) delete c;
    if (selection_) selection_->clear();
    selection_valid_ = false;
}

// Leaves out the selection list, the watchers and the inverse. The list thus keeps a single owner,
// and the copy works out its own inverse and scale when first asked.
void GlyphCanvas::copy_from(const GlyphCanvas& other) {
    current_ = other.current_;
    path_ = other.path_;
    saved_matrices_ = other.saved_matrices_;
    saved_levels_ = other.saved_levels_;
    has_matrix_ = other.has_matrix_;
    visible_ = other.visible_;
    matrix_ = other.has_matrix_ ? other.matrix_ : Matrix44();
    inverse_known_ = false;
    inverse_held_ = false;
    held_scale_ = -1.0;
    local_tolerance_ = -1.0;
}

// The new matrix goes on the right, so m acts on a local point before the transforms gathered
// earlier. Null changes nothing, which lets push_instance pass both candidates unchecked.
void GlyphCanvas::transform_by(const Matrix44* m) {
    if (!m) return;
    matrix_ = has_matrix_ ? multiply(matrix_, *m) : *m;
    has_matrix_ = true;
    inverse_known_ = false;
    local_tolerance_ = -1.0;
}

// A record that is null or has no glyph adds no level, so a pop meant to match it would take off
// an earlier level instead.
void GlyphCanvas::push_instance(GlyphOffset* record) {
    if (!record || !record->inq_glyph()) return;
    path_.push(record);
    GlyphGroup* parent = record->inq_parent();
    Glyph* glyph = record->inq_glyph();
    // A group's own transform applies when the group itself is pushed; one that is not its own
    // applies here, as a child is pushed. Either way it enters the matrix once.
    const Matrix44* through_parent =
        parent && parent->has_transform() && !parent->transform_is_own() ? parent->inq_transform() : nullptr;
    const Matrix44* own = glyph->has_transform() && glyph->transform_is_own() ? glyph->inq_transform() : nullptr;
    // A level that moves nothing keeps the matrix, its inverse and its
    // tolerance: siblings in one group share them.
    const bool moves = through_parent || own;
    // Every level stores its flags, but a matrix only if it moves; pop_instance tells the two
    // apart by kMatrixSaved. Three levels of which one moves leave three entries and one matrix.
    saved_levels_.push((visible_ ? kWasVisible : 0) | (moves ? kMatrixSaved : 0));
    if (moves) {
        saved_matrices_.push(matrix_);
        transform_by(through_parent);
        transform_by(own);
    }
    current_ = glyph;
    // Below a hidden glyph is_visible is no longer asked, so a whole branch stays hidden until the
    // pop restores the flag.
    if (visible_) {
        CanvasScope scope(glyph, this);
        visible_ = glyph->is_visible();
    }
    // A singular matrix is reported at every call, so its tolerance is not kept.
    if (!inverse_known_) local_tolerance_ = -1.0;
}

// Undoes one push, taking back a matrix only if that level saved one. With an empty path it just
// clears has_matrix_, and current_ stays.
void GlyphCanvas::pop_instance() {
    if (path_.is_empty()) {
        has_matrix_ = false;
        return;
    }
    GlyphOffset* record = path_.pop();
    const int level = saved_levels_.pop();
    if ((level & kMatrixSaved) != 0) {
        matrix_ = saved_matrices_.pop();
        inverse_known_ = false;
    }
    visible_ = (level & kWasVisible) != 0;
    current_ = record->inq_parent();
    if (!inverse_known_) local_tolerance_ = -1.0;
}

void GlyphCanvas::set_root(Glyph* glyph) {
    current_ = glyph;
    local_tolerance_ = -1.0;
}

// Picks up transforms and visibility that changed along the path. The path is copied first because
// the pops empty it, then replayed through push_instance.
void GlyphCanvas::update() {
    const std::vector<GlyphOffset*> path = path_.items();
    while (!path_.is_empty()) pop_instance();
    matrix_ = Matrix44();
    inverse_known_ = false;
    local_tolerance_ = -1.0;
    for (GlyphOffset* record : path) push_instance(record);
}

// A pop clears inverse_known_ even when it returns to the matrix inverted last. Comparing elements
// then saves an inversion, for example back at a parent whose child never needed its own inverse.
bool GlyphCanvas::inverse_ready() {
    if (!inverse_known_ && inverse_held_ && same_elements(matrix_, inverted_)) inverse_known_ = true;
    return inverse_known_;
}

Vector2 GlyphCanvas::canvas_to_local(Vector2 p) {
    // Kept once found; a singular matrix is reported at every call.
    if (!inverse_ready()) {
        Matrix44 inverse;
        if (!inverse_of(matrix_, inverse, kGlyphInvertFailed)) return canvas_to_local_through(inverse, p);
        inverse_ = inverse;
        inverted_ = matrix_;
        inverse_held_ = true;
        inverse_known_ = true;
        held_scale_ = -1.0;
    }
    return canvas_to_local_through(inverse_, p);
}

// Returns kPickTolerance times local_scale_, the squared local length of a canvas step of about
// one unit. On a canvas scaled by 2, the step (0.707, 0.707) becomes (0.3535, 0.3535) and
// local_scale_ is about 0.25.
double GlyphCanvas::inq_scale() {
    if (local_tolerance_ < 0.0) {
        if (inverse_ready() && held_scale_ >= 0.0) {
            local_scale_ = held_scale_;
        } else {
            const Vector2 a = canvas_to_local({0.707, 0.707});
            const Vector2 b = canvas_to_local({0.0, 0.0});
            const double dx = a.x - b.x, dy = a.y - b.y;
            local_scale_ = dx * dx + dy * dy;
            if (inverse_known_) held_scale_ = local_scale_;
        }
        local_tolerance_ = local_scale_ * kPickTolerance;
    }
    return local_tolerance_;
}

bool GlyphCanvas::is_current_selected() const { return !path_.is_empty() && path_.top()->is_selected(); }

bool GlyphCanvas::same_position(const GlyphCanvas& a, const GlyphCanvas& b) {
    const std::vector<GlyphOffset*>& pa = a.path_.items();
    const std::vector<GlyphOffset*>& pb = b.path_.items();
    if (pa.size() != pb.size() || a.current_ != b.current_) return false;
    for (size_t i = 0; i < pa.size(); ++i)
        if (pa[i]->inq_parent() != pb[i]->inq_parent() || pa[i]->inq_glyph() != pb[i]->inq_glyph())
            return false;
    return true;
}

void GlyphCanvas::draw(GlyphPainter* painter) {
    if (!visible_ || !current_ || !painter) return;
    CanvasScope scope(current_, this);
    painter->set_matrix_from(this);
    if (!current_->is_dragging()) {
        current_->draw(painter);
    } else {
        // The glyph is drawn twice during a drag, first without a matrix and then through its
        // current drag matrix.
        current_->draw_with_drag(painter, nullptr, true);
        const Matrix44 drag = current_->inq_drag_matrix();
        current_->draw_with_drag(painter, &drag, false);
    }
    if (GlyphOverlayDrawer* tool = current_->inq_overlay_drawer()) tool->draw_glyph_overlay(painter);
}

void GlyphCanvas::draw_overlay(GlyphPainter* painter) {
    if (!visible_ || !current_ || !painter) return;
    CanvasScope scope(current_, this);
    painter->set_matrix_from(this);
    current_->draw_overlay(painter);
}

void GlyphCanvas::reset_pick() {
    if (current_) current_->reset_pick();
}

// A negative answer from the glyph is passed on as it is. Others are divided by the squared scale,
// which fits a squared distance: at a canvas scale of 2, a local 1 becomes about 4.
double GlyphCanvas::pick_distance(const Vector2& canvas_point, int mode, int flags) {
    if (!visible_ || !current_) return -1.0;
    CanvasScope scope(current_, this);
    const Vector2 local = canvas_to_local(canvas_point);
    // Called for local_scale_, which the division below reads.
    inq_scale();
    const double d = current_->pick_distance(local, mode, flags);
    if (d < 0.0) return d;
    // A matrix that shrinks the canvas to nothing gives no usable distance.
    if (!(local_scale_ > 0.0) || !std::isfinite(local_scale_)) return -1.0;
    return d / local_scale_;
}

// Stores the answer on the placement as well, where is_current_selected reads it. The earlier
// state is taken first, since changed(1) is sent only on a difference, and the flag is written
// before that notice so that watchers find it up to date.
bool GlyphCanvas::select_with(const SelectCall& call) {
    if (!current_) return false;
    CanvasScope scope(current_, this);
    const bool before = current_->is_selected();
    const bool answer = call(current_);
    if (!path_.is_empty()) path_.top()->set_selected(answer);
    if (answer != before) current_->changed(1);
    return answer;
}

bool GlyphCanvas::select(int flags) {
    return select_with([flags](Glyph* g) { return g->select(flags); });
}

bool GlyphCanvas::select_in_rect(int flags, const QORRectangle* canvas_rect, int mode) {
    if (!canvas_rect) return false;
    // The matrix may rotate, so all four corners are passed. Turned by 45 degrees, (0, 0) and (2,
    // 2) land on one vertical or horizontal line, and only the other two corners give the area its
    // width.
    const QORRectangle local(canvas_to_local(canvas_rect->inq_min()), canvas_to_local(canvas_rect->inq_max()),
                             canvas_to_local(canvas_rect->inq_min_x_max_y()),
                             canvas_to_local(canvas_rect->inq_max_x_min_y()));
    return select_with([&](Glyph* g) { return g->select_in_rect(flags, &local, mode); });
}

void GlyphCanvas::deselect() {
    if (!current_) return;
    CanvasScope scope(current_, this);
    const bool before = current_->is_selected();
    if (!path_.is_empty()) path_.top()->set_selected(false);
    current_->deselect();
    if (before) current_->changed(1);
}

int GlyphCanvas::has_sub_selection() { return current_ ? current_->has_sub_selection() : 0; }
int GlyphCanvas::inq_state_flag() { return current_ ? current_->inq_state_flag() : 0; }

void GlyphCanvas::apply_transform(const Matrix44& local_transform) {
    if (current_) current_->apply_transform(local_transform);
}

BoundRect GlyphCanvas::to_canvas(const BoundRect& local) const {
    if (local.is_empty()) return BoundRect();
    const QORRectangle r = transform_rect(matrix_, local.rect());
    // An area below 1e-7 on the canvas counts as empty: 0.0001 by 0.0005 is 5e-8 and gives no
    // bounds.
    if (r.width() * r.height() < 1e-7) return BoundRect();
    return BoundRect(r);
}

BoundRect GlyphCanvas::inq_bounds() { return current_ ? to_canvas(current_->inq_bounds()) : BoundRect(); }
int GlyphCanvas::inq_type() { return current_ ? current_->inq_type() : 0; }

bool GlyphCanvas::toggle_selection() {
    if (!current_) return false;
    CanvasScope scope(current_, this);
    return current_->toggle_selection();
}

void GlyphCanvas::reset_selection_state() {
    if (current_) current_->reset_selection_state();
}
bool GlyphCanvas::is_selected() { return current_ && current_->is_selected(); }
void GlyphCanvas::set_option(int option) {
    if (current_) current_->set_option(option);
}
BoundRect GlyphCanvas::inq_pick_bounds() { return current_ ? to_canvas(current_->inq_pick_bounds()) : BoundRect(); }
BoundRect GlyphCanvas::inq_drag_bounds() { return current_ ? to_canvas(current_->inq_drag_bounds()) : BoundRect(); }
BoundRect GlyphCanvas::inq_selection_bounds() {
    return current_ ? to_canvas(current_->inq_selection_bounds()) : BoundRect();
}
bool GlyphCanvas::inq_option() { return current_ && current_->inq_option(); }
Vector2 GlyphCanvas::inq_handle_point() { return current_ ? current_->inq_handle_point() : Vector2(); }
bool GlyphCanvas::is_editable() { return current_ && current_->is_editable(); }
void GlyphCanvas::set_mode(int mode) {
    if (current_) current_->set_mode(mode);
}

// The glyph works on a local copy of the point. The caller's point is written only after a
// successful snap, so a false answer leaves it as it was.
bool GlyphCanvas::snap_with(SnapCall call, Vector2& canvas_point) {
    if (!current_) return false;
    CanvasScope scope(current_, this);
    Vector2 local = canvas_to_local(canvas_point);
    inq_scale();
    if (!(current_->*call)(local)) return false;
    canvas_point = project_point(matrix_, local);
    return true;
}

bool GlyphCanvas::snap_point(Vector2& canvas_point) { return snap_with(&Glyph::snap_point, canvas_point); }
bool GlyphCanvas::snap_point_to_selection(Vector2& canvas_point) {
    return snap_with(&Glyph::snap_point_to_selection, canvas_point);
}

void GlyphCanvas::damage(const QORRectangle& local_rect) {
    if (current_) current_->damage(local_rect);
}
void GlyphCanvas::damage_bounds() {
    if (current_) current_->damage_bounds();
}
bool GlyphCanvas::has_transform() { return current_ && current_->has_transform(); }
Matrix44* GlyphCanvas::inq_transform() { return current_ ? current_->inq_transform() : nullptr; }
void GlyphCanvas::set_tag(int tag) {
    if (current_) current_->set_tag(tag);
}
int GlyphCanvas::inq_tag() { return current_ ? current_->inq_tag() : 0; }
void GlyphCanvas::set_paste_origin(const Vector2& p) {
    if (current_) current_->set_paste_origin(p);
}
Vector2 GlyphCanvas::inq_paste_origin() { return current_ ? current_->inq_paste_origin() : Vector2(); }
void GlyphCanvas::offset_paste_origin() {
    if (current_) current_->offset_paste_origin();
}

// The list and its entries belong to this cursor and are freed when it is rebuilt, so a caller
// that may change glyphs must copy the entries first. Without a current glyph the answer is null.
GlyphInstancePtrEDList* GlyphCanvas::inq_selection() {
    if (!current_) return nullptr;
    if (selection_valid_ && selection_) return selection_.get();
    drop_selection();
    if (!selection_) selection_ = std::make_unique<GlyphInstancePtrEDList>();
    for (GlyphTreeWalker walk(*this, GlyphTreeWalker::kAll); walk.has_current(); walk.next()) {
        GlyphCanvas& c = *walk.current();
        // Both flags are needed: a glyph placed twice but selected in one place answers
        // is_selected at both, while only one record is flagged.
        if (!c.is_selected() || !c.is_current_selected()) continue;
        bool listed = false;
        for (GlyphCanvas* entry : *selection_) listed = listed || same_position(*entry, c);
        if (!listed) selection_->push_back(new GlyphCanvas(c));
    }
    selection_valid_ = true;
    selection_watcher_ = std::make_unique<SelectionWatcher>(this, current_);
    return selection_.get();
}

bool GlyphCanvas::delete_selected_parts() { return current_ && current_->delete_selected_parts(); }
GlyphClipBoardProvider* GlyphCanvas::inq_clipboard_provider() {
    return current_ ? current_->inq_clipboard_provider(this) : nullptr;
}

// Returns the box around b carried through m and through its inverse. For a move by (10, 0) and a
// box from 0 to 5 in x, these span 10 to 15 and -10 to -5, so the result runs from -10 to 15. The
// last answer is held because a drag step first asks for the matrix that the step before ended
// with.
BoundRect GlyphCanvas::both_ways(const Matrix44& m, const BoundRect& b, const char* failure_text) {
    if (drag_area_held_ && same_bounds(drag_area_bounds_, b) && same_elements(m, drag_area_matrix_)) return drag_area_;
    Matrix44 inverse;
    // A singular matrix is never held, so that every step reports it.
    const bool inverted = affine_inverse_of(m, inverse) || inverse_of(m, inverse, failure_text);
    BoundRect area;
    if (!b.is_empty()) {
        for (const Matrix44* through : {&m, static_cast<const Matrix44*>(&inverse)}) {
            const QORRectangle r = transform_rect(*through, b.rect());
            // A matrix that sends points to infinity gives no area to repaint.
            if (std::isfinite(r.min_x()) && std::isfinite(r.min_y()) && std::isfinite(r.max_x()) &&
                std::isfinite(r.max_y()))
                area.unite_rect(r);
        }
    }
    drag_area_held_ = inverted;
    if (inverted) {
        drag_area_matrix_ = m;
        drag_area_bounds_ = b;
        drag_area_ = area;
    }
    return area;
}

void GlyphCanvas::damage_area(const BoundRect& area) {
    if (!area.is_empty()) damage(area.rect());
}

void GlyphCanvas::begin_drag() {
    if (!current_) return;
    current_->set_dragging(true);
    current_->set_drag_matrix(Matrix44());
    // Needed before the first step: drag_step and finish_drag learn of a deleted glyph only by
    // current_ turning null.
    drag_watcher_ = std::make_unique<DragWatcher>(this, current_);
    damage_bounds();
}

// Callers make sure that current_ is set. The area joins the old drag matrix, the new one and the
// resting bounds, so the old matrix must be read before set_drag_matrix replaces it.
void GlyphCanvas::drag_step(const Matrix44& next) {
    Glyph* glyph = current_;
    const BoundRect b = glyph->inq_bounds();
    BoundRect area = both_ways(glyph->inq_drag_matrix(), b, kGlyphDragInvertFailed);
    // Set by hand and not through CanvasScope, whose destructor would write to the glyph even
    // after drag_transform had deleted it.
    glyph->set_canvas(this);
    glyph->set_drag_matrix(next);
    glyph->drag_transform(next);
    // The glyph may have deleted itself in drag_transform.
    if (!current_) return;
    glyph->set_canvas(nullptr);
    area.unite(both_ways(next, b, kGlyphDragInvertFailed));
    area.unite(b);
    damage_area(area);
}

void GlyphCanvas::drag_to(Matrix44 drag) {
    if (current_) drag_step(drag);
}

void GlyphCanvas::drag(GlyphDragRecord* record) {
    if (current_ && record) drag_step(record->matrix_for(*this));
}

// Bounds are read twice: before apply_transform to cover the last dragged image, and after
// update_bounds to cover the glyph in its new place.
void GlyphCanvas::finish_drag(const Matrix44& next, bool with_canvas) {
    Glyph* glyph = current_;
    glyph->set_dragging(false);
    BoundRect area = both_ways(glyph->inq_drag_matrix(), glyph->inq_bounds(), kGlyphFinishedDragInvertFailed);
    if (with_canvas) glyph->set_canvas(this);
    glyph->apply_transform(next);
    if (current_) glyph->update_bounds();
    if (current_ && with_canvas) glyph->set_canvas(nullptr);
    // Released only after the calls in which the glyph may go, and before the return so that it is
    // dropped in either case.
    drag_watcher_.reset();
    if (!current_) return;
    const BoundRect b = glyph->inq_bounds();
    area.unite(both_ways(next, b, kGlyphFinishedDragInvertFailed));
    area.unite(b);
    damage_area(area);
}

void GlyphCanvas::end_drag_to(Matrix44 drag) {
    if (current_) finish_drag(drag, false);
}

void GlyphCanvas::end_drag(GlyphDragRecord* record) {
    if (current_ && record) finish_drag(record->matrix_for(*this), true);
}

void GlyphCanvas::cancel_drag() {
    if (current_) current_->set_dragging(false);
    drag_watcher_.reset();
}
