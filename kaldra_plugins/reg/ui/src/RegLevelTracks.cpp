/*
 * Keeps a register-to node's level tracks in step with its input names. names_changed clones the
 * old track for each name that is still there, makes an empty one for each new name, then swaps
 * the whole set through RegTrackMove changes filed on the order track. Undo and redo run those
 * same moves backwards and forwards, and a move that takes effect also has the node rebuild its
 * level watchers. Levels that had cells and found no new place are counted and reported in one
 * alert at the end.
 */
#include "RegLevelTracks.h"

#include "AlertHandler.h"
#include "Column.h"
#include "OrderColumn.h"
#include "QORMessage.h"
#include "RegColumn.h"
#include "SampleSubColumn.h"
#include "SheetChanges.h"
#include "SubColumn.h"

// A track to be added starts outside the column and one to be removed starts inside it, hence the
// opposite of add.
RegTrackMove::RegTrackMove(CNodeReg2* node, SubColumn* track, bool add)
    : Change(false), node_(node), track_(track), add_(add), in_column_(!add) {}

RegTrackMove::~RegTrackMove() {
    // The change owns the track just while it is out of the column; deleting one that is in would
    // leave the column with a dangling pointer.
    if (!in_column_) delete track_;
}

void RegTrackMove::apply() { place(add_); }
void RegTrackMove::revert() { place(!add_); }

void RegTrackMove::place(bool in) {
    Column* column = node_->column();
    if (column == nullptr || in == in_column_) return;
    if (in) {
        in_column_ = column->add_sub_column(track_, nullptr);
    } else {
        // A null result leaves in_column_ true, so the destructor will not delete a track whose
        // removal failed.
        in_column_ = column->remove_sub_column(track_) == nullptr;
    }
    node_->rebuild_level_watchers();
}

void RegLevelTracks::names_changed(CNodeReg2& node, const QORStringDArray& old_layer_names,
                                   const std::vector<int>& old_layer_types) {
    Column* column = node.column();
    if (column == nullptr) return;
    // Level k (entry k of the layer names, input k - 1 of the names after
    // "Reg level") owns sub-column k + 1; its type is entry k of the types.
    const QORStringDArray& now = node.names();
    const int n = old_layer_names.size - 1, m = now.size - 1;
    // Of the drawing inputs, one is input 0 when channel 0 is connected; the rest are levels.
    // Levels below this count take a drawing type, the others an overlay type.
    const int drawings = node.drawing_input_count() - (node.channel_connection_count(0) > 0 ? 1 : 0);
    std::vector<SubColumn*> old_tracks(static_cast<size_t>(std::max(0, n)));
    std::vector<bool> lost(old_tracks.size(), false);
    for (int j = 0; j < n; ++j) {
        old_tracks[static_cast<size_t>(j)] = node.get_sub_column(j + 2);
        lost[static_cast<size_t>(j)] = old_tracks[static_cast<size_t>(j)] != nullptr &&
                                       old_tracks[static_cast<size_t>(j)]->first_key_cell() != nullptr;
    }
    std::vector<SubColumn*> tracks;
    std::vector<int> types;
    for (int i = 0; i < m; ++i) {
        int found = -1;
        for (int j = 0; j < n && found < 0; ++j)
            if (old_tracks[static_cast<size_t>(j)] != nullptr && old_layer_names.elements[j + 1] == now.elements[i + 1])
                found = j;
        SubColumn* track = nullptr;
        int type = i < drawings ? kRegInkPaint : kRegOverlay;
        if (found >= 0) {
            // A clone goes in because the old track stays with the move that takes it out, ready
            // for undo. Two inputs of the same name would each get a copy of the first match.
            track = old_tracks[static_cast<size_t>(found)]->clone();
            lost[static_cast<size_t>(found)] = false;
            const size_t at = static_cast<size_t>(found + 1);
            type = at < old_layer_types.size() ? old_layer_types[at] : kRegInkPaint;
            // A kept type must suit the group the input is in now: a background-lines level that
            // has become an overlay input turns into kRegOverlay.
            if (i < drawings && type > kRegBGLines) type = kRegInkPaint;
            if (i >= drawings && type < kRegOverlay) type = kRegOverlay;
        } else {
            track = new OnOffSubColumn();
        }
        if (track->header_cell() == nullptr) track->make_header_cells();
        track->set_id(i + 2);
        track->set_name(now.elements[i + 1]);
        tracks.push_back(track);
        types.push_back(type);
    }
    SubColumn* order = node.order_track();
    // Every track but the first ("Order") goes, last first.
    std::vector<SubColumn*> existing;
    for (const QORLinkOb* l = column->tracks().head(); l != nullptr; l = l->next())
        existing.push_back(static_cast<SubColumn*>(l->object()));
    // The test comes before the decrement: with three tracks the body runs for 2 and then 1, and
    // index 0 stays.
    for (size_t k = existing.size(); k-- > 1;) {
        auto* move = new RegTrackMove(&node, existing[k], false);
        move->toggle();
        file_track_change(order, move);
    }
    for (int i = 0; i < m; ++i) {
        auto* move = new RegTrackMove(&node, tracks[static_cast<size_t>(i)], true);
        move->toggle();
        file_track_change(order, move);
        node.change_input_type(i + 1, types[static_cast<size_t>(i)]);
    }
    int dropped = 0;
    for (bool l : lost) dropped += l ? 1 : 0;
    if (dropped == 0) return;
    node.set_not_saved(true);
    MessageText count;
    count.append_int(dropped);
    alert(QORMessage("regnode/InfoDeleted", dropped == 1 ? MessageText(QORMessage("regnode/OneColumn"))
                                                         : MessageText(QORMessage("regnode/ManyColumns", count))));
}
