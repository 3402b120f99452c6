/*
 * Keeps the list of drawings behind the inspector and runs its commands on them. A refresh finds
 * the current drawing track, gathers entries from its keys and from its level's drawings, and
 * passes them to the window half only when they differ from the previous ones. The track and
 * entries stored there are what the copy, rename, match and remove commands work on, so a refresh
 * has to come before them. Rename and match both end in one shared undoable step, while removal
 * goes through a free function that needs only a track and names.
 */
#include "LevelInspector_PBC.h"

#include <algorithm>
#include <set>
#include <string>

#include "AlertHandler.h"
#include "CNodeInkPaint.h"
#include "Column.h"
#include "DopingCellData.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "Drawing.h"
#include "DrawingList.h"
#include "DrawingProvider.h"
#include "EvaluationLock.h"
#include "InspectorManager.h"
#include "LockedDrawing.h"
#include "NamingService.h"
#include "NaturalNameOrder.h"
#include "QORLinkedList.h"
#include "QORMessage.h"
#include "RenameDrawingsChange.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "SubColumnView.h"
#include "XSheet.h"
#include "XSheetClipboard.h"
#include "XSheetWindow.h"

namespace {

// The type code a sub-column must report to be taken for a drawing track, and the code by which
// columns and the sheet are asked for such tracks.
constexpr int kDrawingKind = 2;

// Holding the pointer in a function-local static makes it ready on first call, even if a maker is
// installed while other statics are still being initialised.
LevelInspector_PBC::Maker& maker_slot() {
    static LevelInspector_PBC::Maker maker = nullptr;
    return maker;
}

LevelInspector_PBC*& instance_slot() {
    static LevelInspector_PBC* inspector = nullptr;
    return inspector;
}

// Accepts either a drawing track itself or a column that contains one; for a column the first
// matching track wins. Null when there is neither.
DopingSubColumn* drawing_track_in(SubColumn* s) {
    if (s == nullptr) return nullptr;
    if (s->type_code() == kDrawingKind) return dynamic_cast<DopingSubColumn*>(s);
    if (auto* column = dynamic_cast<Column*>(s))
        for (SubColumn* t : column->tracks_of_type(kDrawingKind))
            if (auto* d = dynamic_cast<DopingSubColumn*>(t)) return d;
    return nullptr;
}

// Null for a null track and also when the track's sheet is not an XSheet, so callers need just one
// check.
XSheet* sheet_of(DopingSubColumn* column) {
    return column != nullptr ? dynamic_cast<XSheet*>(column->xsheet()) : nullptr;
}

// The pointers still belong to the list's entries and must not be used once that list is gone. The
// cast is unchecked, so the list may hold nothing but LevelInspectorEntry objects.
std::vector<LevelInspectorEntry*> entry_vector(const QORLinkedList* list) {
    std::vector<LevelInspectorEntry*> out;
    if (list == nullptr) return out;
    for (QORLinkOb* l = list->head(); l != nullptr; l = l->next())
        out.push_back(static_cast<LevelInspectorEntry*>(l->object()));
    return out;
}

// Copies the strings, so the result outlives the list; match_drawings relies on this when it
// passes a temporary list. The cast is unchecked: the list must hold QORString objects.
std::vector<QORString> string_vector(const QORLinkedList* list) {
    std::vector<QORString> out;
    if (list == nullptr) return out;
    for (QORLinkOb* l = list->head(); l != nullptr; l = l->next()) out.push_back(*static_cast<QORString*>(l->object()));
    return out;
}

}  // namespace

void LevelInspectorWatcher::update() {
    if (inspector_ != nullptr) inspector_->refresh();
}

// An index outside the list gives an empty name instead of reading past the vector.
QORString TextNameList::name_at(int i) const {
    return i >= 0 && i < count() ? names_[static_cast<std::size_t>(i)] : QORString("");
}

CNodeInkPaint* level_node_of(const DopingSubColumn* column) {
    return column != nullptr ? dynamic_cast<CNodeInkPaint*>(column->level()) : nullptr;
}

LevelInspector_PBC::LevelInspector_PBC() : watcher_(std::make_unique<LevelInspectorWatcher>(this)) {
    if (auto* app = dynamic_cast<SceneController*>(QORApp_PBC::instance())) app->add_scene_list_listener(watcher_.get());
}

LevelInspector_PBC::~LevelInspector_PBC() {
    // The listener is taken off here, while the watcher still exists; members are destroyed only
    // after this body has run.
    if (auto* app = dynamic_cast<SceneController*>(QORApp_PBC::instance())) app->remove_scene_list_listener(watcher_.get());
    // Clearing the slot lets a later instance() call make a new inspector instead of returning a
    // deleted one.
    if (instance_slot() == this) instance_slot() = nullptr;
}

void LevelInspector_PBC::set_maker(Maker maker) { maker_slot() = maker; }

LevelInspector_PBC* LevelInspector_PBC::instance() {
    // Without a maker the slot stays null, and the next call tries again.
    if (instance_slot() == nullptr && maker_slot() != nullptr) instance_slot() = maker_slot()();
    return instance_slot();
}

// The destructor empties the slot itself; with no inspector made, deleting null does nothing.
void LevelInspector_PBC::destroy_instance() { delete instance_slot(); }

std::unique_ptr<NameList> LevelInspector_PBC::selection(int& first, int& last) {
    first = last = -1;
    return nullptr;
}

std::unique_ptr<QORLinkedList> LevelInspector_PBC::selected_names(bool) { return nullptr; }

// Cuts by length without comparing the prefix. With prefix "A" the skip is 2, so "A 12" gives
// "12"; a text of two characters or fewer gives an empty name. With no track the text comes back
// whole.
QORString LevelInspector_PBC::drawing_part(const QORString& text) const {
    const int skip = column_ != nullptr ? column_->prefix().length() + 1 : 0;
    const std::string s = text.c_str();
    return QORString(static_cast<std::size_t>(skip) < s.size() ? s.substr(static_cast<std::size_t>(skip)).c_str() : "");
}

DopingSubColumn* LevelInspector_PBC::current_column() const {
    auto* app = dynamic_cast<SceneController*>(QORApp_PBC::instance());
    SceneWindowSet* set = app != nullptr ? app->scene_window_set() : nullptr;
    if (set == nullptr || set->scene() == nullptr) return nullptr;
    // The selected track, else the track of the current cell.
    if (auto* window = dynamic_cast<XSheetWindow*>(set->xsheet_seam())) {
        // A selected track settles the matter: if it is not a DopingSubColumn the result is null,
        // and the later choices are not tried.
        if (SubColumn* s = window->selected_kind2_subcolumn()) return dynamic_cast<DopingSubColumn*>(s);
        if (SubColumnView* view = window->current_sub_column_view())
            if (SubColumn* s = view->subcolumn(); s != nullptr && s->type_code() == kDrawingKind)
                return dynamic_cast<DopingSubColumn*>(s);
    }
    // Reached when the sheet window offers no track: the first selected column that is or contains
    // a drawing track is taken.
    if (InspectorManager* m = set->inspector_manager())
        for (SubColumn* s : m->column_selection())
            if (DopingSubColumn* d = drawing_track_in(s)) return d;
    return nullptr;
}

void LevelInspector_PBC::refresh() {
    DopingSubColumn* column = current_column();
    if (column == nullptr) {
        column_ = nullptr;
        clear_entries();
        entries_.reset();
        return;
    }
    column_ = column;
    CNodeInkPaint* node = level_node_of(column);
    DrawingList* drawings = node != nullptr ? node->drawing_list() : nullptr;
    // Drawings carry their level's name and a blank in front. For level "A" the skip is 2, which
    // turns "A 12" into "12" before the track's own prefix is added.
    const int skip = node != nullptr ? node->level_name().length() + 1 : 1;
    const QORString head = column->prefix() + QORString(" ");
    auto fresh = std::make_unique<QORLinkedList>(true);
    std::vector<LevelInspectorEntry*> made;
    bool missing = false;
    std::set<std::string> missing_names;
    for (KeyCell* k = column->first_key_cell(); k != nullptr; k = k->next_key()) {
        DopingCellData* data = static_cast<DopingKeyCell*>(k)->doping_data();
        // Only keys whose name has no drawing in the level, marked by id -1, are gathered here;
        // the others appear through the level's drawing list below.
        if (data == nullptr || data->drawing_id() != -1) continue;
        const QORString name = head + data->drawing_name();
        // Several keys can name the same missing drawing, and the set keeps it to one entry.
        if (missing_names.insert(name.c_str()).second) made.push_back(new LevelInspectorEntry(name, -1));
        missing = true;
    }
    for (int i = 0; drawings != nullptr && i < drawings->count(); ++i) {
        // The drawing is locked for this one pass of the loop; one that cannot be had is left out
        // of the list.
        LockedDrawingAs<Drawing> d(drawings->id_at(i));
        if (!d) continue;
        const std::string full = d->inq_name().c_str();
        const std::string part = static_cast<std::size_t>(skip) < full.size() ? full.substr(static_cast<std::size_t>(skip)) : "";
        made.push_back(new LevelInspectorEntry(head + QORString(part.c_str()), d->load_status()));
    }
    // With no missing names the drawing list's own order stands. Otherwise the missing ones,
    // gathered first, have to be sorted in among the drawings: 7, 3, 9 becomes 3, 7, 9.
    if (missing) {
        std::stable_sort(made.begin(), made.end(), [](const LevelInspectorEntry* a, const LevelInspectorEntry* b) {
            return compare_names(a->name, b->name) < 0;
        });
        // Among equal names the later one comes first.
        for (auto run = made.begin(); run != made.end();) {
            auto end = std::find_if(run, made.end(),
                                    [&](const LevelInspectorEntry* e) { return compare_names(e->name, (*run)->name) != 0; });
            // The stable sort leaves a missing name ahead of a drawing with an equal name, because
            // it was gathered earlier; reversing the run puts the drawing first.
            std::reverse(run, end);
            run = end;
        }
    }
    for (LevelInspectorEntry* e : made) fresh->append(e);
    const std::vector<LevelInspectorEntry*> old = entry_vector(entries_.get());
    // Without a previous list this is false, so the window's list is always filled then.
    bool same = entries_ != nullptr && old.size() == made.size();
    for (std::size_t i = 0; same && i < made.size(); ++i)
        same = old[i]->name == made[i]->name && old[i]->state == made[i]->state;
    // The comparison must be finished by now, since this drops the list that the old pointers came
    // from. The new entries stay valid through entries_.
    entries_ = std::move(fresh);
    // An unchanged list is not sent to the window again, so its rows are left as they are.
    if (same) return;
    clear_entries();
    begin_entries();
    for (const LevelInspectorEntry* e : made) add_entry(e->name, e->state);
    end_entries();
}

void LevelInspector_PBC::copy_selection(std::unique_ptr<QORLinkedList> names) {
    if (column_ == nullptr || names == nullptr) return;
    std::vector<KeyCell*> cells;
    int k = 1;
    for (const QORString& text : string_vector(names.get())) {
        // Keys are numbered by position in the selection, not by the frames where the drawings are
        // exposed: three items become keys 1, 2 and 3.
        auto* key = new DopingKeyCell(column_, k++);
        auto* data = new DopingCellData(static_cast<BaseCell*>(key));
        data->set_drawing_name(drawing_part(text));
        key->set_data(data);
        cells.push_back(key);
    }
    if (cells.empty()) return;
    XSheetClipboard::instance().set_level_keys(sheet_of(column_), dynamic_cast<Column*>(column_->parent()), column_, cells);
}

void LevelInspector_PBC::commit_rename(std::vector<QORString> old_names, std::vector<QORString> new_names) {
    CNodeInkPaint* node = level_node_of(column_);
    XSheet* sheet = sheet_of(column_);
    // Without both a level and a sheet nothing is renamed, so no rename happens that the sheet
    // could not undo.
    if (node == nullptr || sheet == nullptr) return;
    auto* change = new RenameDrawingsChange(node, std::move(old_names), std::move(new_names));
    change->apply();
    sheet->add_change(change);
    if (DrawingList* list = node->drawing_list()) list->set_dirty(true);
    refresh();
    sheet->commit_changes(QORMessage("kalinkpaint/UndoRenameDrawing"));
}

void LevelInspector_PBC::rename_drawings() {
    int first = -1, last = -1;
    std::unique_ptr<NameList> names = selection(first, last);
    if (names == nullptr) return;
    // Both ends are included, so first 2 and last 4 make three names. The service gets 5 as its
    // end, and 3 as both least and greatest count, because each drawing needs exactly one new
    // name.
    const int n = last - first + 1;
    NamingService service;
    std::unique_ptr<NameList> fresh = service.run(QORString("Rename drawings."), *names, first, last + 1, n, n);
    // No result, or one of another length, renames nothing; the drawing list is still marked dirty
    // and the inspector refreshed.
    if (fresh == nullptr || fresh->count() != n) {
        if (CNodeInkPaint* node = level_node_of(column_))
            if (DrawingList* list = node->drawing_list()) list->set_dirty(true);
        refresh();
        return;
    }
    std::vector<QORString> old_names, new_names;
    for (int i = 0; i < n; ++i) {
        old_names.push_back(names->name_at(first + i));
        new_names.push_back(fresh->name_at(i));
    }
    commit_rename(std::move(old_names), std::move(new_names));
}

void LevelInspector_PBC::match_drawings() {
    const std::vector<QORString> sel = string_vector(selected_names(true).get());
    if (sel.empty() || column_ == nullptr) return;
    std::vector<QORString> frames, paired;
    for (KeyCell* k = column_->first_key_cell(); k != nullptr; k = k->next_key()) {
        DopingCellData* data = static_cast<DopingKeyCell*>(k)->doping_data();
        if (data == nullptr) continue;
        const QORString& name = data->drawing_name();
        if (std::find(sel.begin(), sel.end(), name) == sel.end()) continue;
        // Only the first key of each drawing counts. Keys 1 "a", 5 "b", 9 "a" rename "a" to "1"
        // and "b" to "5". Both vectors grow together, so equal indexes belong together.
        if (std::find(paired.begin(), paired.end(), name) != paired.end()) continue;
        paired.push_back(name);
        frames.push_back(QORString(std::to_string(k->frame()).c_str()));
    }
    if (paired.empty()) return;
    for (const LevelInspectorEntry* e : entry_vector(entries_.get())) {
        const QORString other = drawing_part(e->name);
        // A drawing that is itself being renamed gives up its old name, so that name may be
        // reused; only names that stay can clash.
        if (std::find(paired.begin(), paired.end(), other) != paired.end()) continue;
        if (std::find(frames.begin(), frames.end(), other) != frames.end()) {
            // One clash stops the whole command before anything has been renamed.
            alert(QORMessage("kalinkpaint/CouldNotRename"));
            return;
        }
    }
    commit_rename(std::move(paired), std::move(frames));
}

void LevelInspector_PBC::remove(int level) {
    int first = -1, last = -1;
    std::unique_ptr<NameList> names = selection(first, last);
    if (names == nullptr) return;
    std::vector<QORString> chosen;
    for (int i = first; i <= last; ++i) chosen.push_back(names->name_at(i));
    if (!remove_drawing_artwork(column_, chosen, level)) return;
    // Dropping the entries makes the refresh fill the window's list again even if names and states
    // come out the same.
    entries_.reset();
    refresh();
}

bool remove_drawing_artwork(DopingSubColumn* column, const std::vector<QORString>& names, int level) {
    if (names.empty()) return false;
    // Removing is the first choice: a dismissed question must not remove artwork.
    if (alert_choice3(QORMessage("kalinkpaint/RemoveCapture", std::to_string(names.size()).c_str()),
                      QORMessage("kalinkpaint/RemoveCaptureTitle"), QORMessage("base/Remove"),
                      QORMessage("base/Cancel")) != 1)
        return false;
    for (const QORString& name : names) {
        CNodeInkPaint* node = level_node_of(column);
        DrawingList* drawings = node != nullptr ? node->drawing_list() : nullptr;
        if (drawings == nullptr) break;
        const int at = drawings->find_by_name(node->level_name() + QORString(" ") + name);
        // A position at or past the count means that no drawing has this name, for instance one
        // that only a key mentions; it is skipped without an alert.
        if (at >= drawings->count()) continue;
        const int id = drawings->id_at(at);
        bool done = true;
        {
            // The evaluation lock and the drawing are held for this block only, so the alert and
            // the track updates below run after both are released.
            EvaluationLockHold hold;
            LockedDrawingAs<Drawing> d(id);
            if (!d) continue;
            d->reset_colours(true);
            if (level == 1) done = d->clear_line_and_fill();
            if (level >= 2) done = d->erase();
            // Saving comes first in the condition so that it runs even when clearing failed; the
            // drawing counts as done only if both succeeded.
            done = d->save() && done;
            DrawingProviderSection section("remove_drawing_artwork");
            // Both rendered providers are told, so that neither goes on offering the picture made
            // from the removed artwork.
            invalidate_drawing(rendered_drawing_provider(), id);
            invalidate_drawing(rendered_drawing_provider_16(), id);
        }
        if (!done) alert(QORMessage("kalinkpaint/RemoveFailed", name));
        // The drawing may be exposed on other tracks too, so each drawing track of the sheet with
        // a key on this id is updated, and the rest are left alone.
        if (XSheet* sheet = sheet_of(column))
            for (SubColumn* s : sheet->tracks_of_type(kDrawingKind)) {
                auto* track = dynamic_cast<DopingSubColumn*>(s);
                if (track == nullptr) continue;
                bool shows = false;
                for (KeyCell* k = track->first_key_cell(); k != nullptr && !shows; k = k->next_key())
                    if (DopingCellData* data = static_cast<DopingKeyCell*>(k)->doping_data()) shows = data->drawing_id() == id;
                if (!shows) continue;
                track->find_all_drawings();
                track->refresh();
            }
    }
    return true;
}
