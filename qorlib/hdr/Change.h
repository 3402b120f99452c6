// One recorded edit that can put its new state in place (apply) and its old
// state back (revert), stamped with its place in the undo history, and the
// change that records a dirty flag becoming set or cleared.
#pragma once
#include <compare>
#include <memory>

#include "ChangeUnion.h"

class VDirtyableOb;

// A change's place in the history: its group number, then its number within
// the group (from 1). Compared as a pair, group first.
struct ChangeStamp {
    unsigned seq = 0;
    unsigned sub = 0;
    auto operator<=>(const ChangeStamp&) const = default;
};

class Change {
public:
    // A subclass is normally made after its edit, with done true.
    explicit Change(bool done = true) : done_(done) {}
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    virtual void apply() = 0;   // put the new state in place
    virtual void revert() = 0;  // put the old state back
    // Deletes the union.
    virtual ~Change();
    // revert when done, else apply; then done flips.
    virtual void toggle();

    bool done() const { return done_; }
    const ChangeStamp& stamp() const { return stamp_; }
    void set_stamp(const ChangeStamp& s) { stamp_ = s; }
    // Takes ownership; the previous union is deleted. Null for none.
    void set_union(ChangeUnion* u) { union_.reset(u); }
    const ChangeUnion* change_union() const { return union_.get(); }

private:
    ChangeStamp stamp_;  // zero until the change is added to a recorder
    bool done_;
    std::unique_ptr<ChangeUnion> union_;
};

// Records that the target (not owned) just became dirty or clean. Undoing the
// change that made an object dirty makes it clean again; redoing makes it
// dirty. Only the flag moves: dependants and dirty_changed are not involved.
class DirtyFlagChange : public Change {
public:
    DirtyFlagChange(VDirtyableOb* target, bool became_dirty);
    void apply() override;   // clears the flag
    void revert() override;  // sets the flag
    VDirtyableOb* target() const { return target_; }

private:
    VDirtyableOb* target_;
};
