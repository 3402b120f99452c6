// The writer's table of objects already written in the current top-level object
// write, by address, so that a second reference becomes a back reference.
// Tables are pooled: encoders borrow one for their lifetime, and a table keeps
// its bucket storage between uses, so opening a stream allocates nothing.
#pragma once
#include <vector>

#include "QORObject.h"

class QORResourceArbitrator;

class ObjectNumberingTable : public QORObject {
public:
    static constexpr int kBuckets = 1031;
    static constexpr int kFirstBucketCapacity = 32;

    ObjectNumberingTable() = default;
    ObjectNumberingTable(const ObjectNumberingTable&) = delete;
    ObjectNumberingTable& operator=(const ObjectNumberingTable&) = delete;
    ~ObjectNumberingTable() override;

    // The number of ob, or -1 when it is not in the table.
    int find(const void* ob) const;
    // Enters ob under the next number and returns that number; -1 when memory ran out.
    int enter(const void* ob);
    // Takes the entry of ob with that number out again; the number stays used.
    void remove(const void* ob, int number);
    // Forgets every entry and restarts the numbering at 0.
    void clear();

    int next_number() const { return next_; }
    int entry_count() const { return entries_; }

    // The process-wide pool the encoders borrow from (created on first use).
    static QORResourceArbitrator& pool();

private:
    struct Entry {
        const void* ob;
        int number;
    };
    static int bucket_of(const void* ob);
    std::vector<Entry> buckets_[kBuckets];
    std::vector<int> used_buckets_;  // buckets entered since the last clear, so clear is cheap
    bool listed_[kBuckets] = {};
    int next_ = 0;
    int entries_ = 0;
};
