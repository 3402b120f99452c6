/*
 * Runs one window onto a scene's sheet: it builds and drops the view tree over the sheet, turns
 * menu codes into calls, and keeps the shown length, frame number and row filter in step with the
 * model. Most of it hangs on xsheet_ and root_view_, which attach_sheet sets and detach_sheet
 * clears, so methods test them for null and do nothing without a sheet. Edits to columns and
 * length share one path: an undo object is toggled to carry out the edit, handed over with
 * add_change and closed by commit_changes. Menu codes come in through do_command, which asks
 * command_enabled first. The row filter is worked out late, when shows_row is asked and
 * rows_pending is set.
 */
#include "XSheetWindow.h"
#include "XSheetFinder.h"
#include "MotionDataImport.h"

#include <algorithm>
#include <charconv>

#include "AddSubColumnUndo.h"
#include "AlertHandler.h"
#include "SceneLengthUndo.h"
#include "Column.h"
#include "CoverSheet.h"
#include "FrameNumberSubColumn.h"
#include "InspectorManager.h"
#include "KeyCell.h"
#include "KeyCellView.h"
#include "LayoutFrame.h"
#include "NotesSubColumn.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "QORWindowLayouts.h"
#include "SubColumn.h"
#include "SubColumnView.h"
#include "TrimmedXSheetConverter.h"
#include "WindowLayoutManager.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetScroller.h"
#include "XSheetSelection.h"
#include "XSheetView.h"

namespace {

// The trims of the scene's cover sheet; null without them.
TrimmedXSheetConverter* trims_of(QORScene* scene) {
    CoverSheet* cover = scene != nullptr ? scene->cover_sheet() : nullptr;
    return cover != nullptr ? cover->trimmed_sheet() : nullptr;
}

}  // namespace

// Writes a frame count in one of three forms. Unit 1 gives seconds with two decimals, so 36 frames
// at 24 per second read 1.50s; unit 2 gives whole groups of 16 and the remainder; another unit
// gives the plain count.
QORString length_text(int frames, int unit, int frames_per_second) {
    char buffer[64];
    if (unit == 1) {
        // A rate of 0 read from a scene file would divide by zero.
        const int fps = frames_per_second > 0 ? frames_per_second : 24;
        // Two bytes are held back from to_chars, one for the 's' and one for the closing zero,
        // which to_chars does not write itself.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 2, static_cast<double>(frames) / fps,
                                       std::chars_format::fixed, 2);
        // After a failure the buffer holds nothing usable, so writing starts again at its front
        // and the text is a lone "s".
        if (ec != std::errc()) end = buffer;
        *end++ = 's';
        *end = 0;
        return QORString(buffer);
    }
    if (unit == 2) {
        // 40 frames give 40 / 16 = 2 and 40 % 16 = 8, shown as 2' 8.
        const std::string text = std::to_string(frames / 16) + "' " + std::to_string(frames % 16);
        return QORString(text.c_str());
    }
    return QORString(std::to_string(frames).c_str());
}

// Either pointer may be null. Neither canvas nor sheet is set here, and attach_sheet does nothing
// until a canvas has been given.
XSheetWindow::XSheetWindow(SceneWindowSet* set, QORScene* scene) : set_(set), scene_(scene) {
    name = kLayoutName;
}

XSheetWindow::~XSheetWindow() {
    save_layout();
    forget_layout(*this);
}

// The leading :: reaches the free function. Without it the name would find this member, which
// takes no argument.
void XSheetWindow::save_layout() { ::save_layout(*this); }

GraphicCanvas* XSheetWindow::canvas() const { return canvas_; }

CoverSheet* XSheetWindow::inq_cover_sheet() const { return scene_ != nullptr ? scene_->cover_sheet() : nullptr; }
CNodeGraph* XSheetWindow::inq_graph() const { return scene_ != nullptr ? scene_->graph() : nullptr; }

QORString XSheetWindow::inq_scene_path() const { return scene_ != nullptr ? scene_->name() : QORString(); }

// Goes through the window set; with no set nothing moves, whereas go_to_frame falls back to this
// window's own cursor.
void XSheetWindow::make_frame_current(int frame) {
    if (set_ != nullptr) set_->set_current_frame(frame, true, true);
}

// Changes no selection, it only reads it: each selected KeyCell is paired with its cell view and
// the view of its sub-column. Items that are not key cells, or have no view at present, are left
// out, so the result can be shorter than the selection.
std::vector<KeyItem> XSheetWindow::select_key_headers() {
    std::vector<KeyItem> items;
    KeySelection* selection = root_view_ != nullptr ? root_view_->inq_key_selection() : nullptr;
    if (selection == nullptr) return items;
    ListWalker w(selection->items());
    while (w.next() != nullptr) {
        auto* key = dynamic_cast<KeyCell*>(w.current());
        SubColumnView* view = key != nullptr ? SubColumnView::view_of(key->subcolumn()) : nullptr;
        KeyCellView* cell = view != nullptr ? view->find_cell_view(key->frame()) : nullptr;
        if (cell != nullptr) items.push_back({cell, view});
    }
    return items;
}

// Without a root view or a selection the inspector still gets a call, with an empty list. Selected
// objects that are not sub-columns are passed over.
void XSheetWindow::selection_changed() {
    InspectorManager* m = set_ != nullptr ? set_->inspector_manager() : nullptr;
    if (m == nullptr) return;
    // The sheet's selected columns and sub-columns are what the inspector shows.
    std::vector<SubColumn*> entries;
    if (SubColumnSelection* s = root_view_ != nullptr ? root_view_->inq_column_selection() : nullptr)
        for (QORLinkOb* l = s->items().head(); l != nullptr; l = l->next())
            if (auto* entry = dynamic_cast<SubColumn*>(l->object())) entries.push_back(entry);
    m->set_column_selection(entries);
}

void XSheetWindow::attach_sheet(XSheet* sheet) {
    if (sheet == nullptr || canvas_ == nullptr) return;
    // A second attach replaces the first. The old view must leave the canvas before root_view_ is
    // overwritten, or the canvas would keep a pointer to a destroyed view.
    if (xsheet_ != nullptr) detach_sheet();
    xsheet_ = sheet;
    root_view_ = std::make_unique<XSheetView>(sheet);
    canvas_->add_graphic(root_view_.get());
    canvas_->set_root_view(root_view_.get());
    // The order matters from here on: cell views exist before they are laid out, bounds follow the
    // layout, and sheet_resized comes once both are settled.
    root_view_->attach_cell_views();
    root_view_->fit_to_canvas();
    root_view_->layout_children();
    root_view_->compute_bounds();
    sheet_resized();
    show_length();
    show_frame_number(1);
    root_view_->refresh();
}

// Undoes attach_sheet in reverse: cell views go first, then the canvas lets go of the root, and
// only then is the root freed. The sheet itself is not deleted, the window just drops its pointer.
// Calling this with nothing attached does no harm to the canvas, which is then left alone.
void XSheetWindow::detach_sheet() {
    if (root_view_ != nullptr && canvas_ != nullptr) {
        root_view_->detach_cell_views();
        canvas_->detach_graphic(root_view_.get());
        canvas_->set_root_view(nullptr);
    }
    root_view_.reset();
    xsheet_ = nullptr;
    set_controller(nullptr);
}

void XSheetWindow::window_activated() {
    if (set_ != nullptr) set_->make_current();
}

void XSheetWindow::update() {
    // A reorder asked for through order_pending waits until here, so several requests before one
    // update cost a single reorder. Without a view the flag stays set and the reorder is done at a
    // later update.
    if (order_pending && root_view_ != nullptr) {
        root_view_->order_columns_by_graph();
        order_pending = false;
    }
    if (scene_ != nullptr) set_edited(scene_->is_modified());
    GraphicWindow::update();
}

// ---- Columns ----------------------------------------------------------------

Column* XSheetWindow::put_new_column() {
    // Null tells the callers that no sheet is attached; they stop there.
    if (xsheet_ == nullptr) return nullptr;
    auto* column = new Column;
    column->make_header_cells();
    clear_selection_of(canvas_);
    // The undo object does the insertion itself: toggle runs it forwards, so doing and redoing
    // share the same code. Inserting the column by hand as well would add it twice.
    auto* change = new AddSubColumnUndo(column, xsheet_);
    change->toggle();
    xsheet_->add_change(change);
    xsheet_->commit_changes(QORMessage("xsheet/UndoAddColumn"));
    return column;
}

void XSheetWindow::add_column() {
    if (put_new_column() != nullptr && root_view_ != nullptr) root_view_->refresh();
}

// The view merely names the target; the edit is made on the Column behind it. A view over
// something other than a Column, or a null argument, leaves the sheet unchanged and files no undo
// step.
void XSheetWindow::add_sub_column(SubColumn* subcolumn, ColumnView* column_view) {
    if (xsheet_ == nullptr || subcolumn == nullptr || column_view == nullptr) return;
    auto* column = dynamic_cast<Column*>(column_view->subcolumn());
    if (column == nullptr) return;
    auto* change = new AddSubColumnUndo(subcolumn, column);
    change->toggle();
    xsheet_->add_change(change);
    xsheet_->commit_changes(QORMessage("xsheet/UndoAddSubColumn"));
    if (root_view_ != nullptr) root_view_->refresh();
}

// Commits twice, once for the column and once for the notes inside it, each under its own undo
// message.
void XSheetWindow::add_notes_column() {
    Column* column = put_new_column();
    auto* view = column != nullptr ? dynamic_cast<ColumnView*>(SubColumnView::view_of(column)) : nullptr;
    if (view == nullptr) return;
    auto* notes = new NotesSubColumn;
    notes->make_header_cells();
    add_sub_column(notes, view);
    // The selection is cleared again so that the new column ends up as the one selected. The
    // view's own flag and the canvas's selection are separate and both have to be set.
    clear_selection_of(canvas_);
    view->set_selected(true);
    select_on(canvas_, view);
}

void XSheetWindow::add_frame_number_column() {
    Column* column = put_new_column();
    auto* view = column != nullptr ? dynamic_cast<ColumnView*>(SubColumnView::view_of(column)) : nullptr;
    if (view == nullptr) return;
    auto* frames = new FrameNumberSubColumn;
    frames->make_header_cells();
    // The count is given before insertion, so the sub-column already spans the sheet when it goes
    // in. xsheet_ needs no test here: with no sheet put_new_column has returned null.
    frames->adopt_frame_count(xsheet_->frame_count());
    add_sub_column(frames, view);
    clear_selection_of(canvas_);
    view->set_selected(true);
    select_on(canvas_, view);
}

// Collapsing and expanding change how much room the columns take, so children are placed first,
// bounds taken from the result, and the redraw comes last.
void XSheetWindow::relayout_root() {
    if (root_view_ == nullptr) return;
    root_view_->layout_children();
    root_view_->compute_bounds();
    root_view_->refresh();
}

void XSheetWindow::collapse_selected(bool contract) {
    if (root_view_ == nullptr) return;
    // The first argument picks the columns, 1 for the selected and 0 for the others. The second is
    // 1 to contract and 0 to take that back; expand_selected passes -1 instead.
    root_view_->collapse(1, contract ? 1 : 0);
    relayout_root();
}

void XSheetWindow::collapse_unselected(bool contract) {
    if (root_view_ == nullptr) return;
    root_view_->collapse(0, contract ? 1 : 0);
    relayout_root();
}

void XSheetWindow::expand_all() {
    if (root_view_ == nullptr) return;
    root_view_->expand();
    relayout_root();
}

void XSheetWindow::expand_selected() {
    if (root_view_ == nullptr) return;
    root_view_->collapse(1, -1);
    relayout_root();
}

// ---- Length and frames ------------------------------------------------------

void XSheetWindow::show_length() {
    CoverSheet* cover = inq_cover_sheet();
    TrimmedXSheetConverter* trims = trims_of(scene_);
    // The trimmed length wins when the converter has a sheet, then the full length, and 0 stands
    // for no sheet at all.
    const int frames = trims != nullptr && trims->xsheet() != nullptr ? trims->frame_count()
                       : xsheet_ != nullptr                            ? xsheet_->frame_count()
                                                                       : 0;
    // Without a cover sheet unit 0 makes length_text return the plain frame count, and the rate of
    // 24 goes unused.
    show_length_text(length_text(frames, cover != nullptr ? cover->length_unit() : 0,
                                 cover != nullptr ? cover->frame_rate() : 24));
    if (root_view_ != nullptr) root_view_->damage();
}

// The number is counted in the trimmed sheet when there are trims, and to_full turns it into a
// frame of the full sheet for the cursor. A request for 0 or -5 becomes 1. The number field is
// given the trimmed number, not the full one.
void XSheetWindow::go_to_frame(int frame) {
    if (xsheet_ == nullptr) return;
    const int n = std::max(frame, 1);
    TrimmedXSheetConverter* trims = trims_of(scene_);
    const int full = std::min(trims != nullptr ? trims->to_full(n) : n, xsheet_->frame_count());
    if (set_ != nullptr) set_->set_current_frame(full, true, true);
    else show_current_frame(full);
    show_frame_number(n);
}

void XSheetWindow::show_current_frame(int frame) {
    if (root_view_ != nullptr) root_view_->set_current_frame(frame, true);
}

void XSheetWindow::set_display_mode(int mode) {
    // The mode is kept even when there is no view to filter by, so it takes effect the next time
    // the frames are computed.
    display_mode_ = mode;
    SubColumnView* first = filter_view();
    if (first == nullptr) return;
    compute_display_frames(*first);
    first->refresh();
}

// Finds the view whose selected cells choose the rows: the first child of the pinned column. A
// result that is not null guarantees a root view and a sub-column, which compute_display_frames
// uses without testing.
SubColumnView* XSheetWindow::filter_view() const {
    ColumnView* pinned = root_view_ != nullptr ? dynamic_cast<ColumnView*>(root_view_->pinned_column()) : nullptr;
    SubColumnView* first = pinned != nullptr && !pinned->children().empty() ? pinned->children().front() : nullptr;
    return first != nullptr && first->subcolumn() != nullptr ? first : nullptr;
}

const SubColumnView* XSheetWindow::row_filter_view() const { return filter_view(); }

void XSheetWindow::refilter_rows() {
    // Cleared even when there is no filter view; otherwise shows_row would come back here for each
    // row it is asked about. In that case the earlier set of frames stays as it was.
    rows_pending = false;
    if (SubColumnView* first = filter_view()) compute_display_frames(*first);
    if (canvas_ != nullptr) canvas_->damage();
}

bool XSheetWindow::shows_row(int frame) {
    // The first question after a change pays for the computation; later ones are a lookup.
    if (rows_pending) refilter_rows();
    return display_frames_.contains(frame);
}

// Rebuilds the set of shown frames from the selected cells of the filter column, gathered into
// ranges. Say 5 to 9 and 12 are selected, and the current sub-column has held keys at 5 and 8:
// mode 1 shows 5 to 9 and 12, mode 3 shows 5, 8 and 12. Mode 2 shows the same as mode 3 here, and
// would add frames where an interpolated value changes.
void XSheetWindow::compute_display_frames(SubColumnView& first) {
    SubColumn* frames_column = first.subcolumn();
    const int mode = display_mode_;
    SlotList selected;
    for (BaseCell* c = frames_column->keys().head(); c != nullptr; c = c->next()) {
        KeyCellView* v = first.find_cell_view(c->frame());
        if (v != nullptr && v->selected()) selected.add_slot(c->frame());
    }
    SubColumnView* current = root_view_->current_view();
    // With no current sub-column there are no keys to judge by, so ranges of several frames pass
    // in mode 1 only.
    SubColumn* shown = current != nullptr ? current->subcolumn() : nullptr;
    display_frames_.clear();
    const int count = xsheet_ != nullptr ? xsheet_->frame_count() : 0;
    for (SlotOb* r = selected.head(); r != nullptr; r = r->next) {
        for (int f = r->low; f <= r->high; ++f) {
            // A range of one frame passes in whatever mode, so a row picked singly is shown even
            // if no key starts there.
            bool pass = r->low == r->high || mode == 1;
            if (!pass && shown != nullptr) {
                // The key found may have begun earlier and still cover f, so its own frame is
                // compared to tell a start from a continuation.
                KeyCell* key = shown->find_key(f);
                const bool starts = key != nullptr && key->frame() == f;
                if (mode == 3) pass = starts;
                else if (mode == 2) pass = starts || (key != nullptr && key->interpolation_mode() == kKeyInterpolate &&
                                                      !shown->same_at(f - 1, f));
            }
            // Frames outside 1 to the sheet's length are dropped, and without a sheet the count of
            // 0 drops them all.
            if (pass && f > 0 && f <= count) display_frames_.add_slot(f);
        }
    }
}

void XSheetWindow::set_insert_mode(bool on) {
    if (xsheet_ != nullptr) xsheet_->set_insert_mode(on);
}

void XSheetWindow::set_centre_offset(double offset) {
    if (root_view_ != nullptr) root_view_->set_centre_offset(offset);
}

void XSheetWindow::scroll_key(int code) {
    if (root_view_ != nullptr) root_view_->scroll_by_key(code);
}

SubColumnView* XSheetWindow::first_selected_view() const {
    return root_view_ != nullptr ? root_view_->inq_selected_view() : nullptr;
}

SubColumnView* XSheetWindow::current_sub_column_view() const {
    return root_view_ != nullptr ? root_view_->current_view() : nullptr;
}

// Looks at the first selected view alone; a matching sub-column further on in the selection is not
// found.
SubColumn* XSheetWindow::selected_kind2_subcolumn() const {
    SubColumnView* v = first_selected_view();
    SubColumn* s = v != nullptr ? v->subcolumn() : nullptr;
    return s != nullptr && s->type_code() == 2 ? s : nullptr;
}

// ---- The menu's sheet commands ---------------------------------------------

bool XSheetWindow::command_enabled(int code) const {
    // With no root view each code is refused, and do_command refuses with it.
    if (root_view_ == nullptr) return false;
    switch (code) {
    case 701: case 707: case 711: case 717: case 718: case 719: case 720: case 721: case 722: case 723:
    case 724: case 729: case 730: case 731:
        return true;
    case 734: return true;
    // Find: the dialog and the two directions; 323 and 324 do nothing.
    case 320: case 321: case 322: return true;
    case 725: return xsheet_ != nullptr && !xsheet_->read_only();
    // These four work on selected keys, so an empty key selection disables them.
    case 735: case 736: case 737: case 738: return root_view_->inq_key_selection()->count() > 0;
    // The Timing menu: a selected sub-column, or the current one.
    case 350: case 351: case 352: case 353: case 354: case 355: case 356: case 357: case 358: case 359:
        // do_command has no case for these codes; the timing operations themselves are applied
        // through apply_to_column and apply_to_selection.
        return first_selected_view() != nullptr || current_sub_column_view() != nullptr;
    default:
        // The empty operations do nothing.
        return false;
    }
}

void XSheetWindow::do_command(int code) {
    // Chosen while disabled (by its key, say), a command changes nothing.
    if (!command_enabled(code)) return;
    switch (code) {
    case 701: add_column(); break;
    case 707: add_notes_column(); break;
    case 711: add_frame_number_column(); break;
    case 717: collapse_selected(true); break;
    case 718: collapse_selected(false); break;
    case 719: expand_all(); break;
    case 720: expand_selected(); break;
    case 721: collapse_unselected(true); break;
    case 722: collapse_unselected(false); break;
    case 723: show_header_area(false); break;
    case 724: show_header_area(true); break;
    case 729: case 730:
        // Both codes share one call: 729 hides the empty ones and 730 passes false to undo that.
        if (root_view_ != nullptr) root_view_->hide_empty(code == 729);
        break;
    case 731:
        if (root_view_ != nullptr) root_view_->show_hidden_in_selection();
        break;
    case 734: if (root_view_ != nullptr) root_view_->empty_sheet(); break;
    case 320: XSheetFinder::instance().show_dialog(); break;
    // The argument is the direction, 1 forwards and -1 backwards.
    case 321: XSheetFinder::instance().find_next(1); break;
    case 322: XSheetFinder::instance().find_next(-1); break;
    case 725: import_motion_data(xsheet_, this); break;
    case 735: if (root_view_ != nullptr) root_view_->ring_selected(); break;
    case 736: if (root_view_ != nullptr) root_view_->set_blank(); break;
    case 737: if (root_view_ != nullptr) root_view_->set_hold(); break;
    case 738: if (root_view_ != nullptr) root_view_->set_inbetween(); break;
    default: break;
    }
}

// ---- Timing -------------------------------------------------------------------

bool XSheetWindow::has_selected_cells(SubColumnView* view) {
    SubColumn* s = view != nullptr ? view->subcolumn() : nullptr;
    if (s == nullptr) return false;
    // Selection is read from the cell views, not from the keys, so each key's view is looked up by
    // frame. A key without a view counts as not selected.
    for (BaseCell* c = s->keys().head(); c != nullptr; c = c->next()) {
        KeyCellView* v = view->find_cell_view(c->frame());
        if (v != nullptr && v->selected()) return true;
    }
    return false;
}

namespace {

// The Timing menu's operations on a whole sub-column or on the selected keys.
void apply_timing_action(SubColumnView& view, const TimingAction& action, bool whole) {
    // There is no default branch, so a compiler that checks enum switches can point out an
    // operation added without one. Only kRetimeOn reads action.step.
    switch (action.operation) {
    case TimingOperation::kRetimeOn:
        if (whole) view.retime_all(action.step);
        else view.retime_selected(action.step);
        break;
    case TimingOperation::kReverse:
        if (whole) view.reverse_all();
        else view.reverse_selected();
        break;
    case TimingOperation::kRandomise: view.randomise(whole); break;
    case TimingOperation::kAutoRetime:
        if (whole) view.auto_time_all();
        else view.auto_time_selected();
        break;
    case TimingOperation::kRepeatOnce: view.repeat_keys(whole, false); break;
    case TimingOperation::kRepeatToEnd: view.repeat_keys(whole, true); break;
    }
}

}  // namespace

void XSheetWindow::apply_to_column(SubColumnView* view, const TimingAction& action) {
    if (view != nullptr) apply_timing_action(*view, action, true);
}

// Works on the current sub-column alone, even if keys are selected in others.
void XSheetWindow::apply_to_selection(const TimingAction& action) {
    if (SubColumnView* view = current_sub_column_view()) apply_timing_action(*view, action, false);
}

// ---- Length -------------------------------------------------------------------

bool XSheetWindow::set_length(int frames) {
    CoverSheet* cover = inq_cover_sheet();
    // The present trims are passed back unchanged, so only the length can differ.
    return set_length_and_trim(frames, cover != nullptr ? cover->trim_start() : 0, cover != nullptr ? cover->trim_end() : 0);
}

bool XSheetWindow::set_length_and_trim(int frames, int trim_start, int trim_end) {
    bool trims_change = false;
    // The answer is -1 for refused, 0 for nothing to change and 1 for filed. Both 0 and 1 count as
    // success, but only 1 is committed, so setting the same length again leaves no empty undo
    // step.
    const int filed = file_length_change(frames, trim_start, trim_end, trims_change);
    if (filed <= 0) return filed == 0;
    xsheet_->commit_changes(QORMessage(trims_change ? "xsheet/UndoChangeXSheetLengthOrTrimValues" : "xsheet/UndoChangeLength"));
    return true;
}

// Files the change without committing it, so it joins the caller's undo step; the caller has to
// commit. An unchanged length also returns true.
bool XSheetWindow::lengthen_in_step(int frames) {
    CoverSheet* cover = inq_cover_sheet();
    bool trims_change = false;
    return file_length_change(frames, cover != nullptr ? cover->trim_start() : 0, cover != nullptr ? cover->trim_end() : 0,
                              trims_change) >= 0;
}

int XSheetWindow::file_length_change(int frames, int trim_start, int trim_end, bool& trims_change) {
    if (xsheet_ == nullptr) return -1;
    bool fits = frames > 0;
    // Every key must lie within the new length: with a key at frame 40, a length of 40 is accepted
    // and 39 refused. A length of 0 or less is refused even for an empty sheet.
    for (KeyCell* k : xsheet_->list_key_cells()) fits = fits && k->frame() <= frames;
    if (!fits) {
        alert(QORMessage("xsheet/CantShorten"));
        return -1;
    }
    if (trim_start < 0 || trim_end < 0) {
        alert(QORMessage("xsheet/NegativeTrim"));
        return -1;
    }
    CoverSheet* cover = inq_cover_sheet();
    // Set only after the refusals, which is why callers start it at false. Without a cover sheet
    // there are no trims to change.
    trims_change = cover != nullptr && (cover->trim_start() != trim_start || cover->trim_end() != trim_end);
    // Leaves before the selection is cleared, so a request that changes nothing does not disturb
    // the user's selection.
    if (frames == xsheet_->frame_count() && !trims_change) return 0;
    clear_selection_of(canvas_);
    auto* change = new SceneLengthUndo(xsheet_, cover, frames, trim_start, trim_end);
    change->toggle();
    xsheet_->add_change(change);
    return 1;
}
