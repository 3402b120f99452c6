/*
 * Maps an id and a set id to an object, with a separate two-key table for each kind of element.
 * The add calls go through store(), which wraps the object in a TableEntry, and the typed lookups
 * go through find(), which unwraps it. The add_new calls first choose the next id, while the other
 * add calls use the id they are given. The tables own the wrappers but not the objects, so an
 * object must be removed here before it is deleted, or a later lookup returns a dangling pointer.
 */
#include "SquidgeTable.h"

#include "Cargo.h"
#include "SetSquidge.h"
#include "SquidgeSet.h"
#include "LookupTable2d.h"
#include "ProgramError.h"

namespace {

// The tables own their entries; this one only points at the element.
class TableEntry : public QORObject {
public:
    explicit TableEntry(QORObject* ob) : target(ob) {}
    QORObject* target;
};

// Indexed by Table value in the constructor, so the order must follow the enum and each table
// needs its number here.
constexpr int kRowSizes[] = {1, 256, 1024, 512, 128, 16};
constexpr int kRows = 512;

}  // namespace

SquidgeTable::SquidgeTable() {
    for (int t = 0; t < kTableCount; ++t) tables_[t] = new LookupTable2d(kRowSizes[t], kRows);
}

// Deleting the tables does not delete the targets, since TableEntry has no destructor that frees
// them.
SquidgeTable::~SquidgeTable() {
    for (LookupTable2d* t : tables_) delete t;
}

// The result is what add_at() reports, but who owns the wrapper is decided separately, by looking
// the slot up again.
bool SquidgeTable::store(Table t, long id, long set_id, QORObject* ob) {
    const int i = static_cast<int>(id);
    const int j = static_cast<int>(set_id);
    auto* entry = new TableEntry(ob);
    const bool added = tables_[t]->add_at(i, j, entry);
    // If (5, 2) still holds an earlier entry, the lookup yields that one, it differs from the new
    // wrapper, and the new wrapper is freed. Starting from null gives the same outcome when
    // nothing is found.
    QORObject* held = nullptr;
    tables_[t]->find(i, j, held);
    if (held != entry) delete entry;  // not taken
    return added;
}

// The next id comes from the largest first key of the whole table, not of one set: if that is 41,
// the new id is 42. Narrowing to int makes the returned id equal the key that store() uses. A
// failed store is reported on the error stream, yet the id is still returned.
long SquidgeTable::add_new(Table t, long set_id, QORObject* ob, const char* error_text) {
    const long id = static_cast<long>(static_cast<int>(tables_[t]->largest_first_key() + 1u));
    if (!store(t, id, set_id, ob)) program_error_stream("common/curves/sets/src/SquidgeTable", __LINE__) << error_text << "\n";
    return id;
}

// Sets are filed under the fixed first key set_key_ with their own id as the second key, so the
// next id comes from the second keys.
long SquidgeTable::add_new_set(SquidgeSet* set) {
    const long id = static_cast<long>(static_cast<int>(tables_[kSets]->largest_second_key() + 1u));
    if (!store(kSets, set_key_, id, set))
        program_error_stream("common/curves/sets/src/SquidgeTable", __LINE__) << "Error in add_new_set\n";
    return id;
}

long SquidgeTable::add_new_squidge(long set_id, SetSquidge* curve) {
    return add_new(kSquidges, set_id, curve, "Error in add_new_squidge");
}
long SquidgeTable::add_new_bead_knot(long set_id, BaseBeadKnot* element) {
    return add_new(kBeadKnots, set_id, element, "Error in add_new_bead_knot");
}
long SquidgeTable::add_new_bead_cargo(long set_id, BeadCargo* cargo) {
    return add_new(kBeadCargo, set_id, cargo, "Error in add_new_bead_cargo");
}
long SquidgeTable::add_new_squidge_cargo(long set_id, SquidgeCargo* cargo) {
    return add_new(kSquidgeCargo, set_id, cargo, "Error in add_new_squidge_cargo");
}
long SquidgeTable::add_new_object(long set_id, QORObject* object) {
    return add_new(kObjects, set_id, object, "Error in add_new_object");
}

bool SquidgeTable::add_set(long id, SquidgeSet* set) {
    return store(kSets, set_key_, id, set);
}
bool SquidgeTable::add_squidge(long id, long set_id, SetSquidge* curve) {
    return store(kSquidges, id, set_id, curve);
}
bool SquidgeTable::add_bead_knot(long id, long set_id, BaseBeadKnot* element) {
    return store(kBeadKnots, id, set_id, element);
}
bool SquidgeTable::add_bead_cargo(long id, long set_id, BeadCargo* cargo) {
    return store(kBeadCargo, id, set_id, cargo);
}
bool SquidgeTable::add_squidge_cargo(long id, long set_id, SquidgeCargo* cargo) {
    return store(kSquidgeCargo, id, set_id, cargo);
}
bool SquidgeTable::add_object(long id, long set_id, QORObject* object) { return store(kObjects, id, set_id, object); }

// Set ids are the second key in kSets as well, so one loop can clear the same row in each listed
// table. The first table to return false ends the loop, and rows cleared before it stay cleared.
// Id 0 counts as success with nothing done.
bool SquidgeTable::remove_set(long set_id) {
    if (set_id == 0) return true;
    const int j = static_cast<int>(set_id);
    for (Table t : {kSets, kSquidges, kBeadKnots, kBeadCargo, kObjects}) {
        if (!tables_[t]->remove_row(j)) return false;
    }
    return true;
}

// A zero id or set id means there is nothing to remove and gives true, whereas a nonzero pair that
// is not found gives false.
bool SquidgeTable::remove(Table t, long id, long set_id) {
    if (id == 0 || set_id == 0) return true;
    if (find(t, id, set_id) == nullptr) return false;
    tables_[t]->remove(static_cast<int>(id), static_cast<int>(set_id));
    return true;
}

bool SquidgeTable::remove_squidge(long id, long set_id) { return remove(kSquidges, id, set_id); }
bool SquidgeTable::remove_bead_knot(long id, long set_id) { return remove(kBeadKnots, id, set_id); }
bool SquidgeTable::remove_bead_cargo(long id, long set_id) { return remove(kBeadCargo, id, set_id); }
bool SquidgeTable::remove_squidge_cargo(long id, long set_id) { return remove(kSquidgeCargo, id, set_id); }
bool SquidgeTable::remove_object(long id, long set_id) { return remove(kObjects, id, set_id); }

// The cast relies on store() putting only TableEntry objects into the tables. A missing entry and
// an entry with a null target both give null.
QORObject* SquidgeTable::find(Table t, long id, long set_id) const {
    QORObject* held = nullptr;
    tables_[t]->find(static_cast<int>(id), static_cast<int>(set_id), held);
    auto* entry = static_cast<TableEntry*>(held);
    return entry != nullptr ? entry->target : nullptr;
}

// The downcast is unchecked; it holds because kSquidges is filled only through methods that take a
// SetSquidge.
SetSquidge* SquidgeTable::find_squidge(long id, long set_id) const {
    return static_cast<SetSquidge*>(find(kSquidges, id, set_id));
}

BaseBeadKnot* SquidgeTable::find_bead_knot(long id, long set_id) const {
    return static_cast<BaseBeadKnot*>(find(kBeadKnots, id, set_id));
}
