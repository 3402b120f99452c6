// The cargo the path editor hangs on a motion path's curves and on its
// working copy: each tells the editor of one kind of change, so that edits of
// the copy are written back into the path and changes of the path (undo,
// redo, other windows) are copied into the copy.
#pragma once
#include "Cargo.h"
#include "SquidgeSet.h"

class DWPathEditor;

// On the path's own set: its curves coming and going.
class DWPathSetCargo : public SquidgeSetWatcher {
public:
    explicit DWPathSetCargo(DWPathEditor* owner) : owner_(owner) {}
    void curve_added(SetSquidge* s) override;
    void curve_removed(SetSquidge* s) override;
    // The set deletes its watchers with it.
    void set_deleting() override;
    DWPathEditor* owner() const { return owner_; }

private:
    DWPathEditor* owner_;
};

// On each curve of the path's set: the curve changed.
class DWPathSquidgeCargo : public SquidgeCargo {
public:
    DWPathSquidgeCargo(DWPathEditor* owner, SetSquidge* s) : SquidgeCargo(s), owner_(owner) {}
    SquidgeCargo* clone_for(SetSquidge* s) const override { return new DWPathSquidgeCargo(owner_, s); }
    void curve_changed() override;
    // The curve deletes its cargo after this.
    void curve_reshaped() override;
    DWPathEditor* owner() const { return owner_; }

private:
    DWPathEditor* owner_;
};

// On the working copy: curves added, beads added and removed, and the end
// of each tool gesture with its change's name.
class DWWorkingSetCargo : public SquidgeSetWatcher {
public:
    explicit DWWorkingSetCargo(DWPathEditor* owner) : owner_(owner) {}
    void curve_added(SetSquidge* s) override;
    void bead_added(Bead* b) override;
    void bead_removing(Bead* b) override;
    void edit_finished(const char* change_name) override;
    DWPathEditor* owner() const { return owner_; }

private:
    DWPathEditor* owner_;
};

// In the cargo member of each working curve: the curve changed or goes.
class DWWorkingSquidgeCargo : public SquidgeCargo {
public:
    DWWorkingSquidgeCargo(DWPathEditor* owner, SetSquidge* s) : SquidgeCargo(s), owner_(owner) {}
    SquidgeCargo* clone_for(SetSquidge* s) const override { return new DWWorkingSquidgeCargo(owner_, s); }
    void curve_changed() override;
    void curve_reshaped() override;
    void curve_event_a() override;
    void curve_event_b() override;
    DWPathEditor* owner() const { return owner_; }

private:
    DWPathEditor* owner_;
};

// On the first bead of each working curve; it acts on nothing.
class DWWorkingBeadCargo : public BeadCargo {
public:
    DWWorkingBeadCargo(DWPathEditor* owner, SetBead* b) : BeadCargo(b), owner_(owner) {}
    BeadCargo* clone_for(SetBead* b) const override { return new DWWorkingBeadCargo(owner_, b); }
    BeadCargo* new_for(SetBead* b) const override { return new DWWorkingBeadCargo(owner_, b); }
    DWPathEditor* owner() const { return owner_; }

private:
    DWPathEditor* owner_;
};
