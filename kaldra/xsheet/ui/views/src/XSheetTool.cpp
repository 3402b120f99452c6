/*
 * Turns mouse and key events on the x-sheet into selections, moves, hold changes and edits.
 * press() finds what lies under the pointer and picks one gesture: dragging the scene's end line,
 * a view that handles the mouse itself, a hold end, a move or a selection band. drag() updates
 * that gesture's feedback, release() has finish_gesture() carry it out, and draw_feedback() shows
 * it meanwhile. The flags and pointers set by press() are shared by these steps, so it must run
 * first. Hovering and key events look up canvas and sheet anew.
 */
#include "XSheetTool.h"

#include <algorithm>
#include <cstring>

#include "BaseCell.h"
#include "BaseCellView.h"
#include "CellTextEditor.h"
#include "ColumnEditUndo.h"
#include "ColumnView.h"
#include "GraphicCanvasPainter.h"
#include "GraphicEvent.h"
#include "GraphicKeyEvent.h"
#include "KeyCell.h"
#include "KeyboardState.h"
#include "QORCursor.h"
#include "QORMessage.h"
#include "QORWindow.h"
#include "SceneLengthDrag.h"
#include "SubColumn.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"

namespace {

constexpr int kReturn = 11, kUp = 22, kDown = 23;
constexpr int kModifierKeys = held_keys::kShift | held_keys::kControl | held_keys::kLeftAlt | held_keys::kRightAlt;

}  // namespace

// Searches types 1 to 79 by resource name and gives null when none matches.
const QORCursor* named_cursor(const char* name) {
    for (int t = 1; t < 80; ++t)
        if (const char* n = cursor_resource_name(t); n != nullptr && std::strcmp(n, name) == 0) return cursor_for_type(t);
    return nullptr;
}

XSheetTool::XSheetTool() { set_cursor(named_cursor(cursor_name_)); }

XSheetTool::~XSheetTool() = default;

bool XSheetTool::blank_key_held() { return keyboard_state().key_held('B'); }
bool XSheetTool::hold_key_held() { return keyboard_state().key_held('H'); }

bool XSheetTool::read_only() const { return sheet_ == nullptr || sheet_->xsheet() == nullptr || sheet_->xsheet()->read_only(); }

void XSheetTool::show_cursor(const char* name) {
    cursor_name_ = name;
    const QORCursor* c = named_cursor(name);
    set_cursor(c);
    if (canvas_ != nullptr) canvas_->show_cursor(inq_cursor());
}

// Blank wins when both keys are held, and on a read-only sheet neither counts. Called on hover and
// on key events, so cursor and status text follow a key as it goes down or up.
void XSheetTool::follow_held_keys() {
    const bool blank = !read_only() && blank_key_held(), hold = !read_only() && hold_key_held();
    show_cursor(blank ? "IDC_XS_BLANK_CURSOR" : hold ? "IDC_XS_HOLD_CURSOR" : "IDC_CROSS_CURSOR");
    QORWindow* w = canvas_ != nullptr ? canvas_->inq_window() : nullptr;
    if (w == nullptr) return;
    if (blank || hold) w->set_status_text(QORMessage(blank ? "xsheet/CreateBlank" : "xsheet/CreateHold").text);
    else w->set_status_text(QORString(""));
}

int XSheetTool::frame_under(const Vector2& p) const {
    // During a drag the pressed cell's own column does the measuring, even when the pointer has
    // strayed over another one.
    SubColumnView* v = pressed_ != nullptr ? pressed_->owner() : hit_.view;
    return v != nullptr ? v->frame_at(p) : 0;
}

void XSheetTool::select(BaseCellView* view, bool on) {
    if (view != nullptr && view->owner() != nullptr) view->owner()->select_cell_view(view, on);
    if (view != nullptr && view->owner() != nullptr) view->owner()->refresh();
}

// Reads hit_ to tell where the press was, so hit_ must be set before the call.
void XSheetTool::clear_selection() {
    if (sheet_ == nullptr) return;
    // Selected cells of the pinned column stay unless the press was in it.
    auto* pinned = dynamic_cast<ColumnView*>(sheet_->pinned_column());
    const bool in_pinned = hit_.view != nullptr && hit_.frame > 0 &&
                           (hit_.view == pinned || (pinned != nullptr && hit_.view->inq_parent() == pinned));
    if (in_pinned) {
        hit_.view->deselect_cells();
        hit_.view->refresh();
        return;
    }
    sheet_->deselect_keys();
    for (SubColumnView* c : sheet_->children()) {
        if (c == pinned) continue;
        c->deselect_cells();
        c->select_name_cell(false);
    }
    if (canvas_ != nullptr) canvas_->clear_selection();
    sheet_->refresh();
}

// True means the press is used up, even if there was no key to change; press() then starts no
// other gesture.
bool XSheetTool::blank_or_hold(GraphicEvent&) {
    const bool blank = blank_key_held(), hold = hold_key_held();
    if ((!blank && !hold) || read_only()) return false;
    show_cursor(blank ? "IDC_XS_BLANK_CURSOR" : "IDC_XS_HOLD_CURSOR");
    SubColumn* s = hit_.view != nullptr ? hit_.view->subcolumn() : nullptr;
    const int f = hit_.view != nullptr ? hit_.view->frame_at(press_) : 0;
    KeyCell* key = s != nullptr && f > 0 ? s->find_key(f) : nullptr;
    if (key == nullptr || !key->allows_interpolation(kKeyOwnFrame)) return true;
    auto* view = dynamic_cast<KeyExposureView*>(hit_.view->find_cell_view(key->frame()));
    if (view == nullptr) return true;
    // A hold length counts the frames shown after the key's own: a press on
    // the key or the frame after it blanks the key.
    const int d = f - key->frame();
    // With a key at 10, a blank press at 14 gives d = 4 and hold length 3: frames 11 to 13 still
    // show the key and 14 is the first blank one.
    view->set_hold_length(blank ? (d > 0 ? d - 1 : 0) : -1);
    hit_.view->refresh();
    if (canvas_ != nullptr) canvas_->damage();
    return true;
}

void XSheetTool::press(GraphicEvent& e) {
    if (e.button != GraphicEvent::kLeft) return;
    length_drag_.reset();
    moving_ = banding_ = press_changed_selection_ = press_toggled_ = moved_ = order_changed_ = false;
    pressed_ = nullptr;
    self_handling_ = nullptr;
    hold_view_ = nullptr;
    delta_ = 0;
    press_ = current_ = e.position;
    offset_ = Vector2(0.0, 0.0);
    canvas_ = dynamic_cast<XSheetCanvas*>(e.canvas);
    sheet_ = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (sheet_ == nullptr) return;
    // An open label editor is closed before the press can select, move or create anything.
    if (CellTextEditor* editor = canvas_->cell_editor(); editor != nullptr && editor->active())
        editor->stop(CellTextEditor::kNone);
    // The end line is tested before the cells, so it wins where both lie under the pointer. This
    // path leaves hit_ from an earlier press, which is harmless because release() ends the length
    // drag without reading it.
    if (!read_only() && sheet_->on_end_line(press_)) {
        length_drag_ = std::make_unique<SceneLengthDrag>(canvas_, sheet_, press_);
        show_cursor("IDC_HOLDLINE_CURSOR");
        canvas_->set_auto_scroll_permissions(false, true);
        return;
    }
    first_move_ = true;
    band_ = BoundRect();
    sheet_->cell_ref_at(hit_, press_);
    if (blank_or_hold(e)) return;
    pressed_ = dynamic_cast<BaseCellView*>(hit_.cell);
    if (pressed_ == nullptr && hit_.view != nullptr) {
        // From here until release, drag() and release() hand their events straight to this view.
        if (hit_.view->wants_mouse()) {
            self_handling_ = hit_.view;
            self_handling_->mouse_down(e);
            show_cursor("IDC_VERTMOVE_CURSOR");
            return;
        }
        // A press on a held frame takes the key that shows there.
        for (int f = hit_.frame; f >= 1 && pressed_ == nullptr; --f)
            if (hit_.view->cell_at_frame(f) != nullptr) pressed_ = dynamic_cast<BaseCellView*>(hit_.view->find_cell_view(f));
    }
    if (pressed_ != nullptr && !pressed_->is_pickable()) pressed_ = nullptr;
    // False when the key was found by walking back from a held frame. Such a press can select the
    // key, but drag() does not move it.
    direct_ = pressed_ != nullptr && pressed_ == hit_.cell;
    drag_bounds_ = BoundRect();
    // A hold end takes over from any cell found above, so dragging it leaves the selection as it
    // is.
    if (!read_only()) hold_view_ = dynamic_cast<KeyExposureView*>(sheet_->hold_end_at(press_));
    if (hold_view_ != nullptr) {
        moving_ = true;
        hold_start_ = hold_current_ = hold_view_->cell()->length();
        show_cursor("IDC_HOLDLINE_CURSOR");
        canvas_->set_auto_scroll_permissions(false, true);
        return;
    }
    press_cell(e, direct_);
}

// Decides from modifiers, click count and the cell's state what a press selects and whether a drag
// will move or draw a band. Control on a newly selected cell starts a move at once; without it the
// drag draws a band. A read-only sheet never gets a move.
void XSheetTool::press_cell(GraphicEvent& e, bool direct) {
    using namespace held_keys;
    const int m = e.modifiers;
    const bool twice = e.click_count == 2, ro = read_only();
    // Nothing to pick, or a double click on a held frame. If the sheet can be edited, the double
    // click creates a key there; otherwise a band starts, and Shift keeps the old selection.
    if (pressed_ == nullptr || (twice && !direct)) {
        if (!twice || ro) {
            if ((m & kShift) == 0) clear_selection();
            banding_ = true;
            if (canvas_ != nullptr) canvas_->set_auto_scroll_permissions(true, true);
        } else if (hit_.view != nullptr) {
            if (!direct) clear_selection();
            // Selects the new key and opens its label.
            hit_.view->create_key(hit_.frame, press_);
        }
        return;
    }
    SubColumnView* owner = pressed_->owner();
    // The two Alt cases only extend the selection and start neither a move nor a band.
    if ((m & kRightAlt) != 0) {
        owner->select_range_to(pressed_);
    } else if ((m & kLeftAlt) != 0) {
        owner->select_from(pressed_);
    } else if (!pressed_->selected() || !pressed_->is_draggable()) {
        if ((m & kShift) == 0) clear_selection();
        select(pressed_, true);
        owner->set_anchor(pressed_);
        banding_ = ro || (m & kControl) == 0;
        moving_ = !ro && (m & kControl) != 0;
        // finish_gesture() reads this: Shift is passed on to the band selection only if the press
        // had not selected a cell itself.
        press_changed_selection_ = true;
        // Lets the first drag step take the press's change back, see drag().
        press_toggled_ = true;
    } else if ((m & kShift) != 0) {
        if (direct) select(pressed_, false);
        banding_ = ro || (m & kControl) == 0;
        moving_ = !ro && (m & kControl) != 0;
        press_toggled_ = true;
    } else if (twice) {
        if (ro) banding_ = true;
        else if (direct) pressed_->edit_on_open(press_);
    } else if (ro) {
        banding_ = true;
    } else {
        moving_ = true;
    }
    if (moving_ && direct) show_cursor(pressed_->drags_column() ? "IDC_HORIZMOVE_CURSOR" : "IDC_VERTMOVE_CURSOR");
    // The first argument is the horizontal direction, the second the vertical. A band may scroll
    // both ways, a column drag only sideways and a movable cell only up or down.
    if (canvas_ != nullptr)
        canvas_->set_auto_scroll_permissions(banding_ || pressed_->drags_column(),
                                             banding_ || (pressed_->is_movable() && !pressed_->drags_column()));
}

// Keeps the hold between the key's own frame and the last one before the limit. With a key at 10,
// a limit of 15 and the pointer at 20, f becomes 14 and the hold 4; above the key it is 0.
void XSheetTool::update_hold_feedback() {
    KeyCell* key = hold_view_ != nullptr ? hold_view_->cell() : nullptr;
    if (key == nullptr || hold_view_->owner() == nullptr) return;
    int f = std::max(hold_view_->owner()->frame_at(current_), key->frame());
    const int limit = hold_view_->hold_limit();
    if (f >= limit) f = limit - 1;
    hold_current_ = f - key->frame();
}

void XSheetTool::update_move_feedback() {
    if (pressed_ == nullptr || sheet_ == nullptr) return;
    const int f = std::max(frame_under(current_), sheet_->inq_first_frame());
    int d = f - pressed_->inq_frame();
    // The nearest shift towards 0 that the selected keys can make.
    while (d != 0 && !sheet_->can_move_selected_keys(d)) d += d > 0 ? -1 : 1;
    delta_ = d;
}

void XSheetTool::update_column_feedback() {
    SubColumnView* child = pressed_ != nullptr ? pressed_->owner() : nullptr;
    auto* parent = child != nullptr ? dynamic_cast<ColumnView*>(child->inq_parent()) : nullptr;
    if (parent == nullptr || child == nullptr) return;
    // Built before move_children() changes the order. Only the first one that leads to a real
    // change goes to the sheet; later ones are deleted on return, so one drag records one starting
    // order.
    auto before = std::make_unique<ColumnOrderUndo>(parent, 0);
    if (!parent->move_children(child, current_)) return;
    if (!order_changed_ && sheet_->xsheet() != nullptr) {
        sheet_->xsheet()->add_change(before.release());
        order_changed_ = true;
    }
    if (canvas_ != nullptr) canvas_->damage();
}

void XSheetTool::drag(GraphicEvent& e) {
    offset_ = e.position - press_;
    current_ = e.position;
    if (self_handling_ != nullptr) {
        self_handling_->mouse_drag(e);
    } else if (moving_ && (hold_view_ != nullptr || (pressed_ != nullptr && direct_))) {
        moved_ = true;
        if (hold_view_ != nullptr) update_hold_feedback();
        else if (pressed_->drags_column()) update_column_feedback();
        else update_move_feedback();
        if (canvas_ != nullptr) canvas_->damage();
    } else if (length_drag_ != nullptr) {
        length_drag_->update(offset_);
        moved_ = true;
    } else if (banding_) {
        moved_ = true;
        // The press already changed the cell it hit. Once a band starts, that is undone so that
        // the band alone decides, and first_move_ keeps it from happening again.
        if (first_move_ && press_toggled_ && pressed_ != nullptr) select(pressed_, !pressed_->selected());
        first_move_ = false;
        QORRectangle a(press_.y, press_.x, press_.y, press_.x), b(current_.y, current_.x, current_.y, current_.x);
        // The band grows from whole rows rather than points, so a small movement already covers
        // the full row at both ends. Over the root view itself the bare pointer position is used.
        if (hit_.view != nullptr) hit_.view->inq_row_rect(a, hit_.frame);
        CellRef at;
        if (sheet_ != nullptr) sheet_->cell_ref_at(at, current_);
        if (at.view != nullptr && at.view != sheet_) at.view->inq_row_rect(b, at.frame);
        band_ = BoundRect(a);
        band_.unite_rect(b);
        if (canvas_ != nullptr) canvas_->damage();
    }
}

void XSheetTool::release(GraphicEvent& e) {
    if (e.button != GraphicEvent::kLeft && e.button != 0) return;
    offset_ = e.position - press_;
    current_ = e.position;
    if (self_handling_ != nullptr) {
        self_handling_->mouse_up(e);
        self_handling_ = nullptr;
        show_cursor("IDC_CROSS_CURSOR");
        return;
    }
    if (length_drag_ != nullptr) {
        length_drag_->update(offset_);
        length_drag_->finish();
        length_drag_.reset();
        moved_ = false;
        show_cursor("IDC_CROSS_CURSOR");
        if (canvas_ != nullptr) canvas_->damage();
        return;
    }
    if (sheet_ == nullptr) return;
    // Must come before band_, moving_ and banding_ are reset below, as it reads all three.
    finish_gesture(e);
    CellRef at;
    sheet_->cell_ref_at(at, e.position);
    // Only a gesture that ends in the view where it began makes that view current. The frame
    // follows only if it is also the same and within the sheet's frame count.
    if (at.view != nullptr && at.view == hit_.view && at.view != sheet_) {
        sheet_->set_current_view(at.view, true);
        if (at.frame == hit_.frame && at.frame > 0 && at.frame <= sheet_->inq_frame_count()) {
            sheet_->set_current(at.frame, at.view, true);
            if (XSheetViewHost* host = sheet_->inq_host()) host->make_frame_current(at.frame);
        }
    }
    band_ = BoundRect();
    if (moving_) show_cursor("IDC_CROSS_CURSOR");
    moving_ = banding_ = false;
    canvas_->set_auto_scroll_permissions(true, true);
    if (canvas_ != nullptr) canvas_->damage();
}

void XSheetTool::finish_gesture(GraphicEvent& e) {
    const bool moved = moved_;
    moved_ = false;
    XSheet* sheet = sheet_->xsheet();
    if (moving_ && sheet != nullptr) {
        if (hold_view_ != nullptr) {
            if (moved) {
                // Worked out again because release() has just set current_ to the final position,
                // which may differ from the last drag event.
                update_hold_feedback();
                hold_view_->set_hold_length(hold_current_);
            }
        } else if (pressed_ != nullptr && pressed_->drags_column()) {
            if (moved && order_changed_) {
                auto* parent = dynamic_cast<ColumnView*>(pressed_->owner()->inq_parent());
                // Closes the pair opened in update_column_feedback(): one change for the order
                // before the drag, one for the order after it, committed together.
                sheet->add_change(new ColumnOrderUndo(parent, 1));
                sheet->commit_changes(QORMessage("xsheet/UndoMoveColumns"));
                if (parent != nullptr) parent->write_child_order();
            }
        } else if (pressed_ != nullptr && pressed_->is_movable() && moved) {
            update_move_feedback();
            // A drag that ends where it began, or that no selected key could follow, leaves no
            // entry to undo.
            if (delta_ != 0) {
                sheet_->move_selected_keys(delta_);
                sheet->commit_changes(QORMessage("xsheet/UndoMoveCells"));
                sheet_->compute_bounds();
            }
        }
    } else if (banding_ && moved && !band_.is_empty()) {
        sheet_->select_cells_in(band_.rect(), (e.modifiers & held_keys::kShift) != 0 && !press_changed_selection_);
        sheet_->refresh();
    }
    delta_ = 0;
}

// Hovering can come before any press, so canvas and sheet are taken from the event.
void XSheetTool::move(GraphicEvent& e) {
    canvas_ = dynamic_cast<XSheetCanvas*>(e.canvas);
    sheet_ = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (sheet_ == nullptr) return;
    if (!read_only() && sheet_->on_end_line(e.position)) show_cursor("IDC_HOLDLINE_CURSOR");
    else follow_held_keys();
}

// Return opens the label of the key at the current frame or creates one there; up and down step
// through the frames. Other keys only refresh the cursor and are reported as not handled.
bool XSheetTool::key_down(GraphicKeyEvent& e) {
    canvas_ = dynamic_cast<XSheetCanvas*>(e.canvas);
    sheet_ = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (sheet_ == nullptr) return false;
    bool handled = false;
    const bool plain = (e.modifiers & kModifierKeys) == 0;
    if (e.key_code == kReturn && plain && !read_only()) {
        SubColumnView* view = sheet_->current_view();
        SubColumn* s = view != nullptr ? view->subcolumn() : nullptr;
        const int f = sheet_->current_frame();
        if (s != nullptr && f > 0 && view->inq_canvas() == canvas_) {
            // clear_selection() looks at hit_, so the current frame stands in for a press. Without
            // this it would act on the place of the last mouse press.
            hit_ = CellRef{view, nullptr, f};
            clear_selection();
            QORRectangle row;
            view->inq_row_rect(row, f);
            const Vector2 point(row.min_x() + 5.0, 0.5 * (row.min_y() + row.max_y()));
            KeyCell* key = s->find_key(f);
            // find_key() may give an earlier key that is still held at f. Only one that starts at
            // f is opened; otherwise a new key is created.
            auto* cell = key != nullptr && key->frame() == f ? dynamic_cast<BaseCellView*>(view->find_cell_view(f)) : nullptr;
            if (cell != nullptr) {
                select(cell, true);
                cell->edit_on_open(point);
            } else {
                view->create_key(f, point);
            }
            view->refresh();
            handled = true;
        }
    } else if (e.key_code == kUp || e.key_code == kDown) {
        const int n = sheet_->inq_frame_count();
        int f = sheet_->current_frame() + (e.key_code == kUp ? -1 : 1);
        // The frames wrap round: of 24 frames, down from 24 gives 1 and up from 1 gives 24. An
        // empty sheet changes nothing, yet the key still counts as handled.
        if (f > n) f = 1;
        if (f < 1) f = n;
        if (n > 0) {
            if (XSheetViewHost* host = sheet_->inq_host()) host->make_frame_current(f);
            else sheet_->set_current_frame(f, true);
        }
        handled = true;
    }
    follow_held_keys();
    return handled;
}

bool XSheetTool::key_up(GraphicKeyEvent& e) {
    canvas_ = dynamic_cast<XSheetCanvas*>(e.canvas);
    sheet_ = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    if (sheet_ != nullptr) follow_held_keys();
    return false;
}

// A move can draw anywhere in the sheet, so it claims the whole bounds; a band or length marker
// claims only its own area.
BoundRect XSheetTool::feedback_bounds() const {
    BoundRect b = band_;
    if (length_drag_ != nullptr) b.unite_rect(length_drag_->marker().bounds());
    if (moving_ && sheet_ != nullptr) b.unite_rect(sheet_->bounds());
    return b;
}

void XSheetTool::draw_feedback(GraphicCanvasPainter& p) const {
    if (length_drag_ != nullptr) {
        length_drag_->marker().draw_on(p);
        return;
    }
    if (banding_ && !band_.is_empty()) {
        QORRectangle r = band_.rect();
        // Raises the lower edge by 1 if there is height to spare, so a very flat band is not
        // turned inside out.
        if (r.height() >= 2.0) r.set_min_y(r.min_y() + 1.0);
        p.set_grey(0.6);
        p.stroke_rectangle(r);
        return;
    }
    if (moving_ && sheet_ != nullptr) {
        // Previews only: the hold length and the shifted keys are drawn from hold_current_ and
        // delta_, while the keys themselves change on release.
        if (hold_view_ != nullptr) {
            hold_view_->draw_hold_preview(p, 0, hold_current_);
        } else if (pressed_ != nullptr && !pressed_->drags_column()) {
            sheet_->draw_moved_cells(p, delta_, 0);
        }
    }
}
