#include "DirtyableOb.h"

#include <vector>

#include "QORClass.h"

QOR_DEFINE_ABSTRACT_CLASS(VDirtyableOb, "QORObject", 55)
// Never read by itself, only as the base part of its subclasses.
QOR_DEFINE_ABSTRACT_CLASS(DirtyableOb, "VDirtyableOb", 55)

VDirtyableOb::VDirtyableOb(QORIStream& in) : QORObject(in) {}

VDirtyableOb::~VDirtyableOb() = default;

void VDirtyableOb::set_dirty(bool dirty) { set_flag(dirty); }

DirtyableOb::DirtyableOb(bool dirty, VDirtyableOb* first_dependant) : dirty_(dirty) {
    if (first_dependant != nullptr) dependants_.append(first_dependant);
}

DirtyableOb::DirtyableOb(QORIStream& in) : VDirtyableOb(in) {}

DirtyableOb::DirtyableOb(const DirtyableOb& other) : VDirtyableOb(other), dependants_(other.dependants_) {}

DirtyableOb& DirtyableOb::operator=(const DirtyableOb& other) {
    if (this != &other) {
        VDirtyableOb::operator=(other);
        dependants_ = other.dependants_;
    }
    set_flag(false);
    return *this;
}

DirtyableOb::~DirtyableOb() = default;

void DirtyableOb::storer(QOROStream& out) const {
    VDirtyableOb::storer(out);
    // Storing is what makes the object clean; the object itself is not const.
    const_cast<DirtyableOb*>(this)->set_flag(false);
}

void DirtyableOb::set_dirty(bool dirty) {
    if (dirty != dirty_) {
        dirty_ = dirty;
        dirty_changed(dirty);
    }
    if (!dirty_ || marking_) return;
    // A snapshot, so that a dependant may take itself out of the list meanwhile.
    std::vector<VDirtyableOb*> targets;
    for (ListWalker w(dependants_); w.next() != nullptr;)
        targets.push_back(static_cast<VDirtyableOb*>(w.current()));
    marking_ = true;
    for (VDirtyableOb* d : targets) d->set_dirty(true);
    marking_ = false;
}

void DirtyableOb::dirty_changed(bool) {}

void DirtyableOb::set_dependant(VDirtyableOb* ob) {
    if (ob == nullptr) {
        dependants_.clear();
        return;
    }
    add_dependant(ob);
}

void DirtyableOb::add_dependant(VDirtyableOb* ob) {
    if (ob != nullptr && dependants_.find_link(ob) == nullptr) dependants_.append(ob);
}

void DirtyableOb::remove_dependant(VDirtyableOb* ob) {
    if (ob != nullptr) dependants_.remove(ob);
}
