/*
 * Shares objects by name and counts their holders. add files an object with a count of 1, acquire
 * raises the count, and release lowers it and deletes the object once none is left; find and
 * count_of look without changing it. These methods take one recursive mutex, so a thread already
 * holding it can call them again.
 */
#include "NamedObjectRegistry.h"

NamedObjectRegistry::NamedObjectRegistry() : dict_(std::make_unique<QORStringCountedObjectPtrDict>()) {}

NamedObjectRegistry::~NamedObjectRegistry() = default;

void NamedObjectRegistry::add(const QORString& name, QORObject* object) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    // A name that already has an object keeps it, and its count does not rise. An entry with a
    // null object is replaced, its count starting again at 1.
    if (auto* e = dict_->find(name); e != nullptr && e->value.object != nullptr) return;
    dict_->set(name, CountedObjectPtr{object, 1});
}

QORObject* NamedObjectRegistry::acquire(const QORString& name) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto* e = dict_->find(name);
    if (e == nullptr) return nullptr;
    ++e->value.count;
    return e->value.object;
}

QORObject* NamedObjectRegistry::find(const QORString& name) const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto* e = dict_->find(name);
    return e != nullptr ? e->value.object : nullptr;
}

int NamedObjectRegistry::count_of(const QORString& name) const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    auto* e = dict_->find(name);
    return e != nullptr ? e->value.count : 0;
}

void NamedObjectRegistry::release(const QORString& name) {
    if (name.is_empty()) return;
    QORObject* gone = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        auto* e = dict_->find(name);
        if (e == nullptr) return;
        // After add and one acquire the count is 2: the first release stops here at 1, the second
        // reaches 0 and removes the entry.
        if (--e->value.count > 0) return;
        gone = e->value.object;  // taken before the entry goes
        dict_->remove(name);
    }
    // Outside the lock: the object's destructor may release names of its own.
    delete gone;
}

NamedObjectRegistryIter::NamedObjectRegistryIter(const NamedObjectRegistry& registry)
    : hold_(registry.lock_), cursor_(std::make_unique<QORStringCountedObjectPtrDict::Iterator>(*registry.dict_)) {}

NamedObjectRegistryIter::~NamedObjectRegistryIter() = default;

bool NamedObjectRegistryIter::more() const { return cursor_->more(); }

void NamedObjectRegistryIter::next() { cursor_->next(); }

QORObject* NamedObjectRegistryIter::current() const {
    auto* e = cursor_->current();
    return e != nullptr ? e->value.object : nullptr;
}
