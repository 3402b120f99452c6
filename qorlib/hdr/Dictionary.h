// The registered hash tables of association entries: a power-of-two array of
// bucket lists indexed by a golden-ratio hash, and four keyed kinds (object,
// name number, string, int). The table never grows. Entries belong to the
// dictionary; values and object keys belong to the caller.
#pragma once
#include "QORObject.h"
#include "QORString.h"

class QORLinkedList;
class ListIterator;

// ---- association entries ----

class AssocTableEntryBase : public QORObject {
    QOR_DECLARE_CLASS(AssocTableEntryBase)
public:
    explicit AssocTableEntryBase(QORObject* v = nullptr) : value(v) {}
    explicit AssocTableEntryBase(QORIStream& in);
    void storer(QOROStream& out) const override;

    QORObject* value = nullptr;
};

class AssocTableEntry : public AssocTableEntryBase {
    QOR_DECLARE_CLASS(AssocTableEntry)
public:
    AssocTableEntry(QORObject* k, QORObject* v) : AssocTableEntryBase(v), key(k) {}
    explicit AssocTableEntry(QORIStream& in);
    void storer(QOROStream& out) const override;

    QORObject* key = nullptr;
};

class NameKeyAssocEntry : public AssocTableEntryBase {
    QOR_DECLARE_CLASS(NameKeyAssocEntry)
public:
    NameKeyAssocEntry(unsigned k, QORObject* v) : AssocTableEntryBase(v), key(k) {}
    explicit NameKeyAssocEntry(QORIStream& in);
    void storer(QOROStream& out) const override;

    unsigned key = 0;
};

class QORStringAssocEntry : public AssocTableEntryBase {
    QOR_DECLARE_CLASS(QORStringAssocEntry)
public:
    QORStringAssocEntry(const QORString& k, QORObject* v) : AssocTableEntryBase(v), key(k) {}
    explicit QORStringAssocEntry(QORIStream& in);
    void storer(QOROStream& out) const override;

    QORString key;
};

class IntAssocEntry : public AssocTableEntryBase {
    QOR_DECLARE_CLASS(IntAssocEntry)
public:
    IntAssocEntry(int k, QORObject* v) : AssocTableEntryBase(v), key(k) {}
    explicit IntAssocEntry(QORIStream& in);
    void storer(QOROStream& out) const override;

    int key = 0;
};

// ---- the table ----

class DictionaryBase : public QORObject {
    QOR_DECLARE_CLASS(DictionaryBase)
public:
    // Twice the smallest power of two not below the request (1 for 0).
    explicit DictionaryBase(unsigned requested_size = 0);
    explicit DictionaryBase(QORIStream& in);
    DictionaryBase(const DictionaryBase&) = delete;
    DictionaryBase& operator=(const DictionaryBase&) = delete;
    // Deletes the entries and bucket lists, never values or object keys.
    ~DictionaryBase() override;

    void storer(QOROStream& out) const override;

    // Golden-ratio multiply, top `bits` bits.
    virtual unsigned bucket_index(unsigned hash) const;

    // Appends to the bucket's list (created on first use); true.
    bool insert_entry(AssocTableEntryBase* entry, unsigned hash);
    // Deletes every entry; emptied bucket lists stay.
    void clear();
    // Also deletes each entry's value.
    void clear_and_delete_values();

    unsigned bucket_count() const { return bucket_count_; }
    int bits() const { return bits_; }
    // Null until the first insertion into that bucket.
    QORLinkedList* bucket(unsigned i) const { return i < bucket_count_ ? buckets_[i] : nullptr; }
    int count() const;

    static int bits_for(unsigned requested_size);

protected:
    // Drops (without deleting) stored objects that are not entries of the
    // dictionary's kind; true when there were none.
    template <class E>
    bool check_read_entries(QORIStream& in);
    // The first entry of kind E in the key's bucket satisfying eq, or null.
    template <class E, class Eq>
    E* find_in_bucket(unsigned hash, Eq eq) const;
    void remove_entry(AssocTableEntryBase* entry, unsigned hash);

    QORLinkedList** buckets_ = nullptr;
    unsigned bucket_count_ = 1;
    int bits_ = 0;
};

// Object keys, hashed and compared by their own hash and is_equal.
class Dictionary : public DictionaryBase {
    QOR_DECLARE_CLASS(Dictionary)
public:
    explicit Dictionary(unsigned requested_size = 0) : DictionaryBase(requested_size) {}
    // Keys are new objects after reading, so entries are placed again by their hash.
    explicit Dictionary(QORIStream& in);

    bool find_entry(const QORObject* key, AssocTableEntry*& entry) const;
    bool find(const QORObject* key, QORObject*& value) const;
    // False, and nothing changed, when the key is present.
    bool insert(QORObject* key, QORObject* value);
    void remove(const QORObject* key);
};

class NameKeyDictionary : public DictionaryBase {
    QOR_DECLARE_CLASS(NameKeyDictionary)
public:
    explicit NameKeyDictionary(unsigned requested_size = 0) : DictionaryBase(requested_size) {}
    explicit NameKeyDictionary(QORIStream& in);

    bool find_entry(unsigned key, NameKeyAssocEntry*& entry) const;
    bool find(unsigned key, QORObject*& value) const;
    bool insert(unsigned key, QORObject* value);
    void remove(unsigned key);
};

class QORStringDictionary : public DictionaryBase {
    QOR_DECLARE_CLASS(QORStringDictionary)
public:
    explicit QORStringDictionary(unsigned requested_size = 0) : DictionaryBase(requested_size) {}
    explicit QORStringDictionary(QORIStream& in);

    // Sum of the characters as signed bytes.
    static unsigned key_hash(const QORString& key);
    bool find_entry(const QORString& key, QORStringAssocEntry*& entry) const;
    bool find(const QORString& key, QORObject*& value) const;
    bool insert(const QORString& key, QORObject* value);
    void remove(const QORString& key);
};

class IntDictionary : public DictionaryBase {
    QOR_DECLARE_CLASS(IntDictionary)
public:
    explicit IntDictionary(unsigned requested_size = 0) : DictionaryBase(requested_size) {}
    explicit IntDictionary(QORIStream& in);

    // The magnitude of the key (INT_MIN included).
    static unsigned key_hash(int key);
    bool find_entry(int key, IntAssocEntry*& entry) const;
    bool find(int key, QORObject*& value) const;
    bool insert(int key, QORObject* value);
    void remove(int key);
};

// Entries bucket by bucket, each bucket in insertion order.
class DictionaryIterator {
public:
    explicit DictionaryIterator(const DictionaryBase& d) : dict_(&d) {}
    ~DictionaryIterator();
    DictionaryIterator(const DictionaryIterator&) = delete;
    DictionaryIterator& operator=(const DictionaryIterator&) = delete;

    // Steps to the next entry; false past the last.
    bool next();
    AssocTableEntryBase* current() const;

private:
    ListIterator* bucket_it_ = nullptr;
    unsigned next_bucket_ = 0;
    const DictionaryBase* dict_;
};
