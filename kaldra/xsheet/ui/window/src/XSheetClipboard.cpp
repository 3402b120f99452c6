/*
 * Copies, cuts, deletes and pastes either keys or whole columns of a sheet, holding one kind of
 * contents at a time in kind_. Keys live in a key bundle, columns as clones in a list, and columns
 * that show a node go through a separate node pasteboard. Each edit is carried out first, then
 * added to the sheet as a change record, and the public commands commit the records at the end.
 * Pasting keys first binds the bundle to sub-columns, then makes room at the current frame, and
 * inserts clones last.
 */
#include "XSheetClipboard.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "AddSubColumnUndo.h"
#include "AlertHandler.h"
#include "CellEditUndo.h"
#include "CellTextEditor.h"
#include "Column.h"
#include "Fairing.h"
#include "ColumnView.h"
#include "InsertKeysUndo.h"
#include "KeyBundle.h"
#include "KeyCell.h"
#include "QORApp.h"
#include "Rectangle.h"
#include "GraphicCanvas.h"
#include "RemoveKeyCellUndo.h"
#include "BaseCellView.h"
#include "QORMessage.h"
#include "QORScene.h"
#include "RetimeKeysUndo.h"
#include "SceneController.h"
#include "SceneLengthUndo.h"
#include "SlotList.h"
#include "SubColumn.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetCanvas.h"
#include "XSheetSelection.h"
#include "XSheetView.h"
#include "XSheetViewHost.h"
#include "XSheetWindow.h"

namespace {

constexpr int kFrameNumberKind = 7, kNotesKind = 6, kMoveColumnKind = 20;

// The one slot for the node pasteboard. It is null until set_node_pasteboard fills it, so each
// user tests it first.
XSheetNodePasteboard*& node_board() {
    static XSheetNodePasteboard* board = nullptr;
    return board;
}

SceneWindowSet* set_of(XSheetView& view) {
    auto* window = dynamic_cast<XSheetWindow*>(view.inq_host());
    return window != nullptr ? window->window_set() : nullptr;
}

// A selected column that the clipboard itself copies or deletes: no move
// column, no node.
bool is_plain_column(const SubColumn* s) {
    return s != nullptr && s->is_column() && s->type_code() != kMoveColumnKind;
}

// Columns with a node are left to the node pasteboard. The result is a separate list, so a caller
// may change the selection while walking it, as remove_columns does. The cast relies on is_column
// having been tested in is_plain_column.
std::vector<Column*> selected_plain_columns(XSheetView& view) {
    std::vector<Column*> out;
    for (QORLinkOb* l = view.inq_column_selection()->items().head(); l != nullptr; l = l->next()) {
        auto* s = dynamic_cast<SubColumn*>(l->object());
        if (is_plain_column(s) && s->column_node() == nullptr) out.push_back(static_cast<Column*>(s));
    }
    return out;
}

// Stops a cell editor that is still open, so that it does not go on editing a key about to be
// removed.
void end_text_editing(XSheetView& view) {
    XSheetCanvas* canvas = view.inq_xsheet_canvas();
    CellTextEditor* editor = canvas != nullptr ? canvas->cell_editor() : nullptr;
    if (editor != nullptr && editor->active()) editor->stop(0);
}

void repaint(XSheetView& view, const BoundRect& r) {
    if (r.is_empty()) return;
    if (GraphicCanvas* canvas = view.inq_canvas()) canvas->damage_bound_rect(r);
}

}  // namespace

XSheetClipboard& XSheetClipboard::instance() {
    // One per program, never deleted.
    static XSheetClipboard* board = new XSheetClipboard;
    return *board;
}

XSheetClipboard::XSheetClipboard() = default;
XSheetClipboard::~XSheetClipboard() { clear(); }

void XSheetClipboard::set_node_pasteboard(XSheetNodePasteboard* board) { node_board() = board; }

// Keys win over columns when both are selected. A column with a node still counts as kColumns
// here, although selected_plain_columns skips it, because copy_columns and remove_columns are also
// what call the node pasteboard.
int XSheetClipboard::classify_selection(XSheetView* view) const {
    if (view == nullptr) return kEmpty;
    for (QORLinkOb* l = view->inq_key_selection()->items().head(); l != nullptr; l = l->next()) {
        auto* key = dynamic_cast<KeyCell*>(l->object());
        if (key != nullptr && key->subcolumn() != nullptr) return kKeys;
    }
    for (QORLinkOb* l = view->inq_column_selection()->items().head(); l != nullptr; l = l->next())
        if (is_plain_column(dynamic_cast<SubColumn*>(l->object()))) return kColumns;
    return kEmpty;
}

// The list holds bare pointers to the clones, so they are deleted before the list itself goes.
void XSheetClipboard::clear() {
    if (columns_ != nullptr) {
        for (QORLinkOb* l = columns_->head(); l != nullptr; l = l->next()) delete l->object();
        columns_.reset();
    }
    bundle_.reset();
    kind_ = kEmpty;
}

void XSheetClipboard::copy(XSheetView* view, int kind) {
    // With nothing selected the earlier contents stay, so an idle copy does not empty the
    // clipboard.
    if (view == nullptr || kind == kEmpty) return;
    clear();
    kind_ = kind;
    if (kind == kKeys) copy_keys(*view);
    else copy_columns(*view);
}

void XSheetClipboard::copy_command(XSheetView* view) {
    if (view != nullptr) copy(view, classify_selection(view));
}

void XSheetClipboard::copy_keys(XSheetView& view) {
    std::unordered_set<const KeyCell*> picked;
    for (QORLinkOb* l = view.inq_key_selection()->items().head(); l != nullptr; l = l->next())
        if (auto* key = dynamic_cast<KeyCell*>(l->object())) picked.insert(key);
    // A key is taken when it is selected and its sub-column has a view.
    auto pick = [&picked](const KeyCell& key) {
        return picked.count(&key) != 0 && SubColumnView::view_of(key.subcolumn()) != nullptr;
    };
    bundle_ = std::make_unique<XSheetKeyBundle>(view.xsheet(), pick);
}

void XSheetClipboard::copy_columns(XSheetView& view) {
    if (XSheetNodePasteboard* board = node_board(); board != nullptr)
        if (SceneWindowSet* set = set_of(view)) board->copy_selected(*set);
    columns_ = std::make_unique<QORLinkedList>();
    // Clones are kept, not the columns themselves, so later edits or a cut in the sheet do not
    // touch the clipboard.
    for (Column* c : selected_plain_columns(view)) columns_->append(c->clone());
}

void XSheetClipboard::remove(XSheetView* view, int kind) {
    if (view == nullptr || view->xsheet() == nullptr) return;
    if (kind == kKeys) remove_keys(*view);
    else if (kind == kColumns) remove_columns(*view);
}

void XSheetClipboard::remove_keys(XSheetView& view) {
    XSheet* sheet = view.xsheet();
    BoundRect dirty;
    end_text_editing(view);
    // Gathered before anything is removed, because the loop below deselects each key and so
    // changes the list being walked here. Keys that their sub-column will not give up are passed
    // over.
    std::vector<KeyCell*> keys;
    for (QORLinkOb* l = view.inq_key_selection()->items().head(); l != nullptr; l = l->next()) {
        auto* key = dynamic_cast<KeyCell*>(l->object());
        if (key != nullptr && key->subcolumn() != nullptr && key->subcolumn()->can_remove_key(key)) keys.push_back(key);
    }
    for (KeyCell* key : keys) {
        SubColumnView* owner = SubColumnView::view_of(key->subcolumn());
        if (owner != nullptr) {
            // The row is measured while the key is still in place; the rows are joined and
            // repainted once at the end.
            QORRectangle row;
            owner->inq_row_rect(row, key->frame());
            dirty.unite_rect(row);
            owner->user_edit_hook();
        }
        // Deselected before the removal, so the selection does not go on pointing at a key that
        // has left the sheet.
        view.select_key(key, false);
        auto* change = new RemoveKeyCellUndo(key);
        // The toggle does the removal; the sheet then receives a record of something already done.
        change->toggle();
        sheet->add_change(change);
        if (owner != nullptr) owner->refresh();
    }
    repaint(view, dirty);
}

void XSheetClipboard::remove_columns(XSheetView& view) {
    XSheet* sheet = view.xsheet();
    if (XSheetNodePasteboard* board = node_board(); board != nullptr)
        if (SceneWindowSet* set = set_of(view)) board->remove_selected(*set);
    BoundRect dirty;
    for (Column* c : selected_plain_columns(view)) {
        auto* parent = dynamic_cast<Column*>(c->parent());
        // A column without a parent column has nothing to be taken out of.
        if (parent == nullptr) continue;
        SubColumnView* cv = SubColumnView::view_of(c);
        if (cv != nullptr) {
            // Bounds are read before the column leaves, so that the area it covered gets
            // repainted.
            dirty.unite_rect(cv->bounds());
            cv->set_selected(false);
        }
        view.inq_column_selection()->remove(c);
        // Left done and taken out by hand: the record owns the column, and undo puts it back.
        auto* change = new AddSubColumnUndo(c, parent, false);
        change->apply();
        sheet->add_change(change);
    }
    // The layout is redone once, after all the columns are out, and not for each one.
    view.layout_children();
    view.compute_bounds();
    repaint(view, dirty);
}

void XSheetClipboard::cut(XSheetView* view) {
    if (view == nullptr || view->xsheet() == nullptr) return;
    // The kind is settled once for both steps, so the copy and the removal work on the same sort
    // of selection.
    const int kind = classify_selection(view);
    copy(view, kind);
    remove(view, kind);
    view->xsheet()->commit_changes(QORMessage("xsheet/UndoCut"));
}

// Removes like cut, but leaves the clipboard's contents as they are.
void XSheetClipboard::erase(XSheetView* view) {
    if (view == nullptr || view->xsheet() == nullptr) return;
    remove(view, classify_selection(view));
    view->xsheet()->commit_changes(QORMessage("xsheet/UndoDelete"));
}

void XSheetClipboard::paste(XSheetView* view, int spacing) {
    if (view == nullptr || view->xsheet() == nullptr) return;
    // A spacing below 1 is raised to 1, which keeps the keys at the distances they were copied
    // with.
    if (kind_ == kKeys && bundle_ != nullptr) paste_keys(*bundle_, *view, std::max(spacing, 1));
    else if (kind_ == kColumns) paste_columns(*view);
    else return;
    view->xsheet()->commit_changes(QORMessage("xsheet/UndoPaste"));
}

void XSheetClipboard::paste_columns(XSheetView& view) {
    XSheet* sheet = view.xsheet();
    if (XSheetNodePasteboard* board = node_board(); board != nullptr)
        if (SceneWindowSet* set = set_of(view)) board->paste(*set);
    if (columns_ == nullptr) return;
    BoundRect dirty;
    for (QORLinkOb* l = columns_->head(); l != nullptr; l = l->next()) {
        // Cloned again for each paste: the sheet gets its own copy and the clipboard can be pasted
        // again.
        SubColumn* copy = static_cast<SubColumn*>(l->object())->clone();
        // The copy must not go by the id of its source, since bind_targets looks columns up by id.
        copy->set_id(0);
        auto* change = new AddSubColumnUndo(copy, sheet);
        change->toggle();
        sheet->add_change(change);
        // Asked for only after the toggle, when the column is in the sheet and can have a view
        // with bounds.
        if (SubColumnView* cv = SubColumnView::view_of(copy)) dirty.unite_rect(cv->bounds());
    }
    repaint(view, dirty);
}

// Fills the clipboard with given cells instead of a selection; a later paste treats them like
// copied keys.
void XSheetClipboard::set_level_keys(XSheet* sheet, Column* column, SubColumn* subcolumn,
                                     const std::vector<KeyCell*>& cells) {
    (void)sheet;
    clear();
    kind_ = kKeys;
    bundle_ = std::make_unique<XSheetKeyBundle>(column, subcolumn, cells);
}

void XSheetClipboard::copy_scene_columns(QORScene& other) {
    auto* controller = dynamic_cast<SceneController*>(QORApp_PBC::instance());
    SceneWindowSet* set = controller != nullptr ? controller->scene_window_set() : nullptr;
    if (XSheetNodePasteboard* board = node_board(); board != nullptr && set != nullptr) board->copy_graph(*set, other);
    if (columns_ == nullptr) columns_ = std::make_unique<QORLinkedList>();
    XSheet* sheet = other.xsheet();
    if (sheet == nullptr) return;
    // Notes with something in them and no node come along; frame numbers stay.
    for (SubColumn* s : sheet->all_sub_columns()) {
        if (s->type_code() != kNotesKind || s->is_empty() || s->showing_node() != nullptr) continue;
        columns_->append(s->clone());
    }
}

void XSheetClipboard::paste_scene_columns() {
    // copy_scene_columns does not set the kind, so it is set here for paste to take the column
    // branch. The contents are dropped afterwards, whether or not a view was there to paste into.
    kind_ = kColumns;
    auto* controller = dynamic_cast<SceneController*>(QORApp_PBC::instance());
    SceneWindowSet* set = controller != nullptr ? controller->scene_window_set() : nullptr;
    XSheetView* view = set != nullptr && set->xsheet_seam() != nullptr ? set->xsheet_seam()->view() : nullptr;
    paste(view, 1);
    clear();
}

// ---- Pasting keys ----------------------------------------------------------------

namespace {

// One sub-column of the bundle and the sub-column of the sheet that receives it. Both pointers are
// borrowed and serve for a single paste.
struct Target {
    SubColKeyBundle* bundle;
    SubColumn* subcolumn;
};

// The frame of the first key after the one governing c (or of the first key
// when none governs it); 0 when there is none.
int next_key_frame(SubColumn& s, int c) {
    // A key exactly at c counts as the next one. With keys at 10 and 20, c = 10 gives 10, c = 11
    // gives 20 and c = 21 gives 0.
    KeyCell* governing = s.find_key(c);
    KeyCell* next = governing != nullptr ? (governing->frame() == c ? governing : governing->next_key()) : s.first_key_cell();
    return next != nullptr ? next->frame() : 0;
}

bool has_later_key(SubColumn& s, int c) { return next_key_frame(s, c) != 0; }

// Binds each child of a column bundle to the same-numbered sub-column of the column.
bool bind_children(ColumnKeyBundle& cb, Column& column, std::vector<Target>& targets) {
    cb.bind(&column);
    bool ok = true;
    for (QORLinkOb* l = cb.children().head(); l != nullptr; l = l->next()) {
        auto* sb = static_cast<SubColKeyBundle*>(l->object());
        SubColumn* s = column.find_sub_column(static_cast<int>(sb->number()));
        // A missing partner spoils the result but not the loop: the remaining children are still
        // bound, and the caller refuses the paste on false.
        if (s == nullptr || s->is_column()) {
            ok = false;
            continue;
        }
        sb->bind(s);
        if (!sb->fits_target()) ok = false;
        targets.push_back({sb, s});
    }
    return ok;
}

// The refusal key, or null when bound.
const char* bind_targets(XSheetKeyBundle& bundle, XSheetView& view, std::vector<Target>& targets) {
    const int n = bundle.children().count();
    if (n == 0) return "xsheet/NoKeys";
    XSheet* sheet = view.xsheet();
    SubColumnView* current = view.current_view();
    SubColumn* cs = current != nullptr ? current->subcolumn() : nullptr;
    if (n == 1) {
        auto* cb = static_cast<ColumnKeyBundle*>(bundle.children().head()->object());
        const int m = cb->children().count();
        if (m == 0) return "xsheet/NoKeys";
        if (cs == nullptr || cs == sheet) return "xsheet/NoSubColumn";
        if (m == 1) {
            if (cs->is_column()) return "xsheet/WrongKeyType";
            auto* sb = static_cast<SubColKeyBundle*>(cb->children().head()->object());
            sb->bind(cs);
            cb->bind(cs->parent());
            // Tested only after the bind, because the question is whether the bundle fits the
            // sub-column it is now bound to.
            if (!sb->fits_target()) return "xsheet/WrongKeyType";
            targets.push_back({sb, cs});
            return nullptr;
        }
        auto* column = dynamic_cast<Column*>(cs->is_column() ? cs : cs->parent());
        // A sub-column hanging directly from the sheet yields the sheet as its parent, and the
        // sheet is not a column to paste into.
        if (column == nullptr || column == sheet) return "xsheet/NoSubColumn";
        return bind_children(*cb, *column, targets) ? nullptr : "xsheet/CannotInsert";
    }
    bool ok = true;
    for (QORLinkOb* l = bundle.children().head(); l != nullptr; l = l->next()) {
        auto* cb = static_cast<ColumnKeyBundle*>(l->object());
        Column* column = nullptr;
        // Matched by id and not by position, so columns that have been moved are still found. One
        // missing column refuses the whole paste.
        for (SubColumn* c : sheet->all_columns())
            if (c->id() == cb->number()) {
                column = static_cast<Column*>(c);
                break;
            }
        if (column == nullptr) return "xsheet/MissingColumns";
        if (!bind_children(*cb, *column, targets)) ok = false;
    }
    return ok ? nullptr : "xsheet/CannotInsert";
}

// Makes room for `need` frames at c; false when the user declined.
bool make_room(XSheetView& view, const std::vector<Target>& targets, int c, int need) {
    XSheet* sheet = view.xsheet();
    const int count = sheet->frame_count();
    // Becomes the smallest run of open frames from c over all targets, since the same room is
    // needed in each.
    long free = count;
    for (const Target& t : targets) {
        const int next = next_key_frame(*t.subcolumn, c);
        // Up to the next key, or to the end of the sheet when there is none. With 100 frames and c
        // = 90, a next key at 95 leaves 5 frames (90 to 94), and no later key leaves 11 (90 to
        // 100).
        const long run = next >= c ? static_cast<long>(next) - c : static_cast<long>(count) - c + 1;
        free = std::min(free, run);
    }
    if (free >= need) return true;
    const int shortfall = static_cast<int>(need - free);
    long grow = 0;
    for (const Target& t : targets) {
        // Only a target with no key from c on is limited by the end of the sheet; the others are
        // limited by their next key.
        if (has_later_key(*t.subcolumn, c)) continue;
        const long room = static_cast<long>(count) - c + 1;
        // With 100 frames, c = 96 and need = 8, the room is 5, so the sheet has to grow by 3 to
        // 103.
        if (room < need) grow = std::max(grow, need - room);
    }
    XSheetViewHost* host = view.inq_host();
    CoverSheet* cover = host != nullptr ? host->inq_cover_sheet() : nullptr;
    auto lengthen_to = [&](long frames) {
        // The length is capped at kMaxSheetFrames. This constructor takes over the current trims,
        // so they stay as they are.
        auto* change = new SceneLengthUndo(sheet, cover, static_cast<int>(std::min<long>(frames, kMaxSheetFrames)));
        change->toggle();
        sheet->add_change(change);
    };
    if (grow > 0) {
        const QORMessage ask("xsheet/PasteLengthen", std::to_string(count + grow).c_str());
        // Any answer but 1, the first button, declines, and nothing has been changed by then.
        if (alert_choice3(ask, QORMessage("base/Alert"), QORMessage("base/Lengthen"), QORMessage("base/Cancel")) != 1)
            return false;
        lengthen_to(count + grow);
        return true;
    }
    // The furthest frame a moved key will reach. A key at 98 with a shortfall of 5 lands on 103,
    // so a sheet of 100 frames must be lengthened as well.
    long last = 0;
    for (const Target& t : targets)
        for (BaseCell* k = t.subcolumn->keys().head(); k != nullptr; k = k->next())
            if (k->frame() >= c) last = std::max(last, static_cast<long>(k->frame()) + shortfall);
    const QORMessage amount = shortfall == 1 ? QORMessage("xsheet/OneFrame")
                                             : QORMessage("xsheet/ManyFrames", std::to_string(shortfall).c_str());
    const bool beyond = last > count;
    const QORMessage ask = beyond ? QORMessage("xsheet/SpaceMoveLengthen", amount, std::to_string(last).c_str())
                                  : QORMessage("xsheet/SpaceMove", amount);
    if (alert_choice3(ask, QORMessage("xsheet/InsertingKeys"), QORMessage("base/Yes"), QORMessage("base/No")) != 1)
        return false;
    // The sheet is lengthened before the keys move, so that they do not land beyond its end.
    if (beyond) lengthen_to(last);
    for (const Target& t : targets) {
        std::vector<int> frames;
        for (BaseCell* k = t.subcolumn->keys().head(); k != nullptr; k = k->next())
            if (k->frame() >= c) frames.push_back(k->frame());
        SubColumnView* sv = SubColumnView::view_of(t.subcolumn);
        if (frames.empty() || sv == nullptr) continue;
        // Every key from c on moves by the same shortfall in each target, which keeps the
        // distances between them and across sub-columns.
        auto* change = new MoveKeysUndo(sv, std::move(frames), shortfall);
        change->toggle();
        sheet->add_change(change);
    }
    return true;
}

void insert_cells(XSheetView& view, const Target& t, int c, int f, int spacing) {
    SubColumnView* sv = SubColumnView::view_of(t.subcolumn);
    if (sv == nullptr) return;
    std::vector<KeyCell*> clones;
    int i = 0;
    for (QORLinkOb* l = t.bundle->cells().head(); l != nullptr; l = l->next(), ++i) {
        auto* clone = static_cast<KeyCell*>(static_cast<KeyCell*>(l->object())->clone());
        clone->set_id(0);
        // Each key is pushed on by its index times the extra spacing. With spacing 3, keys at 5, 6
        // and 7 go to 5, 8 and 11; spacing 1 changes nothing.
        clone->set_frame(clone->frame() + i * (spacing - 1));
        clones.push_back(clone);
    }
    if (clones.empty()) return;
    const int base = clones.front()->frame();
    // f is the first frame of the whole bundle, so sub-columns keep their offsets to each other.
    // With f = 5 and c = 20, a sub-column whose first key is at 7 starts at 22.
    const int target = c + (base - f);
    // A clone whose frame already starts a key stays out: deleted now, so the
    // record holds only what it put in.
    std::vector<KeyCell*> kept;
    for (KeyCell* clone : clones) {
        if (t.subcolumn->cell_state_at(target + clone->frame() - base) == kStateKey) delete clone;
        else kept.push_back(clone);
    }
    // When every frame was already taken, no record is made for this sub-column.
    if (kept.empty()) return;
    sv->end_editing();
    sv->user_edit_hook();
    // The width is read before the insertion and the needed width after it, so the new cells
    // count. The larger of the two is used, so the sub-column does not get narrower.
    const double w = sv->width();
    // The record places its cells by their distance to the first.
    const int first_target = target + kept.front()->frame() - base;
    auto* insert = new InsertKeysUndo(sv, std::move(kept), first_target);
    insert->toggle();
    auto* widen = new SubColumnViewWidthUndo(sv, w, std::max(w, sv->inq_needed_width()));
    widen->toggle();
    XSheet* sheet = view.xsheet();
    sheet->add_change(widen);
    sheet->add_change(insert);
}

}  // namespace

// Pastes at the current frame of the view. The bundle is only bound and its cells are cloned, so
// the same bundle can be pasted again with other targets.
void paste_keys(XSheetKeyBundle& bundle, XSheetView& view, int spacing) {
    XSheet* sheet = view.xsheet();
    if (sheet == nullptr) return;
    std::vector<Target> targets;
    // Binding comes before any edit, so a refusal leaves the sheet untouched.
    if (const char* refusal = bind_targets(bundle, view, targets)) {
        alert(QORMessage(refusal));
        return;
    }
    const int f = bundle.first_frame(), c = std::max(view.current_frame(), 1);
    // The frames from the first key to the last, both included, once spread. Keys from 5 to 9 with
    // spacing 2 need 2 * 4 + 1 = 9. The sum is done in long and checked against the limit before
    // it is narrowed to int.
    const long need = static_cast<long>(spacing) * (bundle.last_frame() - f) + 1;
    if (need > kMaxSheetFrames) {
        alert(QORMessage("xsheet/CannotInsert"));
        return;
    }
    if (!make_room(view, targets, c, static_cast<int>(need))) return;
    for (const Target& t : targets) insert_cells(view, t, c, f, spacing);
    view.refresh();
}
