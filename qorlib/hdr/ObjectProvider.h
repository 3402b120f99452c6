// Caches of expensive objects made on demand (drawings, pixmaps, colour
// transforms, scene data): entries named by byte keys, reached by integer
// handles, kept alive by references and locks, and sharing one memory budget
// ("SystemCacheSize", megabytes) across every provider of the process. Over the
// budget, the least recently locked unlocked objects of all providers go first;
// finding them costs nothing for entries that hold no bytes.
//
// Every provider and the budget sit behind one process-wide recursive lock, so
// they may be used from the background worker as well as the interface thread.
// The lock is held while create_object runs; an object's creation may lock
// entries of other providers on the same thread.
#pragma once
#include <cstdint>
#include <mutex>

#include "QORObject.h"
#include "QORString.h"

// The key of a provider entry: an owned copy of some bytes.
class ObjectProviderID {
public:
    ObjectProviderID(int length, const char* bytes);
    ObjectProviderID(const ObjectProviderID& other);
    ObjectProviderID& operator=(const ObjectProviderID& other);
    ~ObjectProviderID();

    // Equal lengths and bytes. Two empty keys are equal, but comparing them is a
    // caller's mistake and is reported.
    bool equals(const ObjectProviderID& other) const;

    int length() const { return length_; }
    // Null when the length is 0 or less.
    const char* bytes() const { return bytes_; }

private:
    int length_ = 0;
    char* bytes_ = nullptr;
};

class ObjectProvider;

// One key's slot in a provider. Its object is owned; bytes is what the object
// accounts for in the shared budget.
class ProviderEntry {
public:
    ProviderEntry(ObjectProvider* provider, const ObjectProviderID& key);
    ProviderEntry(const ProviderEntry&) = delete;
    ProviderEntry& operator=(const ProviderEntry&) = delete;

    // Adds n to the entry and to the bytes in use; a positive n may evict other
    // objects when the budget is exceeded.
    void add_bytes(int n);
    // Deletes the present object and keeps the new one.
    void set_object(QORObject* object);

    ObjectProvider* provider() const { return provider_; }
    const ObjectProviderID& key() const { return key_; }
    QORObject* object() const { return object_; }
    int refs() const { return refs_; }
    int locks() const { return locks_; }
    std::int64_t last_use() const { return last_use_; }
    bool drop_pending() const { return drop_pending_; }
    std::int64_t bytes() const { return bytes_; }

private:
    friend class ObjectProvider;
    friend struct ObjectProviderBudget;
    friend class LiveEntryCursor;
    ObjectProvider* provider_;
    ObjectProviderID key_;
    int refs_ = 0;
    int locks_ = 0;
    std::int64_t last_use_ = 0;  // the use counter's value at the last lock
    bool drop_pending_ = false;
    QORObject* object_ = nullptr;
    std::int64_t bytes_ = 0;
    // The eviction pass that last tried this entry (a pass tries an entry once).
    unsigned evict_pass_ = 0;
    // Entries holding bytes, in order of last use, oldest first: eviction takes
    // them from the front without looking at the others.
    ProviderEntry* older_ = nullptr;
    ProviderEntry* newer_ = nullptr;
    bool charged_ = false;
};

class ObjectProvider : public QORObject {
public:
    ObjectProvider();
    ObjectProvider(const ObjectProvider&) = delete;
    ObjectProvider& operator=(const ObjectProvider&) = delete;
    // Leaves the list of providers, then drops every object and entry.
    ~ObjectProvider() override;

    // Makes the entry's object (abstract); may report its size with add_bytes.
    virtual QORObject* create_object(ProviderEntry& entry) = 0;
    // Drops an object that still has references: by default deletes it and
    // clears the pointer. A subclass that keeps the object elsewhere clears the
    // pointer itself; an object left in place stays accounted.
    virtual void discard_object(QORObject*& object);
    virtual bool can_evict(const QORObject* object);
    // By default replaces the entry's object (ProviderEntry::set_object).
    virtual void set_entry_object(ProviderEntry& entry, QORObject* object);
    virtual QORString key_text(const ObjectProviderID& key);

    // Handles are entry positions; a negative handle stands for no entry.
    // The entry for the key (made when new), with one more reference.
    int acquire(const ObjectProviderID& key);
    void add_ref(int handle);
    // The last reference drops the object now, or at the last unlock when locked.
    void release(int handle);
    void invalidate(int handle);
    // The entry's object, made when absent, and locked until unlock_object.
    // An entry without references answers its present object, unlocked.
    QORObject* lock_object(int handle);
    void unlock_object(int handle);
    // For valid handles (0 .. entry_count() - 1) only.
    bool has_object(int handle);
    void set_object(int handle, QORObject* object);
    int entry_count();

    // When a budget is configured, drops every evictable object of every provider.
    static void flush_all();

    // The shared accounting, for callers that report on the cache.
    static std::int64_t bytes_in_use();
    // Forgets the budget read from the settings, so that the next accounting
    // reads it again (for tests that change the setting).
    static void reread_budget();

    // The lock behind every provider and the budget.
    static std::recursive_mutex& cache_lock();

    // The entry of a valid handle, or null.
    ProviderEntry* entry_at(int handle);

private:
    friend class ProviderEntry;
    friend struct ObjectProviderBudget;
    friend class LiveEntryCursor;
    bool grow();
    int count_ = 0;
    int capacity_ = 256;
    ProviderEntry** entries_ = nullptr;
};

// Walks the entries of one provider that have references, in handle order.
// Entries without references are skipped, so every live entry is visited.
class LiveEntryCursor {
public:
    explicit LiveEntryCursor(ObjectProvider& provider);
    void next();
    bool valid() const;
    int position() const { return position_; }

private:
    void skip_dead();
    ObjectProvider* provider_;
    int position_ = 0;
};
