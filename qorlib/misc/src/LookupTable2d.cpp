#include "LookupTable2d.h"

#include <new>

#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\qorlib\\misc\\src\\LookupTable2d";

unsigned dictionary_request(int size) { return size > 0 ? static_cast<unsigned>(size) : 0u; }
}  // namespace

// The objects of one second key, by first key; it owns them.
class LookupTable2d::Row : public QORObject {
public:
    explicit Row(int dictionary_size) : entries(dictionary_request(dictionary_size)) {}
    IntDictionary entries;
    QORLinkedList objects{true};
};

LookupTable2d::LookupTable2d(int row_dictionary_size, int dictionary_size)
    : row_dictionary_size_(row_dictionary_size),
      dictionary_size_(dictionary_size),
      rows_(dictionary_request(dictionary_size)) {}

LookupTable2d::~LookupTable2d() = default;  // the row list deletes the rows

LookupTable2d::Row* LookupTable2d::row(int j) const {
    QORObject* r = nullptr;
    rows_.find(j, r);
    return static_cast<Row*>(r);
}

bool LookupTable2d::add_at(int i, int j, QORObject* object) {
    Row* r = row(j);
    if (r == nullptr) {
        r = new (std::nothrow) Row(row_dictionary_size_);
        if (r == nullptr) return false;
        if (static_cast<unsigned>(j) > largest_second_) largest_second_ = static_cast<unsigned>(j);
        row_list_.append(r);
        IntAssocEntry* held = nullptr;
        if (rows_.find_entry(j, held)) {
            held->value = r;  // an entry stored as null
        } else if (!rows_.insert(j, r)) {
            program_error_stream(kSource, __LINE__) << "LookupTable2d::add_at Dictionary add failure\n";
            return false;
        }
    }
    if (static_cast<unsigned>(i) > largest_first_) largest_first_ = static_cast<unsigned>(i);
    IntAssocEntry* e = nullptr;
    if (r->entries.find_entry(i, e)) {
        if (e->value == object) return false;  // already there: nothing to replace
        r->objects.remove(e->value);
        delete e->value;
        e->value = object;
        r->objects.append(object);
        return false;
    }
    const bool added = r->entries.insert(i, object);
    if (added) r->objects.append(object);
    return added;
}

bool LookupTable2d::find(int i, int j, QORObject*& object) const {
    object = nullptr;
    Row* r = row(j);
    if (r == nullptr) return false;
    r->entries.find(i, object);
    return true;
}

bool LookupTable2d::remove(int i, int j) {
    Row* r = row(j);
    if (r == nullptr) return false;
    QORObject* object = nullptr;
    if (r->entries.find(i, object)) {
        r->entries.remove(i);
        r->objects.remove(object);
        delete object;
    }
    return true;
}

bool LookupTable2d::remove_row(int j) {
    Row* r = row(j);
    if (r == nullptr) return false;
    rows_.remove(j);
    row_list_.remove(r);
    delete r;
    return true;
}

bool IntLookupTable2d::add_int_at(int i, int j, int value) {
    auto* v = new (std::nothrow) IntValueOb(value);
    if (v == nullptr) return false;
    const bool added = add_at(i, j, v);
    // An object the table did not take is still ours.
    QORObject* held = nullptr;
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
