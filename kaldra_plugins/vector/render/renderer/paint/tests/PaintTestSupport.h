// Fixtures of the paint tests: small curve sets with beads, and records of
// paint objects in hand-made stored layouts.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Bead.h"
#include "Knot.h"
#include "PaintOb.h"
#include "SetElements.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"
#include "QORLinkedList.h"
#include "StreamRoundTrip.h"

namespace painttest {

using roundtrip::Record;

// A set of curves registered in its own table, so that ids resolve.
struct CurveSet {
    CurveSet() : set(new SquidgeSet) {}
    ~CurveSet() {
        set->unregister_ids(table);
        delete set;
    }
    // Straight segments through the points.
    SetSquidge* add(const std::vector<Vector2>& points, bool closed = false) {
        auto* s = new SetSquidge;
        for (const Vector2& p : points) s->append(s->make_knot(p));
        if (closed) s->set_closed();
        set->add_squidge(s);
        return s;
    }
    void register_ids() { set->register_ids(table); }
    SquidgeSet* set;
    SquidgeTable table;
};

inline Knot* knot_of(const Squidge& s, int i) {
    Knot* k = s.head();
    while (i-- > 0) k = k->next();
    return k;
}

inline Bead* bead_on(const Squidge& s, int knot, double t) { return knot_of(s, knot)->add_bead_at(t); }

// The PaintOb part as the storer writes it.
inline void paint_part(QOROStream& o, int label, unsigned flags, unsigned changed) {
    o << 6 << label << static_cast<int>(flags) << static_cast<int>(changed);
    o << static_cast<const QORObject*>(nullptr) << static_cast<const QORObject*>(nullptr);
}

// Objects read before the paint under test, kept to the end of the run.
inline std::vector<std::unique_ptr<QORObject>>& kept() {
    static std::vector<std::unique_ptr<QORObject>> k;
    return k;
}

// Each top-level object of a stream has its own back references: paint that
// names curves is read inside one object with their set. Reads the object of
// class T written after the objects in before, in one owning list, in a stream
// of the given version.
template <class T>
roundtrip::ReadBack<T> read_after(bool binary, int version, const std::vector<const QORObject*>& before,
                                  const QORObject& record) {
    // Old streams store lists in another layout: a record alone is read alone.
    if (before.empty()) return roundtrip::read_object<T>(roundtrip::write_object(binary, &record, version));
    Record list(QORLinkedList::descriptor(), [&](QOROStream& o) {
        o << 1 << static_cast<int>(before.size() + 1);
        for (const QORObject* b : before) o << b;
        o << &record;
    });
    const std::string bytes = roundtrip::write_object(binary, &list, version);
    roundtrip::Reading r(bytes);
    roundtrip::ReadBack<T> back;
    std::unique_ptr<QORObject> ob(r.in.read_object(QORLinkedList::descriptor()));
    back.error = r.in.error();
    auto* read = dynamic_cast<QORLinkedList*>(ob.get());
    if (read != nullptr && read->tail() != nullptr) {
        if (auto* typed = dynamic_cast<T*>(read->tail()->object())) {
            delete read->unlink(read->tail());
            back.object.reset(typed);
        }
    }
    // What came first (the curves) outlives the paint that names it.
    if (ob) kept().push_back(std::move(ob));
    return back;
}

// The bytes of objects written one after another inside one list.
inline std::string write_together(bool binary, const std::vector<const QORObject*>& objects, int version = -1) {
    Record list(QORLinkedList::descriptor(), [&](QOROStream& o) {
        o << 1 << static_cast<int>(objects.size());
        for (const QORObject* b : objects) o << b;
    });
    return roundtrip::write_object(binary, &list, version);
}

}  // namespace painttest
