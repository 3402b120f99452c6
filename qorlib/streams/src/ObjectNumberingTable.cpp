#include "ObjectNumberingTable.h"

#include <cstdint>
#include <new>

#include "ResourceArbitrator.h"

ObjectNumberingTable::~ObjectNumberingTable() = default;

int ObjectNumberingTable::bucket_of(const void* ob) {
    return static_cast<int>((reinterpret_cast<std::uintptr_t>(ob) >> 2) % kBuckets);
}

int ObjectNumberingTable::find(const void* ob) const {
    const std::vector<Entry>& bucket = buckets_[bucket_of(ob)];
    for (const Entry& e : bucket) {
        if (e.ob == ob) return e.number;
    }
    return -1;
}

int ObjectNumberingTable::enter(const void* ob) {
    int b = bucket_of(ob);
    std::vector<Entry>& bucket = buckets_[b];
    try {
        if (bucket.capacity() == 0) bucket.reserve(kFirstBucketCapacity);
        if (!listed_[b]) {
            used_buckets_.push_back(b);
            listed_[b] = true;
        }
        bucket.push_back(Entry{ob, next_});
    } catch (const std::bad_alloc&) {
        return -1;
    }
    ++entries_;
    return next_++;
}

void ObjectNumberingTable::remove(const void* ob, int number) {
    std::vector<Entry>& bucket = buckets_[bucket_of(ob)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
        if (it->ob == ob && it->number == number) {
            bucket.erase(it);
            --entries_;
            // The bucket stays on the used list until the next clear.
            return;
        }
    }
}

void ObjectNumberingTable::clear() {
    for (int b : used_buckets_) {
        buckets_[b].clear();
        listed_[b] = false;
    }
    used_buckets_.clear();
    next_ = 0;
    entries_ = 0;
}

namespace {
bool make_numbering_table(QORResourceArbitrator* pool, void*) {
    QORObject* table = new (std::nothrow) ObjectNumberingTable();
    if (table == nullptr) return false;
    pool->add_resource(table);
    return true;
}
}  // namespace

QORResourceArbitrator& ObjectNumberingTable::pool() {
    // Never destroyed: encoders of static streams may give tables back at exit.
    static QORResourceArbitrator* arbitrator = new QORResourceArbitrator(&make_numbering_table, nullptr);
    return *arbitrator;
}
