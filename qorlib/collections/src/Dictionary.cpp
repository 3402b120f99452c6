/*
 * Hash tables from object, unsigned, string or int keys to object pointers, which can be stored to
 * a stream and read back. A table has 2^bits_ buckets, fixed at construction, each null until
 * needed and then a linked list of entries. The keyed classes supply the hash and the key
 * comparison, while the shared base picks the bucket, searches it, and links or deletes entries.
 * insert refuses a key that is already present and leaves the old value in place. An iterator
 * walks the buckets in index order.
 */
#include "Dictionary.h"

#include <unordered_set>
#include <vector>

#include "ElementTraits.h"
#include "QORClass.h"
#include "QORLinkedList.h"

namespace {
// 2^32 / golden ratio.
constexpr unsigned kGoldenRatio = 2654435769u;
// Tables made by code stay addressable; stored tables are held to a smaller size.
constexpr int kMaxBits = 24;
constexpr int kMaxStoredBits = 20;

// A 1 or 0 goes ahead of the object so that a null pointer can be stored too; read_object_flagged
// expects exactly this order.
void write_object_flagged(QOROStream& out, const QORObject* ob) {
    if (ob) {
        out << 1;
        out << ob;
    } else {
        out << 0;
    }
}

// Null comes back both for a stored null and after a stream error, so a caller that must tell them
// apart has to look at in.error().
QORObject* read_object_flagged(QORIStream& in) {
    int flag = 0;
    in >> flag;
    if (flag == 0 || in.error() != 0) return nullptr;
    return in.read_object(QORObject::descriptor());
}
}  // namespace

// ---------------------------------------------------------------- entries

AssocTableEntryBase::AssocTableEntryBase(QORIStream& in) : QORObject(in) {
    value = read_object_flagged(in);
}

void AssocTableEntryBase::storer(QOROStream& out) const {
    QORObject::storer(out);
    write_object_flagged(out, value);
}

AssocTableEntry::AssocTableEntry(QORIStream& in) : AssocTableEntryBase(in) {
    // The base has already read the value, matching the value-then-key order in storer. After an
    // error no key is read.
    if (in.error() == 0) key = read_object_flagged(in);
}

void AssocTableEntry::storer(QOROStream& out) const {
    AssocTableEntryBase::storer(out);
    write_object_flagged(out, key);
}

NameKeyAssocEntry::NameKeyAssocEntry(QORIStream& in) : AssocTableEntryBase(in) {
    long k = 0;
    in >> k;
    // The key was stored as a signed long. Converting back is modulo 2^32, so where long has 32
    // bits 4294967295 travels as -1 and still returns unchanged.
    key = static_cast<unsigned>(k);
}

void NameKeyAssocEntry::storer(QOROStream& out) const {
    AssocTableEntryBase::storer(out);
    out << static_cast<long>(key);
}

QORStringAssocEntry::QORStringAssocEntry(QORIStream& in) : AssocTableEntryBase(in), key(in) {}

void QORStringAssocEntry::storer(QOROStream& out) const {
    AssocTableEntryBase::storer(out);
    out.store(key);
}

IntAssocEntry::IntAssocEntry(QORIStream& in) : AssocTableEntryBase(in) {
    in >> key;
}

void IntAssocEntry::storer(QOROStream& out) const {
    AssocTableEntryBase::storer(out);
    out << key;
}

// ---------------------------------------------------------------- DictionaryBase

int DictionaryBase::bits_for(unsigned n) {
    // Counts the binary digits of n and adds one if n is no power of two, which gives more than n
    // buckets below the cap. For 8 (1000) that is 4 bits, so 16 buckets; for 5 (101) it is 3 + 1 =
    // 4 bits, also 16; for 0 it is 0 bits, so one bucket.
    int bits = 0;
    for (unsigned v = n; v != 0; v >>= 1) ++bits;
    if ((n & (n - 1)) != 0) ++bits;
    return bits > kMaxBits ? kMaxBits : bits;
}

DictionaryBase::DictionaryBase(unsigned requested_size) {
    bits_ = bits_for(requested_size);
    bucket_count_ = 1u << bits_;
    // The trailing parentheses set every slot to null, which the other methods read as a bucket
    // without a list.
    buckets_ = new (std::nothrow) QORLinkedList*[bucket_count_]();
    if (!buckets_) {
        // Out of memory: fall back to one bucket, which still works.
        bits_ = 0;
        bucket_count_ = 1;
        buckets_ = new QORLinkedList*[1]();
    }
}

DictionaryBase::DictionaryBase(QORIStream& in) : QORObject(in) {
    int count = 0;
    int bits = 0;
    in >> count;
    in >> bits;
    // The stored count must be exactly 2^bits, such as 32 for 5 bits. The range of bits is tested
    // before the shift, which would be undefined for a negative or too large value, and all of it
    // before the count sizes an array.
    const bool shape_ok = in.error() == 0 && bits >= 0 && bits <= kMaxStoredBits && count == (1 << bits);
    if (!shape_ok) {
        if (in.error() == 0) collection_read_error(in);
        // Bad data still yields a valid empty table with one bucket, so lookups and the destructor
        // work on it.
        bits = 0;
        count = 1;
    }
    bits_ = bits;
    bucket_count_ = static_cast<unsigned>(count);
    buckets_ = new (std::nothrow) QORLinkedList*[bucket_count_]();
    if (!buckets_) {
        collection_read_error(in);
        bits_ = 0;
        bucket_count_ = 1;
        buckets_ = new QORLinkedList*[1]();
        return;
    }
    if (!shape_ok) return;
    std::unordered_set<const QORObject*> seen;
    for (unsigned i = 0; i < bucket_count_ && in.error() == 0; ++i) {
        QORObject* ob = read_object_flagged(in);
        if (!ob) continue;
        auto* list = dynamic_cast<QORLinkedList*>(ob);
        // A list that is not one, or one already used by another bucket, would be
        // misread or deleted twice: bad data.
        if (!list || !seen.insert(list).second) {
            collection_read_error(in);
            return;
        }
        // Entries are deleted by clear and remove_entry in this class; a list that owned its
        // objects would delete them as well.
        list->set_owns(false);
        buckets_[i] = list;
    }
}

DictionaryBase::~DictionaryBase() {
    // The lists do not own their entries, so these must be deleted before the lists that lead to
    // them.
    clear();
    for (unsigned i = 0; i < bucket_count_; ++i) delete buckets_[i];
    delete[] buckets_;
}

void DictionaryBase::storer(QOROStream& out) const {
    QORObject::storer(out);
    // The count follows from bits_, but the reading constructor checks the two against each other.
    out << static_cast<int>(bucket_count_);
    out << bits_;
    for (unsigned i = 0; i < bucket_count_; ++i) write_object_flagged(out, buckets_[i]);
}

unsigned DictionaryBase::bucket_index(unsigned hash) const {
    // With no bits the shift below would be by 32, which is undefined for a 32-bit unsigned.
    if (bits_ == 0) return 0;
    // The product wraps modulo 2^32 and its top bits_ bits become the index, which spreads
    // neighbouring hashes. With 4 bits, hash 1 gives 2654435769 >> 28 = 9, and hash 2 wraps to
    // 1013904242, which gives 3.
    return ((hash * kGoldenRatio) >> (32 - bits_)) & (bucket_count_ - 1);
}

// Does not look for an equal key; the insert methods do that first. When it returns false the
// entry still belongs to the caller, which has to delete it.
bool DictionaryBase::insert_entry(AssocTableEntryBase* entry, unsigned hash) {
    if (!entry) return false;
    QORLinkedList*& list = buckets_[bucket_index(hash)];
    if (!list) list = new (std::nothrow) QORLinkedList(false);
    if (!list) return false;
    return list->append(entry) != nullptr;
}

void DictionaryBase::clear() {
    for (unsigned i = 0; i < bucket_count_; ++i) {
        QORLinkedList* list = buckets_[i];
        if (!list) continue;
        while (!list->is_empty()) delete list->remove_last();
    }
}

// Each value must be held by one entry only and be owned by nobody else, or it would be deleted
// twice.
void DictionaryBase::clear_and_delete_values() {
    for (unsigned i = 0; i < bucket_count_; ++i) {
        QORLinkedList* list = buckets_[i];
        if (!list) continue;
        while (!list->is_empty()) {
            QORObject* ob = list->remove_last();
            if (auto* e = dynamic_cast<AssocTableEntryBase*>(ob)) {
                delete e->value;
                e->value = nullptr;
            }
            delete ob;
        }
    }
}

// No running total is kept, so each call goes through all the buckets.
int DictionaryBase::count() const {
    int n = 0;
    for (unsigned i = 0; i < bucket_count_; ++i)
        if (buckets_[i]) n += buckets_[i]->count();
    return n;
}

// Run after the buckets have been read, because a stream may hold any kind of object. Afterwards
// every bucket holds only entries of kind E, and no entry stands twice in the table. The
// static_cast in the Dictionary stream constructor and the deletion in clear depend on that.
template <class E>
bool DictionaryBase::check_read_entries(QORIStream& in) {
    bool ok = true;
    std::unordered_set<const QORObject*> seen;
    for (unsigned i = 0; i < bucket_count_; ++i) {
        QORLinkedList* list = buckets_[i];
        if (!list) continue;
        QORLinkOb* link = list->head();
        while (link) {
            // Taken now, because the link itself may be deleted below.
            QORLinkOb* following = link->next();
            QORObject* ob = link->object();
            // Anything but a distinct entry of this kind is dropped, not deleted: it
            // may belong to another object of the stream.
            if (!dynamic_cast<E*>(ob) || !seen.insert(ob).second) {
                delete list->unlink(link);
                ok = false;
            }
            link = following;
        }
    }
    if (!ok) collection_read_error(in);
    return ok;
}

// Different keys can share a bucket, so eq has to compare the real keys. Keys that eq calls equal
// must also have equal hashes, otherwise the search looks in the wrong bucket.
template <class E, class Eq>
E* DictionaryBase::find_in_bucket(unsigned hash, Eq eq) const {
    QORLinkedList* list = buckets_[bucket_index(hash)];
    if (!list) return nullptr;
    for (QORLinkOb* link = list->head(); link; link = link->next()) {
        E* e = dynamic_cast<E*>(link->object());
        if (e && eq(*e)) return e;
    }
    return nullptr;
}

// The hash must be the one the entry was inserted under. With another one the entry could be
// deleted while its real bucket still points to it.
void DictionaryBase::remove_entry(AssocTableEntryBase* entry, unsigned hash) {
    QORLinkedList* list = buckets_[bucket_index(hash)];
    if (!list || !entry) return;
    list->remove(entry);
    delete entry;
}

// The reading constructor leaves the check of the entries to the caller, which knows their kind.
// For a plain base table any entry type will do.
QORObject* DictionaryBase::read_function(QORIStream& in) {
    auto* d = new (std::nothrow) DictionaryBase(in);
    if (d) d->check_read_entries<AssocTableEntryBase>(in);
    return d;
}

// ---------------------------------------------------------------- keyed kinds

Dictionary::Dictionary(QORIStream& in) : DictionaryBase(in) {
    check_read_entries<AssocTableEntry>(in);
    // Object keys hash by address, and these are new objects: place every entry again.
    std::vector<AssocTableEntry*> entries;
    // All buckets are emptied before any entry is placed again. Moving entries one by one could
    // put one into a later bucket, where it would be collected a second time.
    for (unsigned i = 0; i < bucket_count_; ++i) {
        QORLinkedList* list = buckets_[i];
        if (!list) continue;
        for (QORLinkOb* link = list->head(); link; link = link->next())
            entries.push_back(static_cast<AssocTableEntry*>(link->object()));
        list->clear();
    }
    // An entry without a key is filed under hash 0. One that cannot be placed is deleted, since no
    // list holds it any more.
    for (AssocTableEntry* e : entries)
        if (!insert_entry(e, e->key ? e->key->hash() : 0)) delete e;
}

bool Dictionary::find_entry(const QORObject* key, AssocTableEntry*& entry) const {
    entry = nullptr;
    if (!key) return false;
    entry = find_in_bucket<AssocTableEntry>(key->hash(),
                                            [key](const AssocTableEntry& e) { return key->is_equal(e.key); });
    return entry != nullptr;
}

// value becomes null when the key is missing, but a stored value may be null as well; only the
// return value tells the two apart.
bool Dictionary::find(const QORObject* key, QORObject*& value) const {
    AssocTableEntry* e = nullptr;
    const bool found = find_entry(key, e);
    value = found ? e->value : nullptr;
    return found;
}

// Returns false for a null key, a key already present or a lack of memory. The hash of a key must
// not change while it is in the table, or find and remove would search another bucket.
bool Dictionary::insert(QORObject* key, QORObject* value) {
    QORObject* existing = nullptr;
    if (!key || find(key, existing)) return false;
    auto* e = new (std::nothrow) AssocTableEntry(key, value);
    if (!e) return false;
    if (!insert_entry(e, key->hash())) {
        delete e;
        return false;
    }
    return true;
}

void Dictionary::remove(const QORObject* key) {
    AssocTableEntry* e = nullptr;
    if (find_entry(key, e)) remove_entry(e, key->hash());
}

// Unlike in Dictionary, the entries stay in the buckets they were stored in, because the hash
// depends on the key's value alone. A change to the hash or to bucket_index would therefore make
// entries of stored tables impossible to find.
NameKeyDictionary::NameKeyDictionary(QORIStream& in) : DictionaryBase(in) {
    check_read_entries<NameKeyAssocEntry>(in);
}

bool NameKeyDictionary::find_entry(unsigned key, NameKeyAssocEntry*& entry) const {
    // The key serves as its own hash; bucket_index does the mixing.
    entry = find_in_bucket<NameKeyAssocEntry>(key, [key](const NameKeyAssocEntry& e) { return e.key == key; });
    return entry != nullptr;
}

bool NameKeyDictionary::find(unsigned key, QORObject*& value) const {
    NameKeyAssocEntry* e = nullptr;
    const bool found = find_entry(key, e);
    value = found ? e->value : nullptr;
    return found;
}

bool NameKeyDictionary::insert(unsigned key, QORObject* value) {
    QORObject* existing = nullptr;
    if (find(key, existing)) return false;
    auto* e = new (std::nothrow) NameKeyAssocEntry(key, value);
    if (!e) return false;
    if (!insert_entry(e, key)) {
        delete e;
        return false;
    }
    return true;
}

void NameKeyDictionary::remove(unsigned key) {
    NameKeyAssocEntry* e = nullptr;
    if (find_entry(key, e)) remove_entry(e, key);
}

QORStringDictionary::QORStringDictionary(QORIStream& in) : DictionaryBase(in) {
    check_read_entries<QORStringAssocEntry>(in);
}

// Adds up the bytes, so order does not count: "ab" and "ba" both give 97 + 98 = 195 and share a
// bucket. The cast to signed char makes a byte of 0xE9 add -23 on every platform, whether or not
// plain char is signed. That matters because stored tables are read back without placing their
// entries again.
unsigned QORStringDictionary::key_hash(const QORString& key) {
    unsigned sum = 0;
    const char* text = key.c_str();
    const int n = key.length();
    for (int i = 0; i < n; ++i) sum += static_cast<unsigned>(static_cast<int>(static_cast<signed char>(text[i])));
    return sum;
}

bool QORStringDictionary::find_entry(const QORString& key, QORStringAssocEntry*& entry) const {
    entry = find_in_bucket<QORStringAssocEntry>(key_hash(key),
                                                [&key](const QORStringAssocEntry& e) { return e.key == key; });
    return entry != nullptr;
}

bool QORStringDictionary::find(const QORString& key, QORObject*& value) const {
    QORStringAssocEntry* e = nullptr;
    const bool found = find_entry(key, e);
    value = found ? e->value : nullptr;
    return found;
}

bool QORStringDictionary::insert(const QORString& key, QORObject* value) {
    QORObject* existing = nullptr;
    if (find(key, existing)) return false;
    auto* e = new (std::nothrow) QORStringAssocEntry(key, value);
    if (!e) return false;
    if (!insert_entry(e, key_hash(key))) {
        delete e;
        return false;
    }
    return true;
}

void QORStringDictionary::remove(const QORString& key) {
    QORStringAssocEntry* e = nullptr;
    if (find_entry(key, e)) remove_entry(e, key_hash(key));
}

IntDictionary::IntDictionary(QORIStream& in) : DictionaryBase(in) {
    check_read_entries<IntAssocEntry>(in);
}

// Hashes by magnitude, so 5 and -5 share a bucket and are told apart by the key comparison.
// Subtracting in unsigned arithmetic also works for the lowest int, whose negation would overflow
// as an int.
unsigned IntDictionary::key_hash(int key) {
    return key < 0 ? 0u - static_cast<unsigned>(key) : static_cast<unsigned>(key);
}

bool IntDictionary::find_entry(int key, IntAssocEntry*& entry) const {
    entry = find_in_bucket<IntAssocEntry>(key_hash(key), [key](const IntAssocEntry& e) { return e.key == key; });
    return entry != nullptr;
}

bool IntDictionary::find(int key, QORObject*& value) const {
    IntAssocEntry* e = nullptr;
    const bool found = find_entry(key, e);
    value = found ? e->value : nullptr;
    return found;
}

bool IntDictionary::insert(int key, QORObject* value) {
    QORObject* existing = nullptr;
    if (find(key, existing)) return false;
    auto* e = new (std::nothrow) IntAssocEntry(key, value);
    if (!e) return false;
    if (!insert_entry(e, key_hash(key))) {
        delete e;
        return false;
    }
    return true;
}

void IntDictionary::remove(int key) {
    IntAssocEntry* e = nullptr;
    if (find_entry(key, e)) remove_entry(e, key_hash(key));
}

// ---------------------------------------------------------------- iterator

DictionaryIterator::~DictionaryIterator() {
    delete bucket_it_;
}

// Must be called once before the first current. It moves along the list of the open bucket and,
// when that runs out, opens the next bucket that has a list; an empty list is passed over by
// another turn of the loop. False means the end, or no memory for a list iterator.
bool DictionaryIterator::next() {
    for (;;) {
        if (!bucket_it_) {
            while (next_bucket_ < dict_->bucket_count() && !dict_->bucket(next_bucket_)) ++next_bucket_;
            if (next_bucket_ >= dict_->bucket_count()) return false;
            bucket_it_ = new (std::nothrow) ListIterator(*dict_->bucket(next_bucket_++));
            if (!bucket_it_) return false;
        }
        if (bucket_it_->next()) return true;
        delete bucket_it_;
        // Null makes the next turn open a new bucket, and makes current return null once the end
        // is reached.
        bucket_it_ = nullptr;
    }
}

// Null before the first call of next and after the last one.
AssocTableEntryBase* DictionaryIterator::current() const {
    return bucket_it_ ? dynamic_cast<AssocTableEntryBase*>(bucket_it_->current()) : nullptr;
}

// ---------------------------------------------------------------- registration

QOR_DEFINE_CLASS(AssocTableEntryBase, "QORObject", 74)
QOR_DEFINE_CLASS(AssocTableEntry, "AssocTableEntryBase", 74)
QOR_DEFINE_CLASS(NameKeyAssocEntry, "AssocTableEntryBase", 74)
QOR_DEFINE_CLASS(QORStringAssocEntry, "AssocTableEntryBase", 74)
QOR_DEFINE_CLASS(IntAssocEntry, "AssocTableEntryBase", 74)
QOR_DEFINE_CLASS_WITH(DictionaryBase, "DictionaryBase", "QORObject", 74, &DictionaryBase::read_function)
QOR_DEFINE_CLASS(Dictionary, "DictionaryBase", 74)
QOR_DEFINE_CLASS(NameKeyDictionary, "DictionaryBase", 74)
QOR_DEFINE_CLASS(QORStringDictionary, "DictionaryBase", 74)
QOR_DEFINE_CLASS(IntDictionary, "DictionaryBase", 74)
