// Generated hash dictionaries: one class template whose buckets are
// association lists of the AssocESList family, registered once per key and
// value type ("QORStringQORStringDict", ...). A key's bucket is its hash modulo
// the bucket count; new keys go to the head of their bucket. Writing a
// dictionary first resizes it to one bucket per entry.
#pragma once
#include <new>
#include <utility>

#include "GeneratedLists.h"

template <class K, class V, class Bucket, unsigned NewBuckets, class KT = ElementTraits<K>>
class Dict : public QORObject {
public:
    using Entry = typename Bucket::Entry;  // public `key` and `value`

    // Visits the entries bucket by bucket, each bucket from its head.
    class Iterator {
    public:
        explicit Iterator(const Dict& d) : dict_(&d) { start(); }
        void start() {
            bucket_ = 0;
            link_ = dict_->bucket_count > 0 ? &dict_->buckets[0].list.first : nullptr;
            advance();
        }
        bool more() const { return link_ && *link_; }
        Entry* current() const { return more() ? static_cast<Entry*>(*link_) : nullptr; }
        void next() {
            if (!more()) return;
            link_ = &(*link_)->next;
            advance();
        }

    private:
        void advance() {
            while (link_ && !*link_ && bucket_ + 1 < dict_->bucket_count) {
                ++bucket_;
                link_ = &dict_->buckets[bucket_].list.first;
            }
        }
        const Dict* dict_;
        ESNodeBase* const* link_ = nullptr;
        unsigned bucket_ = 0;
    };

    Dict();
    // Rebuilt with n buckets (1 when n is not positive), entries set in iteration order.
    Dict(const Dict& other, int n);
    Dict(const Dict& other);
    Dict& operator=(const Dict& other);
    explicit Dict(QORIStream& in);
    ~Dict() override;

    // Rehashes to one bucket per entry, then writes.
    void storer(QOROStream& out) const override;
    void print_on(QOROStream& out) const override;

    int count() const;
    Entry* find(const K& key) const;
    // Replaces the value of a present key; otherwise adds a node at the bucket's head.
    void set(const K& key, const V& value);
    bool remove(const K& key);
    // Bucket count becomes count / load_factor (1 when the factor is not above 0).
    void rehash(float load_factor);
    unsigned bucket_of(const K& key) const { return KT::hash(key) % bucket_count; }

    Bucket* buckets = nullptr;
    unsigned bucket_count = 0;

private:
    bool allocate_buckets(unsigned n);
    void copy_buckets_from(const Dict& other);
};

// Largest bucket count a stored or rehashed dictionary may have.
inline constexpr unsigned kDictMaxBuckets = 1u << 20;

template <class K, class V, class B, unsigned N, class KT>
bool Dict<K, V, B, N, KT>::allocate_buckets(unsigned n) {
    if (n < 1) n = 1;
    B* fresh = new (std::nothrow) B[n];
    if (!fresh) return false;
    delete[] buckets;
    buckets = fresh;
    bucket_count = n;
    return true;
}

template <class K, class V, class B, unsigned N, class KT>
Dict<K, V, B, N, KT>::Dict() {
    allocate_buckets(N);
}

template <class K, class V, class B, unsigned N, class KT>
Dict<K, V, B, N, KT>::Dict(const Dict& other, int n) : QORObject(other) {
    unsigned want = n > 0 ? static_cast<unsigned>(n) : 1u;
    if (want > kDictMaxBuckets) want = kDictMaxBuckets;
    if (!allocate_buckets(want)) return;
    for (Iterator it(other); it.more(); it.next()) set(it.current()->key, it.current()->value);
}

template <class K, class V, class B, unsigned N, class KT>
void Dict<K, V, B, N, KT>::copy_buckets_from(const Dict& other) {
    if (!allocate_buckets(other.bucket_count)) return;
    for (unsigned i = 0; i < bucket_count; ++i) buckets[i] = other.buckets[i];
}

template <class K, class V, class B, unsigned N, class KT>
Dict<K, V, B, N, KT>::Dict(const Dict& other) : QORObject(other) {
    copy_buckets_from(other);
}

template <class K, class V, class B, unsigned N, class KT>
Dict<K, V, B, N, KT>& Dict<K, V, B, N, KT>::operator=(const Dict& other) {
    if (this != &other) copy_buckets_from(other);
    return *this;
}

template <class K, class V, class B, unsigned N, class KT>
Dict<K, V, B, N, KT>::Dict(QORIStream& in) : QORObject(in) {
    long n = 0;
    in >> n;
    if (in.error() != 0) {
        allocate_buckets(1);
        return;
    }
    // The count comes from outside: a zero or absurd count is bad data.
    if (n < 1 || n > static_cast<long>(kDictMaxBuckets)) {
        collection_read_error(in);
        allocate_buckets(1);
        return;
    }
    if (!allocate_buckets(static_cast<unsigned>(n))) {
        collection_read_error(in);
        allocate_buckets(1);
        return;
    }
    // Entries return to the bucket they were written from; the key hash is stable.
    for (unsigned i = 0; i < bucket_count; ++i)
        if (!buckets[i].read_members(in)) return;
}

template <class K, class V, class B, unsigned N, class KT>
Dict<K, V, B, N, KT>::~Dict() {
    delete[] buckets;
}

template <class K, class V, class B, unsigned N, class KT>
void Dict<K, V, B, N, KT>::storer(QOROStream& out) const {
    const_cast<Dict*>(this)->rehash(1.0f);
    QORObject::storer(out);
    out << static_cast<long>(bucket_count);
    for (unsigned i = 0; i < bucket_count; ++i) buckets[i].write_members(out);
}

template <class K, class V, class B, unsigned N, class KT>
void Dict<K, V, B, N, KT>::print_on(QOROStream& out) const {
    qor_write_plain(out, class_name());
    qor_write_plain(out, "\n{\n");
    for (unsigned i = 0; i < bucket_count; ++i) buckets[i].print_on(out);
    qor_write_plain(out, "}\n");
}

template <class K, class V, class B, unsigned N, class KT>
int Dict<K, V, B, N, KT>::count() const {
    int n = 0;
    for (unsigned i = 0; i < bucket_count; ++i) n += buckets[i].count();
    return n;
}

template <class K, class V, class B, unsigned N, class KT>
typename Dict<K, V, B, N, KT>::Entry* Dict<K, V, B, N, KT>::find(const K& key) const {
    if (bucket_count == 0) return nullptr;
    return buckets[bucket_of(key)].find(key);
}

template <class K, class V, class B, unsigned N, class KT>
void Dict<K, V, B, N, KT>::set(const K& key, const V& value) {
    if (bucket_count == 0) return;
    B& bucket = buckets[bucket_of(key)];
    if (Entry* e = bucket.find(key)) {
        e->value = value;
        return;
    }
    bucket.push_front(key, value);
}

template <class K, class V, class B, unsigned N, class KT>
bool Dict<K, V, B, N, KT>::remove(const K& key) {
    if (bucket_count == 0) return false;
    return buckets[bucket_of(key)].remove(key);
}

template <class K, class V, class B, unsigned N, class KT>
void Dict<K, V, B, N, KT>::rehash(float load_factor) {
    unsigned target = 1;
    if (load_factor > 0) {
        const double t = static_cast<double>(count()) / static_cast<double>(load_factor);
        target = t >= static_cast<double>(kDictMaxBuckets) ? kDictMaxBuckets : static_cast<unsigned>(t);
        if (target < 1) target = 1;
    }
    if (target == bucket_count) return;
    Dict resized(*this, static_cast<int>(target));
    if (resized.bucket_count != target) return;  // out of memory: keep what we have
    std::swap(buckets, resized.buckets);
    std::swap(bucket_count, resized.bucket_count);
}

// ---- instances ----

extern template class Dict<QORString, int, QORStringintAssocESList, 256>;
extern template class Dict<QORString, QORString, QORStringQORStringAssocESList, 256>;
extern template class Dict<QORString, QORObPtr, QORStringQORObPtrAssocESList, 256>;
extern template class Dict<QORString, ClassDescriptorPtr, QORStringClassDescriptorPtrAssocESList, 1024>;
extern template class Dict<QORString, CountedObjectPtr, QORStringCountedObjectPtrAssocESList, 1024>;

class QORStringintDict : public Dict<QORString, int, QORStringintAssocESList, 256> {
    QOR_DECLARE_CLASS(QORStringintDict)
public:
    using Dict::Dict;
};

class QORStringQORStringDict : public Dict<QORString, QORString, QORStringQORStringAssocESList, 256> {
    QOR_DECLARE_CLASS(QORStringQORStringDict)
public:
    using Dict::Dict;
};

class QORStringQORObPtrDict : public Dict<QORString, QORObPtr, QORStringQORObPtrAssocESList, 256> {
    QOR_DECLARE_CLASS(QORStringQORObPtrDict)
public:
    using Dict::Dict;
};

class QORStringClassDescriptorPtrDict
    : public Dict<QORString, ClassDescriptorPtr, QORStringClassDescriptorPtrAssocESList, 1024> {
    QOR_DECLARE_CLASS(QORStringClassDescriptorPtrDict)
public:
    using Dict::Dict;
};

class QORStringCountedObjectPtrDict
    : public Dict<QORString, CountedObjectPtr, QORStringCountedObjectPtrAssocESList, 1024> {
    QOR_DECLARE_CLASS(QORStringCountedObjectPtrDict)
public:
    using Dict::Dict;
};

// Dictionaries held as values are kept in memory only (never written or read).
template <>
struct ElementTraits<QORStringQORStringDict> : UnstoredTraits<QORStringQORStringDict> {};

extern template class AssocESList<QORString, QORStringQORStringDict, 36>;

class QORStringQORStringQORStringDictAssocESList : public AssocESList<QORString, QORStringQORStringDict, 36> {
    QOR_DECLARE_CLASS(QORStringQORStringQORStringDictAssocESList)
public:
    using AssocESList::AssocESList;
};

extern template class Dict<QORString, QORStringQORStringDict, QORStringQORStringQORStringDictAssocESList, 1024>;

class QORStringQORStringQORStringDictDict
    : public Dict<QORString, QORStringQORStringDict, QORStringQORStringQORStringDictAssocESList, 1024> {
    QOR_DECLARE_CLASS(QORStringQORStringQORStringDictDict)
public:
    using Dict::Dict;
};
