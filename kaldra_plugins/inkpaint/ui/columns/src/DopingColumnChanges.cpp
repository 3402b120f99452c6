/*
 * Carries out and takes back edits of a drawing column: its prefix, prefix placement and pegging,
 * the marks its view shows, and the replacement of its level. Setting and mark changes record old
 * and new values when built, and set writes either side. A level replacement instead exchanges the
 * node's level state and the column in the sheet, and owns whichever column and state are out of
 * use. Renaming drawings and exchanging levels run under EvaluationLockHold, and the view is
 * refitted after a change.
 */
#include "DopingColumnChanges.h"

#include <string>

#include "BaseSceneAsset.h"
#include "Column.h"
#include "DopingCellData.h"
#include "DopingColumnViews.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "Drawing.h"
#include "DrawingList.h"
#include "EvaluationLock.h"
#include "KeyCell.h"
#include "LockedDrawing.h"
#include "PaletteSubColumn.h"
#include "QORFileReference.h"
#include "ReloadColumnsChange.h"
#include "XSheetCanvas.h"

namespace {

DopingSubColumnView* view_of(DopingSubColumn* column) {
    return dynamic_cast<DopingSubColumnView*>(SubColumnView::view_of(column));
}

// The view takes the width its cells now need, and the sheet shows it again.
void relay_out(SubColumnView* view) {
    if (view == nullptr) return;
    if (auto* d = dynamic_cast<DopingSubColumnView*>(view)) d->fit_width();
    view->refresh();
    if (XSheetCanvas* canvas = view->inq_xsheet_canvas()) canvas->damage();
}

CNodeInkPaint* node_of(DopingSubColumn* column) {
    return column != nullptr ? dynamic_cast<CNodeInkPaint*>(column->level()) : nullptr;
}

// A level state detached from its node, given up as the node would.
void drop_state(const CNodeInkPaint::LevelState& state) {
    // The temporary node takes the state and its destructor gives it up on return, so the state
    // must no longer be the current one of another node.
    CNodeInkPaint holder;
    holder.set_level_state(state);
}

std::vector<QORString> key_names(const DopingSubColumn& column) {
    std::vector<QORString> out;
    for (KeyCell* k : column.list_key_cells())
        if (DopingCellData* d = static_cast<DopingKeyCell*>(k)->doping_data()) out.push_back(d->drawing_name());
    return out;
}

// The new column's keys give way to the old timing when they name no drawing
// that the old keys do not name as well.
void keep_old_timing(const DopingSubColumn& old, DopingSubColumn& fresh) {
    const std::vector<QORString> old_names = key_names(old);
    // Old keys 1, 2, 1 and new keys 1, 2 pass this test, so the old timing is copied; a new key 3
    // returns early and the new column stays as it was loaded. A new column that names no drawings
    // passes as well.
    for (const QORString& n : key_names(fresh)) {
        bool found = false;
        for (const QORString& o : old_names) found = found || o == n;
        if (!found) return;
    }
    for (KeyCell* k : fresh.list_key_cells()) delete fresh.remove_key_cell(k);
    for (KeyCell* k : old.list_key_cells()) {
        DopingCellData* from = static_cast<DopingKeyCell*>(k)->doping_data();
        auto* key = static_cast<DopingKeyCell*>(fresh.make_key_at(k->frame()));
        DopingCellData* to = key != nullptr ? key->doping_data() : nullptr;
        // The key was made before this test, so an old key without data can still leave a key at
        // its frame, with no name copied to it.
        if (from == nullptr || to == nullptr) continue;
        to->set_drawing_name(from->drawing_name());
        to->register_drawing();
    }
}

}  // namespace

// ---- ColumnSettingChange ------------------------------------------------------

ColumnSettingChange::ColumnSettingChange(DopingSubColumn* column, int kind) : Change(true), column_(column), kind_(kind) {
    if (column_ == nullptr) return;
    old_prefix_ = new_prefix_ = column_->prefix();
    old_placement_ = new_placement_ = column_->prefix_first() ? 1 : 0;
    // The view's values are preferred because set also goes through the view when there is one;
    // the column's serve when it has none.
    const DopingSubColumnView* view = view_of(column_);
    old_display_ = new_display_ = view != nullptr ? view->pegging_display() : column_->pegging_display();
    old_units_ = new_units_ =
        view != nullptr && view->pegging_units_converter() != nullptr ? view->pegging_units_converter()->type() : column_->pegging_units();
}

ColumnSettingChange* ColumnSettingChange::prefix(DopingSubColumn* column, const QORString& prefix) {
    auto* c = new ColumnSettingChange(column, kPrefix);
    c->new_prefix_ = prefix;
    return c;
}

ColumnSettingChange* ColumnSettingChange::placement(DopingSubColumn* column, bool prefix_first) {
    auto* c = new ColumnSettingChange(column, kPlacement);
    c->new_placement_ = prefix_first ? 1 : 0;
    return c;
}

ColumnSettingChange* ColumnSettingChange::pegging(DopingSubColumn* column, int display, int units) {
    auto* c = new ColumnSettingChange(column, kPegging);
    c->new_display_ = display;
    c->new_units_ = units;
    return c;
}

void ColumnSettingChange::rename_drawings(const QORString& from, const QORString& to) {
    CNodeInkPaint* node = node_of(column_);
    if (node == nullptr) return;
    // A render of the level reads the names under the same lock.
    EvaluationLockHold hold;
    node->set_level_name(to);
    if (DrawingList* list = node->drawing_list()) {
        // The added blank makes only the whole level name match: going from "A" to "B", "A 12"
        // becomes "B 12" while "AB 12" stays as it is.
        const std::string head = std::string(from.c_str() != nullptr ? from.c_str() : "") + " ";
        const std::string fresh = std::string(to.c_str() != nullptr ? to.c_str() : "") + " ";
        for (int i = 0; i < list->count(); ++i) {
            LockedDrawingAs<Drawing> d(list->id_at(i));
            if (!d) continue;
            const QORString name = list->name_at(i);
            const std::string s = name.c_str() != nullptr ? name.c_str() : "";
            if (s.compare(0, head.size(), head) == 0) d->set_name(QORString((fresh + s.substr(head.size())).c_str()));
        }
    }
    // Written back with the level when the scene is saved.
    node->mark_drawings_changed();
}

void ColumnSettingChange::set(bool to_new) {
    if (column_ == nullptr) return;
    DopingSubColumnView* view = view_of(column_);
    switch (kind_) {
    case kPrefix: {
        const QORString& now = to_new ? new_prefix_ : old_prefix_;
        // The drawings still carry the prefix being left, so an undo searches for the new prefix
        // and puts the old one in its place.
        rename_drawings(to_new ? old_prefix_ : new_prefix_, now);
        column_->set_prefix(now);
        break;
    }
    case kPlacement:
        column_->set_prefix_first((to_new ? new_placement_ : old_placement_) != 0);
        break;
    case kPegging:
        if (view != nullptr) {
            // The view's setters store both values in the column too, so the column is written
            // directly only when no view exists.
            view->set_unit_type(to_new ? new_units_ : old_units_);
            view->set_pegging_display(to_new ? new_display_ : old_display_);
        } else {
            column_->set_pegging_units(to_new ? new_units_ : old_units_);
            column_->set_pegging_display(to_new ? new_display_ : old_display_);
        }
        break;
    default:
        break;
    }
    relay_out(view);
}

// ---- DisplayOptionChange ------------------------------------------------------

DisplayOptionChange::DisplayOptionChange(DopingSubColumnView* view, int which)
    : Change(true),
      view_(view),
      old_dpi_(view != nullptr && view->show_resolution()),
      new_dpi_(which == 0 ? !old_dpi_ : old_dpi_),
      old_orientation_(view != nullptr && view->show_orientation()),
      new_orientation_(which == 1 ? !old_orientation_ : old_orientation_) {}

void DisplayOptionChange::set(bool dpi, bool orientation) {
    if (view_ == nullptr) return;
    // Both marks are written each time. The constructor flipped only the one chosen, 0 for
    // resolution or 1 for orientation, so the other receives the value it already had.
    view_->set_show_resolution(dpi);
    view_->set_show_orientation(orientation);
    relay_out(view_);
}

// ---- ReplaceLevelChange -------------------------------------------------------

ReplaceLevelChange::ReplaceLevelChange(QORFileReference* folder, BaseSceneAsset* asset, DopingSubColumn* old,
                                       DopingSubColumn* fresh)
    : Change(true),
      folder_(folder),
      asset_(asset),
      old_column_(old),
      new_column_(fresh),
      column_(old != nullptr ? dynamic_cast<Column*>(old->parent()) : nullptr),
      node_(node_of(old)) {
    // Taken before anything touches the node, as this is the state that revert puts back.
    if (node_ != nullptr) old_state_ = node_->level_state();
}

ReplaceLevelChange::~ReplaceLevelChange() {
    // Once applied, the old column is the one outside the sheet; before that, or after a revert,
    // it is the new one. Its view goes first because it is looked up through the column.
    DopingSubColumn* unused = applied_ ? old_column_ : new_column_;
    delete SubColumnView::view_of(unused);
    delete unused;
    if (applied_) drop_state(old_state_);
    else if (new_state_ != nullptr) drop_state(*new_state_);
}

void ReplaceLevelChange::apply() {
    // A second apply would exchange columns that have already traded places.
    if (applied_ || node_ == nullptr || column_ == nullptr || new_column_ == nullptr) return;
    // Renders on the worker read the level and the columns.
    EvaluationLockHold hold;
    // The node is emptied first, so the new level is set on a blank state while old_state_ keeps
    // the former one for undo.
    node_->set_level_state(CNodeInkPaint::LevelState{});
    if (new_state_ == nullptr) {
        if (asset_ != nullptr) new_column_->set_asset_index(asset_->id());
        // The folder is used only on the first apply; a redo puts back the state captured just
        // below. The node gets its own copy of the reference.
        node_->set_level(folder_ != nullptr ? new QORFileReference(*folder_) : nullptr);
        new_state_ = std::make_unique<CNodeInkPaint::LevelState>(node_->level_state());
        // Bound to the new level while it sits in the column; its keys find
        // their drawings there too.
        new_column_->set_parent(column_);
        keep_old_timing(*old_column_, *new_column_);
        // The parent was set only for binding; the swap below gives the new column its real place
        // and view.
        new_column_->set_parent(nullptr);
    } else {
        node_->set_level_state(*new_state_);
    }
    swap(old_column_, new_column_);
    applied_ = true;
}

void ReplaceLevelChange::revert() {
    if (!applied_) return;
    EvaluationLockHold hold;
    // The level state returns before the columns trade places, as in apply, so the old column
    // rejoins a node that already holds its level.
    node_->set_level_state(old_state_);
    swap(new_column_, old_column_);
    applied_ = false;
}

void ReplaceLevelChange::swap(DopingSubColumn* out, DopingSubColumn* in) {
    SubColumnView* view = swap_drawing_track(out, in);
    if (view != nullptr) {
        view->set_selected(true);
        relay_out(view);
    }
    // The node now holds another level state, so its palette subcolumn is synced after each
    // exchange, even when no view could join.
    if (auto* palettes = dynamic_cast<PaletteSubColumn*>(node_->get_sub_column(2))) palettes->sync_models();
}
