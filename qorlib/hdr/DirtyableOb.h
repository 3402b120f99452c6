// Dirty flags for models that others watch or that must know of unsaved
// changes: marking an object dirty marks its registered dependants dirty too,
// and storing it makes it clean. VDirtyableOb is the interface, DirtyableOb the
// implementation with the flag and the list of dependants.
#pragma once
#include "QORLinkedList.h"
#include "QORObject.h"

class VDirtyableOb : public QORObject {
    QOR_DECLARE_CLASS(VDirtyableOb)
public:
    VDirtyableOb() = default;
    VDirtyableOb(const VDirtyableOb&) = default;
    VDirtyableOb& operator=(const VDirtyableOb&) = default;
    explicit VDirtyableOb(QORIStream& in);
    ~VDirtyableOb() override;

    virtual bool is_dirty() const = 0;
    // The flag only, with no side effects.
    virtual void set_flag(bool dirty) = 0;
    virtual void set_dirty(bool dirty);
};

class DirtyableOb : public VDirtyableOb {
    QOR_DECLARE_CLASS(DirtyableOb)
public:
    explicit DirtyableOb(bool dirty = false, VDirtyableOb* first_dependant = nullptr);
    // Nothing of the flag or the dependants is stored: a read object is clean
    // and has no dependants.
    explicit DirtyableOb(QORIStream& in);
    // The same dependants (not copies of them); the copy starts clean.
    DirtyableOb(const DirtyableOb& other);
    // Takes the other's dependants and becomes clean.
    DirtyableOb& operator=(const DirtyableOb& other);
    // Never deletes a dependant.
    ~DirtyableOb() override;

    // Writes nothing of its own; storing an object is what makes it clean.
    void storer(QOROStream& out) const override;

    bool is_dirty() const override { return dirty_; }
    void set_flag(bool dirty) override { dirty_ = dirty; }
    // A change of the flag calls dirty_changed; while the flag is set every
    // dependant is marked dirty, even when the flag was already set. A
    // dependant reached again during the same marking (a cycle) is not walked
    // twice.
    void set_dirty(bool dirty) override;
    // Called by set_dirty with the new state when the flag changes.
    virtual void dirty_changed(bool dirty);

    // Null empties the list; otherwise appends the object unless already there.
    void set_dependant(VDirtyableOb* ob);
    void add_dependant(VDirtyableOb* ob);
    void remove_dependant(VDirtyableOb* ob);
    const QORLinkedList& dependants() const { return dependants_; }

private:
    bool dirty_ = false;
    bool marking_ = false;
    QORLinkedList dependants_{false};
};
