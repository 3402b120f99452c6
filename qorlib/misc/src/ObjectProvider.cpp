#include "ObjectProvider.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "Settings.h"

// The state every provider shares: the providers themselves, the use counter and
// the memory budget. Never destroyed, so that providers destroyed at exit can
// still leave it.
struct ObjectProviderBudget {
    std::recursive_mutex lock;
    std::vector<ObjectProvider*> providers;
    std::int64_t use_counter = 0;
    std::int64_t in_use = 0;
    std::int64_t limit = 0;
    std::int64_t target = 0;
    bool limit_read = false;
    bool evicting = false;
    unsigned pass = 0;
    // The charged entries, oldest use first.
    ProviderEntry* oldest = nullptr;
    ProviderEntry* newest = nullptr;

    static ObjectProviderBudget& get() {
        static ObjectProviderBudget* b = new ObjectProviderBudget;
        return *b;
    }

    // Read once; a budget of 0 (none) is read again every time, so that it can
    // still be configured later.
    void read_limit() {
        if (limit_read && limit != 0) return;
        limit_read = true;
        const std::int64_t megabytes = defaults_int(QORString("SystemCacheSize"), 32);
        // A negative size is as good as none: it would evict everything always.
        limit = megabytes > 0 ? megabytes * 1048576 : 0;
        target = static_cast<std::int64_t>(static_cast<double>(limit) * 0.8333333333333334);
    }

    void unlink(ProviderEntry& e) {
        if (!e.charged_) return;
        (e.older_ ? e.older_->newer_ : oldest) = e.newer_;
        (e.newer_ ? e.newer_->older_ : newest) = e.older_;
        e.older_ = e.newer_ = nullptr;
        e.charged_ = false;
    }

    // In order of last use; a new use is nearly always the newest.
    void link(ProviderEntry& e) {
        ProviderEntry* after = newest;
        while (after && after->last_use_ > e.last_use_) after = after->older_;
        e.older_ = after;
        e.newer_ = after ? after->newer_ : oldest;
        (e.newer_ ? e.newer_->older_ : newest) = &e;
        (after ? after->newer_ : oldest) = &e;
        e.charged_ = true;
    }

    // Keeps the entry listed exactly while it holds bytes.
    void sync(ProviderEntry& e) {
        if (e.bytes_ > 0 && !e.charged_) link(e);
        else if (e.bytes_ <= 0 && e.charged_) unlink(e);
    }

    void used(ProviderEntry& e) {
        if (!e.charged_) return;
        unlink(e);
        link(e);
    }

    static bool evictable(const ProviderEntry& e) {
        return e.object_ != nullptr && e.locks_ == 0 && e.bytes_ > 0 && e.provider_->can_evict(e.object_);
    }

    // Drops the entry's object. An object that its provider keeps in place
    // (discard_object left the pointer set) is still held, so it stays accounted.
    static void drop(ProviderEntry& e, bool force) {
        ObjectProviderBudget& b = get();
        if (e.object_ != nullptr && (force || e.refs_ == 0)) {
            QORObject* ob = e.object_;
            e.object_ = nullptr;
            delete ob;
        } else if (e.object_ != nullptr) {
            e.provider_->discard_object(e.object_);
        }
        if (e.object_ == nullptr) {
            b.in_use -= e.bytes_;
            e.bytes_ = 0;
            e.drop_pending_ = false;
        }
        b.sync(e);
    }

    // Oldest lock first, until at most the target is in use. Each entry is tried
    // once per pass, so an object that its provider keeps cannot stall the loop.
    void evict() {
        if (evicting) return;  // an object dropped by this pass accounted more
        evicting = true;
        const unsigned this_pass = ++pass;
        do {
            // Dropping an object may release other entries, so the walk starts
            // again from the oldest; the entries passed over are the locked ones
            // and those tried already, not the whole cache.
            ProviderEntry* e = oldest;
            while (e && (e->evict_pass_ == this_pass || !evictable(*e))) e = e->newer_;
            if (e == nullptr) break;
            e->evict_pass_ = this_pass;
            drop(*e, false);
        } while (in_use > target);
        evicting = false;
    }
};

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
}

// ---- ProviderEntry ----

ProviderEntry::ProviderEntry(ObjectProvider* provider, const ObjectProviderID& key)
    : provider_(provider), key_(key) {}

void ProviderEntry::add_bytes(int n) {
    ObjectProviderBudget& b = ObjectProviderBudget::get();
    Guard guard(b.lock);
    bytes_ += n;
    b.in_use += n;
    b.sync(*this);
    if (n <= 0) return;
    b.read_limit();
    if (b.limit <= 0 || b.in_use <= b.limit) return;
    b.evict();
}

void ProviderEntry::set_object(QORObject* object) {
    Guard guard(ObjectProviderBudget::get().lock);
    if (object == object_) return;
    QORObject* old = object_;
    object_ = object;
    delete old;
}

// ---- ObjectProvider ----

std::recursive_mutex& ObjectProvider::cache_lock() { return ObjectProviderBudget::get().lock; }

ObjectProvider::ObjectProvider() {
    entries_ = new (std::nothrow) ProviderEntry*[static_cast<size_t>(capacity_)]();
    if (entries_ == nullptr) capacity_ = 0;
    ObjectProviderBudget& b = ObjectProviderBudget::get();
    Guard guard(b.lock);
    b.providers.push_back(this);
}

ObjectProvider::~ObjectProvider() {
    ObjectProviderBudget& b = ObjectProviderBudget::get();
    Guard guard(b.lock);
    b.providers.erase(std::remove(b.providers.begin(), b.providers.end(), this), b.providers.end());
    for (int i = 0; i < count_; ++i) ObjectProviderBudget::drop(*entries_[i], true);
    for (int i = 0; i < count_; ++i) {
        b.unlink(*entries_[i]);
        delete entries_[i];
    }
    delete[] entries_;
}

void ObjectProvider::discard_object(QORObject*& object) {
    QORObject* ob = object;
    object = nullptr;
    delete ob;
}

bool ObjectProvider::can_evict(const QORObject*) { return true; }

void ObjectProvider::set_entry_object(ProviderEntry& entry, QORObject* object) { entry.set_object(object); }

QORString ObjectProvider::key_text(const ObjectProviderID& key) {
    if (key.bytes() == nullptr) return QORString("");
    return QORString(key.bytes(), key.length());
}

bool ObjectProvider::grow() {
    if (capacity_ > INT_MAX / 2) return false;
    const int capacity = capacity_ > 0 ? capacity_ * 2 : 256;
    auto* entries = new (std::nothrow) ProviderEntry*[static_cast<size_t>(capacity)]();
    if (entries == nullptr) return false;
    std::copy(entries_, entries_ + count_, entries);
    delete[] entries_;
    entries_ = entries;
    capacity_ = capacity;
    return true;
}

ProviderEntry* ObjectProvider::entry_at(int handle) {
    Guard guard(cache_lock());
    return handle >= 0 && handle < count_ ? entries_[handle] : nullptr;
}

int ObjectProvider::acquire(const ObjectProviderID& key) {
    Guard guard(cache_lock());
    int handle = -1;
    for (int i = 0; i < count_; ++i) {
        if (entries_[i]->key_.equals(key)) {
            handle = i;
            break;
        }
    }
    if (handle < 0) {
        if (count_ >= capacity_ && !grow()) return -1;
        auto* entry = new (std::nothrow) ProviderEntry(this, key);
        if (entry == nullptr) return -1;
        entries_[count_] = entry;
        handle = count_++;
    }
    ProviderEntry* e = entries_[handle];
    ++e->refs_;
    e->drop_pending_ = false;
    return handle;
}

void ObjectProvider::add_ref(int handle) {
    Guard guard(cache_lock());
    ProviderEntry* e = entry_at(handle);
    if (e == nullptr) return;
    ++e->refs_;
    e->drop_pending_ = false;
}

void ObjectProvider::release(int handle) {
    Guard guard(cache_lock());
    ProviderEntry* e = entry_at(handle);
    // A release without a reference would leave a count that no acquire repairs.
    if (e == nullptr || e->refs_ <= 0) return;
    if (--e->refs_ > 0) return;
    if (e->locks_ == 0) {
        ObjectProviderBudget::drop(*e, false);
    } else {
        e->drop_pending_ = true;
    }
}

void ObjectProvider::invalidate(int handle) {
    Guard guard(cache_lock());
    ProviderEntry* e = entry_at(handle);
    if (e == nullptr) return;
    if (e->locks_ == 0) {
        ObjectProviderBudget::drop(*e, false);
    } else {
        e->drop_pending_ = true;
    }
}

QORObject* ObjectProvider::lock_object(int handle) {
    ObjectProviderBudget& b = ObjectProviderBudget::get();
    Guard guard(b.lock);
    ProviderEntry* e = entry_at(handle);
    if (e == nullptr) return nullptr;
    if (e->refs_ <= 0) return e->object_;
    e->last_use_ = ++b.use_counter;
    b.used(*e);
    ++e->locks_;
    if (e->object_ == nullptr) {
        // Bytes left from an object that is gone no longer count.
        b.in_use -= e->bytes_;
        e->bytes_ = 0;
        b.sync(*e);
        QORObject* made = create_object(*e);
        if (made != e->object_) {
            QORObject* old = e->object_;
            e->object_ = made;
            delete old;
        }
    }
    return e->object_;
}

void ObjectProvider::unlock_object(int handle) {
    Guard guard(cache_lock());
    ProviderEntry* e = entry_at(handle);
    if (e == nullptr) return;
    if (e->locks_ > 0) --e->locks_;
    if (e->locks_ == 0 && e->drop_pending_) ObjectProviderBudget::drop(*e, false);
}

bool ObjectProvider::has_object(int handle) {
    Guard guard(cache_lock());
    ProviderEntry* e = entry_at(handle);
    return e != nullptr && e->object_ != nullptr;
}

void ObjectProvider::set_object(int handle, QORObject* object) {
    Guard guard(cache_lock());
    ProviderEntry* e = entry_at(handle);
    if (e == nullptr) {
        delete object;  // handed over for an entry that does not exist
        return;
    }
    set_entry_object(*e, object);
}

int ObjectProvider::entry_count() {
    Guard guard(cache_lock());
    return count_;
}

void ObjectProvider::flush_all() {
    ObjectProviderBudget& b = ObjectProviderBudget::get();
    Guard guard(b.lock);
    b.read_limit();
    if (b.limit <= 0) return;
    // Dropping may delete objects that release entries of other providers; the
    // provider list itself does not change while the lock is held here.
    const std::vector<ObjectProvider*> providers = b.providers;
    for (ObjectProvider* p : providers) {
        for (int i = 0; i < p->count_; ++i) {
            ProviderEntry* e = p->entries_[i];
            if (ObjectProviderBudget::evictable(*e)) ObjectProviderBudget::drop(*e, false);
        }
    }
}

std::int64_t ObjectProvider::bytes_in_use() {
    ObjectProviderBudget& b = ObjectProviderBudget::get();
    Guard guard(b.lock);
    return b.in_use;
}

void ObjectProvider::reread_budget() {
    ObjectProviderBudget& b = ObjectProviderBudget::get();
    Guard guard(b.lock);
    b.limit_read = false;
    b.limit = 0;
    b.target = 0;
}

// ---- LiveEntryCursor ----

LiveEntryCursor::LiveEntryCursor(ObjectProvider& provider) : provider_(&provider) { skip_dead(); }

void LiveEntryCursor::skip_dead() {
    Guard guard(ObjectProvider::cache_lock());
    while (position_ < provider_->count_ && provider_->entries_[position_]->refs_ <= 0) ++position_;
}

void LiveEntryCursor::next() {
    ++position_;
    skip_dead();
}

bool LiveEntryCursor::valid() const {
    Guard guard(ObjectProvider::cache_lock());
    return position_ < provider_->count_ && provider_->entries_[position_]->refs_ > 0;
}
