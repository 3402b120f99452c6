// Objects made while a squidge set is read. Groups and attachments reach
// across curves, so a curve, knot, bead, group entry or attachment can be
// written first inside an object that does not own it; who owns what is
// settled when the whole set is read, and whatever nothing owns is freed then.
#pragma once
#include <unordered_set>

#include "QORClass.h"
#include "QORStream.h"

class PendingReads {
public:
    PendingReads();
    ~PendingReads();
    PendingReads(const PendingReads&) = delete;
    PendingReads& operator=(const PendingReads&) = delete;

    // The innermost set being read, or null.
    static PendingReads* current();
    // Called by the read constructors of the objects of a set (curves, knots,
    // beads, cargo, group objects); nothing happens outside a set read.
    static void made(QORObject* ob);
    // Called by their destructors: an object freed while reading is not freed again.
    static void gone(QORObject* ob);

    bool holds(const QORObject* ob) const { return objects_.count(const_cast<QORObject*>(ob)) != 0; }
    const std::unordered_set<QORObject*>& objects() const { return objects_; }

private:
    std::unordered_set<QORObject*> objects_;
    PendingReads* outer_;
};

// A reference of class T while a set is read: a new object or one read before,
// owned as the set settles it. Outside a set read, ownership rules as strict
// as T's owner needs apply (the caller's read_owned or read_borrowed).
template <class T>
T* read_reference(QORIStream& in) {
    QORObject* ob = in.read_object(T::descriptor());
    if (ob == nullptr) return nullptr;
    T* typed = dynamic_cast<T*>(ob);
    if (typed == nullptr) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    return typed;
}
