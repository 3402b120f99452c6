/*
 * Connects graphics to their canvas and keeps the owning chain that sets drawing order. Every
 * insert links the graphic first and then attaches it, which sets its canvas and calls its hook.
 * Each change to the chain advances a counter and invalidates the pick index, so neither the kept
 * trailing run nor the index outlives the order it was built from.
 */
#include "DisplayGraphic.h"

#include "GraphicCanvas.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\ui\\gtools\\display\\src\\DisplayGraphic";
}

DisplayGraphic::~DisplayGraphic() {
    // A deleted graphic must not stay in its canvas's selection.
    if (canvas_) canvas_->deselect(this);
}

void DisplayGraphic::draw_all() {
    if (canvas_) draw(canvas_->inq_device_rect());
}

bool DisplayGraphic::is_selected() const { return canvas_ && canvas_->is_selected(this); }

Vector2 DisplayGraphic::inq_reference_point() {
    program_error_stream(kSource, __LINE__) << "Program error.\n";
    return Vector2(0.0, 0.0);
}

GraphicCanvasPainter* DisplayGraphic::inq_painter() const { return canvas_ ? canvas_->inq_painter() : nullptr; }

void DisplayGraphic::damage() { damage_rect(bounds_); }

void DisplayGraphic::damage_rect(const QORRectangle& r) {
    if (!canvas_) return;
    // A graphic that moves asks for a repaint: its cached bounds are stale.
    canvas_->inq_display_list().graphic_changed(this);
    canvas_->damage_rect(r);
}

DisplayGraphic* DisplayGraphic::find_by_id(int id) {
    for (DisplayGraphic* g = this; g; g = g->next())
        if (g->inq_id() == id) return g;
    return nullptr;
}

DisplayGraphic* DisplayGraphic::find_next_by_id(int id) { return next() ? next()->find_by_id(id) : nullptr; }

DisplayGraphicList::~DisplayGraphicList() { clear(); }

// Expects the graphic to be linked already, because attached() may look at or change the list. The
// counter and index are updated before that call for the same reason.
void DisplayGraphicList::attach(DisplayGraphic* g) {
    ++shape_;
    pick_index_.invalidate();
    g->canvas_ = canvas_;
    g->attached();
}

void DisplayGraphicList::push_front(DisplayGraphic* g) {
    if (!g) return;
    g->previous_ = nullptr;
    g->next_ = first_;
    if (first_) first_->previous_ = g;
    first_ = g;
    if (!last_) last_ = g;
    attach(g);
}

void DisplayGraphicList::insert_ordered(DisplayGraphic* g, Before before) {
    if (!g) return;
    if (!first_) {
        g->next_ = g->previous_ = nullptr;
        first_ = last_ = g;
    } else {
        // The search runs from the tail, so the last graphic that satisfies before decides. With
        // keys 1, 3, 5 and a less-than test, a new 3 goes after the 1, ahead of the equal 3; with
        // less-or-equal it follows that 3.
        DisplayGraphic* after = nullptr;
        if (before(last_, g)) {
            after = last_;
        } else {
            for (DisplayGraphic* r = last_->previous_; r; r = r->previous_)
                if (before(r, g)) {
                    after = r;
                    break;
                }
        }
        if (!after) {
            // push_front attaches the graphic itself; falling through would call attached() twice.
            push_front(g);
            return;
        }
        link_after(g, after);
    }
    attach(g);
}

void DisplayGraphicList::link_after(DisplayGraphic* g, DisplayGraphic* after) {
    g->previous_ = after;
    g->next_ = after->next_;
    if (after->next_)
        after->next_->previous_ = g;
    else
        last_ = g;
    after->next_ = g;
}

void DisplayGraphicList::insert_before_trailing(DisplayGraphic* g, Trails trails) {
    if (!g) return;
    // The kept start holds only for the same predicate and an unchanged chain. For A, B, T1, T2
    // with the T's trailing, the walk stops at B and start is T1. Inserting C then gives A, B, C,
    // T1, T2, and inserting T3 puts it before T1 as the new start.
    if (trailing_.trails != trails || trailing_.shape != shape_) {
        DisplayGraphic* start = nullptr;
        for (DisplayGraphic* r = last_; r && trails(r); r = r->previous_) start = r;
        trailing_ = {trails, shape_, start};
    }
    DisplayGraphic* start = trailing_.start;
    // A trailing graphic joins the run as its start; any other leaves it be.
    if (trails(g)) trailing_.start = g;
    const std::uint64_t shape = shape_;
    if (!first_) {
        g->next_ = g->previous_ = nullptr;
        first_ = last_ = g;
        attach(g);
    } else if (!start) {
        // A null start means that no graphic trails, so the new one goes at the very end.
        link_after(g, last_);
        attach(g);
    } else if (!start->previous_) {
        push_front(g);
    } else {
        link_after(g, start->previous_);
        attach(g);
    }
    // Kept only if the insert was the one change: attached() may change the list.
    if (shape_ == shape + 1) trailing_.shape = shape_;
}

void DisplayGraphicList::remove(DisplayGraphic* g) {
    if (!g || !contains(g)) return;
    // Must come before unlink, which clears the canvas pointer that the destructor needs for its
    // own deselect.
    if (canvas_) canvas_->deselect(g);
    unlink(g);
    delete g;
}

void DisplayGraphicList::clear() {
    ++shape_;
    pick_index_.invalidate();
    DisplayGraphic* g = first_;
    // The list is emptied before the first delete, so code reached from a destructor finds no
    // half-deleted chain. Each graphic keeps its canvas pointer, so its destructor still deselects
    // it.
    first_ = last_ = nullptr;
    while (g) {
        DisplayGraphic* next = g->next_;
        g->next_ = g->previous_ = nullptr;
        delete g;
        g = next;
    }
}

void DisplayGraphicList::unlink(DisplayGraphic* g) {
    if (!g || !contains(g)) return;
    ++shape_;
    pick_index_.invalidate();
    if (g->previous_)
        g->previous_->next_ = g->next_;
    else
        first_ = g->next_;
    if (g->next_)
        g->next_->previous_ = g->previous_;
    else
        last_ = g->previous_;
    g->next_ = g->previous_ = nullptr;
    // From here on, damage requests and the destructor leave the canvas alone.
    g->canvas_ = nullptr;
}

// Compares addresses without dereferencing the argument, so null simply gives false; the cost
// grows with the list's length.
bool DisplayGraphicList::contains(const DisplayGraphic* g) const {
    for (const DisplayGraphic* p = first_; p; p = p->next_)
        if (p == g) return true;
    return false;
}
