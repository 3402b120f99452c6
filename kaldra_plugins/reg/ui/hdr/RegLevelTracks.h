// The on/off tracks of a "Register To" node kept in step with its inputs: when
// the inputs change, each input gets its track again by name (with its key
// cells and type), new inputs get empty ones, and the tracks of inputs that
// went are dropped, with a warning when they held cells. Every add and
// removal is an undoable record of the names change's undo step.
#pragma once
#include <memory>
#include <vector>

#include "CNodeReg2.h"
#include "Change.h"

class Column;
class SubColumn;

// A track added to or removed from a node's column. The record owns the track
// while it is out of the column; each move re-attaches the node's watchers.
class RegTrackMove : public Change {
public:
    RegTrackMove(CNodeReg2* node, SubColumn* track, bool add);
    ~RegTrackMove() override;
    void apply() override;
    void revert() override;

private:
    void place(bool in);

    CNodeReg2* node_;
    SubColumn* track_;
    bool add_;
    bool in_column_;
};

class RegLevelTracks : public RegNamesChangedHook {
public:
    void names_changed(CNodeReg2& node, const QORStringDArray& old_layer_names,
                       const std::vector<int>& old_layer_types) override;
};
