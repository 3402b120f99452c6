/*
 * Stores objects under a pair of integer keys, as a map of rows: the second key picks a Row, and
 * the first key picks an entry inside it. Each level pairs a map, for lookup, with a linked list
 * that holds the links, so removing an item must take it out of both. The integer variant wraps
 * its values in IntValueOb objects and goes through the same add and find.
 */
#include "LookupTable2d.h"

#include <new>

namespace {
std::size_t expected(int size) { return size > 0 ? static_cast<std::size_t>(size) : 0u; }
}  // namespace

// The objects of one second key, by first key: each entry is the object's
// link in the row's list, which owns them and keeps them in insertion order.
class LookupTable2d::Row : public QORObject {
public:
    std::unordered_map<int, QORLinkOb*> entries;
    QORLinkedList objects{true};
};

LookupTable2d::LookupTable2d(int, int dictionary_size) { rows_.reserve(expected(dictionary_size)); }

LookupTable2d::~LookupTable2d() = default;  // the row list deletes the rows

LookupTable2d::Row* LookupTable2d::row(int j) const {
    auto it = rows_.find(j);
    return it != rows_.end() ? static_cast<Row*>(it->second->object()) : nullptr;
}

// Returns true only when the pair (i, j) was new. Replacing an object deletes the old one and
// returns false, and so does adding the object already stored there, so false alone does not tell
// the caller who owns the object.
bool LookupTable2d::add_at(int i, int j, QORObject* object) {
    Row* r = row(j);
    if (r == nullptr) {
        r = new (std::nothrow) Row;
        if (r == nullptr) return false;
        if (static_cast<unsigned>(j) > largest_second_) largest_second_ = static_cast<unsigned>(j);
        rows_.emplace(j, row_list_.append(r));
    }
    if (static_cast<unsigned>(i) > largest_first_) largest_first_ = static_cast<unsigned>(i);
    auto [it, added] = r->entries.try_emplace(i, nullptr);
    if (!added) {
        QORLinkOb* old = it->second;
        if (old->object() == object) return false;  // already there: nothing to replace
        QORObject* replaced = old->object();
        delete r->objects.unlink(old);
        delete replaced;
    }
    it->second = r->objects.append(object);
    return added;
}

// The result tells whether row j exists, not whether an object was found: with the row present but
// no entry i, it returns true and object is null.
bool LookupTable2d::find(int i, int j, QORObject*& object) const {
    object = nullptr;
    Row* r = row(j);
    if (r == nullptr) return false;
    auto it = r->entries.find(i);
    if (it != r->entries.end()) object = it->second->object();
    return true;
}

// Also answers for the row alone. A row whose last entry goes stays in the table, so later calls
// for that j still return true.
bool LookupTable2d::remove(int i, int j) {
    Row* r = row(j);
    if (r == nullptr) return false;
    auto it = r->entries.find(i);
    if (it != r->entries.end()) {
        QORLinkOb* link = it->second;
        QORObject* object = link->object();
        r->entries.erase(it);
        delete r->objects.unlink(link);
        delete object;
    }
    return true;
}

bool LookupTable2d::remove_row(int j) {
    auto it = rows_.find(j);
    if (it == rows_.end()) return false;
    // The link must be read before the erase below, which makes the iterator invalid.
    QORLinkOb* link = it->second;
    auto* r = static_cast<Row*>(link->object());
    rows_.erase(it);
    delete row_list_.unlink(link);
    delete r;
    return true;
}

bool IntLookupTable2d::add_int_at(int i, int j, int value) {
    auto* v = new (std::nothrow) IntValueOb(value);
    if (v == nullptr) return false;
    const bool added = add_at(i, j, v);
    // An object the table did not take is still ours.
    QORObject* held = nullptr;
    // A replacement makes add_at return false although v was stored, so only a lookup shows
    // whether v was taken.
    find(i, j, held);
    if (held != v) delete v;
    return added;
}

bool IntLookupTable2d::get_int(int i, int j, int& value) const {
    value = 0;
    QORObject* object = nullptr;
    const bool row_exists = find(i, j, object);
    if (auto* v = dynamic_cast<IntValueOb*>(object)) value = v->value;
    return row_exists;
}
