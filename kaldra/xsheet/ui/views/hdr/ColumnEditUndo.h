// The undoable edits of columns as a whole: the order of a column view's
// children after a drag, a column view contracted or expanded, and one set
// of sub-columns of a column replaced by another.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "Change.h"

class AddSubColumnUndo;
class Column;
class ColumnView;
class GraphicCanvas;
class SubColumn;
class SubColumnView;

// Keeps the parent's child order as it is when made. Made clear; a drag files
// one with role 0 before its first change and one with role 1 at its end, so
// that undo (apply) restores the order before and redo (revert) the order after.
class ColumnOrderUndo : public Change {
public:
    ColumnOrderUndo(ColumnView* parent, int role);
    void apply() override;
    void revert() override;

private:
    void restore();
    ColumnView* parent_;
    std::vector<SubColumnView*> order_;
    int role_;
};

// Made done; the creator's first toggle contracts the view, undo expands it.
class ColumnViewContractUndo : public Change {
public:
    ColumnViewContractUndo(SubColumnView* view, GraphicCanvas* canvas) : Change(true), view_(view), canvas_(canvas) {}
    void apply() override { set(false); }
    void revert() override { set(true); }

private:
    void set(bool contracted);
    SubColumnView* view_;
    GraphicCanvas* canvas_;
};

// Forward (revert) takes the outgoing sub-columns out and puts the incoming
// ones in with the mode after; backward the reverse with the mode before.
// Whichever set is out of the sheet belongs to the record.
class ReplaceSubColumnsUndo : public Change {
public:
    using ModeSetter = std::function<void(Column*, int)>;
    ReplaceSubColumnsUndo(std::vector<SubColumn*> outgoing, std::vector<SubColumn*> incoming, int mode_after,
                          int mode_before, Column* column, bool done, ModeSetter set_mode = {});
    ~ReplaceSubColumnsUndo() override;
    void apply() override;
    void revert() override;

private:
    void swap_in(std::vector<std::unique_ptr<AddSubColumnUndo>>& in, std::vector<std::unique_ptr<AddSubColumnUndo>>& out,
                 int mode);
    std::vector<std::unique_ptr<AddSubColumnUndo>> outgoing_, incoming_;
    int mode_after_, mode_before_;
    Column* column_;
    ModeSetter set_mode_;
    bool after_ = false;
};
