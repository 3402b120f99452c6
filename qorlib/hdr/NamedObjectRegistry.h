// NamedObjectRegistry: objects shared among users by name, with a use count.
// The first user creates the object and adds it (count 1), later users acquire
// it, and each user releases it once; the last release deletes it. Loaders
// may run on the job queue's worker as well as the user-interface thread, so
// every call is serialised; an iterator holds the registry for its lifetime.
#pragma once
#include <memory>
#include <mutex>

#include "Dict.h"

class NamedObjectRegistry {
public:
    NamedObjectRegistry();
    NamedObjectRegistry(const NamedObjectRegistry&) = delete;
    NamedObjectRegistry& operator=(const NamedObjectRegistry&) = delete;
    // Objects still registered are not deleted.
    ~NamedObjectRegistry();

    // Nothing happens when the name already holds an object; otherwise the
    // entry holds this one with a count of 1.
    void add(const QORString& name, QORObject* object);
    // The object with its count grown by 1, or null.
    QORObject* acquire(const QORString& name);
    // The object, count unchanged, or null.
    QORObject* find(const QORString& name) const;
    // Counts one use less; the last one removes the entry and deletes the
    // object. An empty or unknown name does nothing.
    void release(const QORString& name);
    // The entry's count; 0 when there is none.
    int count_of(const QORString& name) const;

private:
    friend class NamedObjectRegistryIter;
    mutable std::recursive_mutex lock_;
    std::unique_ptr<QORStringCountedObjectPtrDict> dict_;
};

// Visits the registered objects bucket by bucket, in chain order within a
// bucket (the most recent entry of a bucket first). The registry must not
// change while the iterator lives, except through the thread that holds it.
class NamedObjectRegistryIter {
public:
    explicit NamedObjectRegistryIter(const NamedObjectRegistry& registry);
    NamedObjectRegistryIter(const NamedObjectRegistryIter&) = delete;
    NamedObjectRegistryIter& operator=(const NamedObjectRegistryIter&) = delete;
    ~NamedObjectRegistryIter();

    bool more() const;
    void next();
    QORObject* current() const;

private:
    std::unique_lock<std::recursive_mutex> hold_;
    std::unique_ptr<QORStringCountedObjectPtrDict::Iterator> cursor_;
};
