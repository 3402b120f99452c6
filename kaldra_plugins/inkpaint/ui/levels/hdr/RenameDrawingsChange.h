// The undoable rename of drawings of one level: the drawings and every key of
// the sheet that shows them take the new names, and the next application
// (undo, then redo) puts the old names back.
#pragma once
#include <vector>

#include "Change.h"
#include "QORString.h"

class CNodeInkPaint;
class DrawingList;

class RenameDrawingsChange : public Change {
public:
    // Names are drawing names without the level's name; made before it is applied.
    RenameDrawingsChange(CNodeInkPaint* node, std::vector<QORString> old_names, std::vector<QORString> new_names);
    void apply() override { rename(); }
    void revert() override { rename(); }
    int count() const { return static_cast<int>(old_names_.size()); }

private:
    void rename();

    CNodeInkPaint* node_;
    DrawingList* drawings_;
    std::vector<QORString> old_names_;
    std::vector<QORString> new_names_;
};
