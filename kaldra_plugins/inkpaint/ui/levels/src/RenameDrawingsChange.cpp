/*
 * Renames a level's drawings and the sheet cells that show them, in one pass under the evaluation
 * lock. Drawings are looked up by full name first, then renamed by id, and the touched tracks are
 * refreshed. The two name lists are swapped at the end, so the same method run again puts the
 * former names back.
 */
#include "RenameDrawingsChange.h"

#include <algorithm>
#include <utility>

#include "CNodeInkPaint.h"
#include "DopingCellData.h"
#include "DopingKeyCell.h"
#include "DopingSubColumn.h"
#include "Drawing.h"
#include "DrawingList.h"
#include "EvaluationLock.h"
#include "LevelInspector_PBC.h"
#include "LockedDrawing.h"
#include "QORFileReference.h"
#include "XSheet.h"

namespace {

std::vector<DopingSubColumn*> drawing_tracks(XSheet* sheet) {
    std::vector<DopingSubColumn*> out;
    if (sheet == nullptr) return out;
    for (SubColumn* s : sheet->tracks_of_type(2))
        if (auto* d = dynamic_cast<DopingSubColumn*>(s)) out.push_back(d);
    return out;
}

// Finds the sheet through the first of the node's sub-columns 1 and 2 that is attached to one.
XSheet* sheet_of(CNodeInkPaint* node) {
    for (int id = 1; id <= 2; ++id)
        if (SubColumn* s = node->get_sub_column(id))
            if (SubColumn* x = s->xsheet()) return dynamic_cast<XSheet*>(x);
    return nullptr;
}

}  // namespace

RenameDrawingsChange::RenameDrawingsChange(CNodeInkPaint* node, std::vector<QORString> old_names,
                                           std::vector<QORString> new_names)
    : Change(true),
      node_(node),
      drawings_(node != nullptr ? node->drawing_list() : nullptr),
      old_names_(std::move(old_names)),
      new_names_(std::move(new_names)) {}

void RenameDrawingsChange::rename() {
    if (node_ == nullptr || drawings_ == nullptr) return;
    // A render of the level reads names and cells under the same lock.
    EvaluationLockHold hold;
    // Drawings carry the level's name and a space, cells just the short part: "12" in a cell of
    // level "L" is drawing "L 12".
    const QORString prefix = node_->level_name() + QORString(" ");
    const std::size_t n = std::min(old_names_.size(), new_names_.size());
    std::vector<int> ids(n, -1);
    // All ids are found before anything is renamed. When "1" and "2" trade names, a lookup after
    // the first rename would meet two drawings called "2".
    for (std::size_t i = 0; i < n; ++i) {
        const int at = drawings_->find_by_name(prefix + old_names_[i]);
        ids[i] = at < drawings_->count() ? drawings_->id_at(at) : -1;
    }
    const QORFileReference* folder = node_->level_folder();
    const std::vector<DopingSubColumn*> tracks = drawing_tracks(sheet_of(node_));
    for (std::size_t i = 0; i < n; ++i) {
        if (ids[i] >= 0) {
            if (LockedDrawingAs<Drawing> d(ids[i]); d) d->set_name(prefix + new_names_[i]);
        }
        for (DopingSubColumn* track : tracks) {
            CNodeInkPaint* other = level_node_of(track);
            const bool same_level = other != nullptr && other->level_folder() != nullptr && folder != nullptr &&
                                    other->level_folder()->local_path() == folder->local_path();
            // A known id can be matched on tracks of other nodes as well. Without an id just the
            // cell's text is left to compare, so the track must belong to a level with the same
            // folder path.
            if (ids[i] < 0 && !same_level) continue;
            bool touched = false;
            for (KeyCell* k = track->first_key_cell(); k != nullptr; k = k->next_key()) {
                auto* data = static_cast<DopingKeyCell*>(k)->doping_data();
                if (data == nullptr) continue;
                const bool shows = ids[i] >= 0 ? data->drawing_id() == ids[i] : data->drawing_name() == old_names_[i];
                if (!shows) continue;
                data->set_drawing_name(new_names_[i]);
                touched = true;
            }
            if (touched) track->refresh();
        }
    }
    // Sorting waits until the loop is over, when all the new names are in place.
    drawings_->sort_by_name();
    node_->mark_drawings_changed();
    std::swap(old_names_, new_names_);
    if (LevelInspector_PBC* inspector = LevelInspector_PBC::instance()) inspector->refresh();
}
