/*
 * Turns mouse strokes on a notes column into scribble lines, or rubs lines out. A press picks one
 * of three modes from the held Alt keys, drags feed that mode, and release commits the collected
 * changes to the sheet and drops the state. A pencil line joins the column at the press but gets
 * its undo record only at release, while both erasers replace each touched line with the pieces
 * left outside the erased area. Points are stored relative to the view's line origin, so code that
 * tests or paints them in canvas coordinates adds it back.
 */
#include "ScribbleTool.h"

#include <algorithm>

#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "KeyboardState.h"
#include "NotesSubColumn.h"
#include "NotesViews.h"
#include "QORMessage.h"
#include "RubberBand.h"
#include "ScribbleChange.h"
#include "ScribbleLine.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetTool.h"
#include "XSheetToolkit.h"
#include "XSheetView.h"

namespace {

// Initialising this constant installs the maker as the program loads; its value is not used.
[[maybe_unused]] const bool sketch_tool_installed = [] {
    XSheetToolkit::set_sketch_tool_maker([]() -> GraphicTool* { return new ScribbleTool; });
    return true;
}();

const Vector2& point_at(const QORObject* ob) { return *static_cast<const Vector2*>(ob); }

}  // namespace

ScribbleTool::ScribbleTool() { set_cursor(named_cursor(cursor_name_)); }

ScribbleTool::~ScribbleTool() = default;

QORColour& ScribbleTool::current_colour() {
    static QORColour colour(0.0, 0.0, 0.0);
    return colour;
}

bool ScribbleTool::is_busy() const { return band_ != nullptr || graphic_ != nullptr; }

// Only lets go of the pointers, since a recorded line lives on in the column or its undo record;
// band_ and the mode flags are cleared separately.
void ScribbleTool::reset() {
    line_ = nullptr;
    graphic_ = nullptr;
    view_ = nullptr;
    notes_ = nullptr;
}

// std::clamp needs low <= high, so an area with its sides reversed collapses to its minimum: min_x
// 10 and max_x 4 put each x at 10.
Vector2 ScribbleTool::clamped(const Vector2& p) const {
    const QORRectangle area = view_->drawing_area();
    return Vector2(std::clamp(p.x, area.min_x(), std::max(area.min_x(), area.max_x())),
                   std::clamp(p.y, area.min_y(), std::max(area.min_y(), area.max_y())));
}

// Right Alt is tested first, as in press(), so with both Alt keys held the cursor and the mode
// agree on the plain rubber.
void ScribbleTool::show_cursor_for(int modifiers) {
    cursor_name_ = (modifiers & held_keys::kRightAlt) != 0  ? "IDC_RUBBER_CURSOR"
                   : (modifiers & held_keys::kLeftAlt) != 0 ? "IDC_BOX_RUBBER_CURSOR"
                                                            : "IDC_PENCIL_CURSOR";
    set_cursor(named_cursor(cursor_name_));
    if (canvas_ != nullptr) canvas_->show_cursor(inq_cursor());
}

void ScribbleTool::deactivate(ToolController& c) {
    GraphicTool::deactivate(c);
    reset();
    band_.reset();
    erase_mode_ = box_mode_ = active_ = false;
}

void ScribbleTool::modifiers_changed(GraphicKeyEvent& e) {
    GraphicTool::modifiers_changed(e);
    // The mode is fixed at the press, so a key change in mid-stroke is kept and its cursor shown
    // only at release.
    if (active_) {
        cursor_pending_ = true;
        pending_modifiers_ = e.modifiers;
        return;
    }
    if (auto* c = dynamic_cast<XSheetCanvas*>(e.canvas)) canvas_ = c;
    show_cursor_for(e.modifiers);
}

void ScribbleTool::press(GraphicEvent& e) {
    if (e.button != GraphicEvent::kLeft) return;
    last_ = start_ = e.position;
    canvas_ = dynamic_cast<XSheetCanvas*>(e.canvas);
    reset();
    erase_mode_ = box_mode_ = false;
    band_.reset();
    XSheetView* root = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (root == nullptr) return;
    CellRef hit;
    root->cell_ref_at(hit, e.position);
    auto* view = dynamic_cast<NotesSubColumnView*>(hit.view);
    if (view == nullptr || !view->accepts_scribbles() || view->notes() == nullptr) return;
    if (!view->bounds().contains(e.position)) return;
    view_ = view;
    notes_ = view->notes();
    if ((e.modifiers & held_keys::kRightAlt) != 0) {
        erase_mode_ = true;
        erased_ = BoundRect();
    } else if ((e.modifiers & held_keys::kLeftAlt) != 0) {
        box_mode_ = true;
        band_ = std::make_unique<RubberBand>();
        band_->set_colour(QORColour(1.0 / 3.0));
        band_->start(e);
        canvas_->damage_rect(band_->rectangle());
    } else {
        line_ = new ScribbleLine(current_colour());
        notes_->add_scribble(line_);
        graphic_ = view_->show_line(line_);
        // The first point goes in at once, so a click without a drag still leaves a one-point
        // line.
        line_->add_point(clamped(e.position) - view_->line_origin());
        graphic_->compute_bounds();
    }
    active_ = true;
}

void ScribbleTool::drag(GraphicEvent& e) {
    if (!active_ || view_ == nullptr) return;
    if (line_ != nullptr) {
        const Vector2 p = clamped(e.position);
        line_->add_point(p - view_->line_origin());
        graphic_->compute_bounds();
        // Only the newest segment needs repainting: from the previous point to this one, widened
        // by 2.0.
        QORRectangle r(last_, p);
        r.inflate(2.0);
        canvas_->damage_rect(r);
        last_ = p;
    } else if (erase_mode_) {
        erase_in(QORRectangle(e.position - Vector2(kEraseReach, kEraseReach), e.position + Vector2(kEraseReach, kEraseReach)));
        last_ = e.position;
    } else if (band_ != nullptr) {
        // The old rectangle is taken before the band moves, so a shrinking band leaves no stale
        // outline behind.
        QORRectangle before = band_->rectangle();
        band_->drag(e);
        before.unite(band_->rectangle());
        before.inflate(2.0);
        canvas_->damage_rect(before);
    }
}

void ScribbleTool::add_change_to_sheet(ScribbleLine* line, bool added) {
    auto* change = new ScribbleChange(notes_, line, added);
    if (XSheet* sheet = view_->inq_xsheet()) sheet->add_change(change);
    else delete change;
}

void ScribbleTool::erase_in(const QORRectangle& r) {
    const Vector2 origin = view_->line_origin();
    // Hit lines are gathered first because the second loop adds and removes scribbles, which would
    // change the list under its walker.
    std::vector<ScribbleLine*> hit;
    ListWalker lines(notes_->scribbles());
    while (lines.next() != nullptr) {
        auto* line = static_cast<ScribbleLine*>(lines.current());
        ListWalker points(line->points());
        while (points.next() != nullptr)
            if (r.contains(point_at(points.current()) + origin)) {
                hit.push_back(line);
                break;
            }
    }
    for (ScribbleLine* line : hit) {
        QORRectangle b = line->bounds();
        b.translate(origin);
        // The line's whole bounds count as erased; at the end of a freehand erase, release() takes
        // an empty total to mean that nothing was rubbed out.
        erased_.unite_rect(b);
        // Each run of points outside r stays as a line of its own.
        ScribbleLine* piece = nullptr;
        ListWalker points(line->points());
        while (points.next() != nullptr) {
            const Vector2& p = point_at(points.current());
            if (r.contains(p + origin)) {
                // Ending the piece here makes the next point outside start a new one: with points
                // 3 and 4 of 7 inside r, pieces 1-2 and 5-7 remain, and a line wholly inside
                // leaves none.
                piece = nullptr;
                continue;
            }
            if (piece == nullptr) {
                piece = new ScribbleLine(line->colour());
                piece->add_point(p);
                ScribbleChange::make_present(notes_, piece);
                add_change_to_sheet(piece, true);
            } else {
                piece->add_point(p);
                // The piece is already on show with its first point, so its graphic must measure
                // itself again as points arrive.
                if (auto* g = static_cast<ScribbleGraphic*>(piece->glyph())) g->compute_bounds();
            }
        }
        add_change_to_sheet(line, false);
        ScribbleChange::make_absent(notes_, line);
    }
    if (!hit.empty()) view_->refresh();
    line_ = nullptr;
    graphic_ = nullptr;
    canvas_->damage_rect(r);
}

void ScribbleTool::release(GraphicEvent& e) {
    if (!active_) return;
    XSheet* sheet = view_ != nullptr ? view_->inq_xsheet() : nullptr;
    if (box_mode_ && band_ != nullptr) {
        band_->finish(e);
        const QORRectangle r = band_->result().rect();
        canvas_->damage_rect(band_->rectangle());
        band_.reset();
        erased_ = BoundRect();
        erase_in(r);
        if (sheet != nullptr) sheet->commit_changes(QORMessage("xsheet/UndoEraseScribble"));
    } else if (erase_mode_) {
        if (!erased_.is_empty()) {
            canvas_->damage_rect(erased_.rect());
            // One commit follows the records of all drags since the press.
            if (sheet != nullptr) sheet->commit_changes(QORMessage("xsheet/UndoEraseScribble"));
        }
    } else if (line_ != nullptr) {
        graphic_->compute_bounds();
        add_change_to_sheet(line_, true);
        if (sheet != nullptr) sheet->commit_changes(QORMessage("xsheet/UndoScribble"));
        view_->request_layout();
        canvas_->damage();
        canvas_->update();
    }
    reset();
    erase_mode_ = box_mode_ = false;
    active_ = false;
    if (cursor_pending_) {
        cursor_pending_ = false;
        show_cursor_for(pending_modifiers_);
    }
}

BoundRect ScribbleTool::overlay_bounds() {
    // The band is already in canvas coordinates; the line's graphic is relative to the line origin
    // and must be shifted.
    if (band_ != nullptr) return BoundRect(band_->rectangle());
    if (graphic_ != nullptr && view_ != nullptr) {
        QORRectangle r = graphic_->bounds();
        r.translate(view_->line_origin());
        return BoundRect(r);
    }
    return BoundRect();
}

void ScribbleTool::draw_overlay(GraphicCanvasPainter& p) {
    if (band_ != nullptr) band_->draw(p);
    else if (graphic_ != nullptr) graphic_->draw_in(p, p.inq_world_rect());
}
