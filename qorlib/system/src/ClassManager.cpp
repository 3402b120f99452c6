/*
 * Keeps the registry of class descriptors, as a dictionary for lookup by name and an array for
 * lookup by index. A ClassRegistrar collects descriptors in a registry of its own, and
 * register_all merges them into the global one that instance() creates. Adding or replacing a
 * descriptor also adjusts versions, so that a class never stays below the version of its
 * registered base. The lock is recursive because these steps call the locking lookups while
 * already holding it.
 */
#include "QORClass.h"

#include <atomic>

#include "DArray.h"
#include "Dict.h"

namespace {
constexpr const char* kSource = "\\qorlib\\system\\src\\ClassManager";
}

QOR_DEFINE_CLASS(ClassManager, "QORObject", 55)
QOR_DEFINE_CLASS(ClassRegistrar, "QORObject", 55)

bool ClassManagerCursor::more() const { return array != nullptr && position >= 0 && position < array->size; }

ClassDescriptor* ClassManagerCursor::current() const { return more() ? array->elements[position] : nullptr; }

ClassManager::ClassManager()
    : names_(new (std::nothrow) QORStringClassDescriptorPtrDict()),
      array_(new (std::nothrow) ClassDescriptorPtrDArray(0)) {}

ClassManager::ClassManager(QORIStream& in) : QORObject(in) {
    // Only the array is stored in the stream; the dictionary is rebuilt from it below. A failed
    // read leaves names_ unset, which the other methods test for.
    array_ = dynamic_cast<ClassDescriptorPtrDArray*>(in.read_object(ClassDescriptorPtrDArray::descriptor()));
    if (array_ == nullptr || in.error() != 0) return;
    names_ = new (std::nothrow) QORStringClassDescriptorPtrDict();
    if (names_ == nullptr) return;
    for (int i = 0; i < array_->size; ++i) {
        ClassDescriptor* d = array_->elements[i];
        if (d != nullptr) names_->set(d->name(), d);
    }
}

ClassManager::~ClassManager() {
    delete names_;
    delete array_;
}

void ClassManager::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(array_);
}

ClassManager* ClassManager::instance() {
    // Built on first use: a descriptor initialiser may run before any other static.
    static std::atomic<ClassManager*> global{nullptr};
    ClassManager* m = global.load(std::memory_order_acquire);
    if (m != nullptr) return m;
    auto* fresh = new (std::nothrow) ClassManager();
    if (fresh == nullptr || fresh->names_ == nullptr || fresh->array_ == nullptr ||
        fresh->array_->elements == nullptr) {
        delete fresh;
        return nullptr;  // a later call tries again
    }
    // Two threads may both get this far. One exchange succeeds; the other fails and loads the
    // winner into m, so the loser deletes its own copy and returns the shared one.
    if (global.compare_exchange_strong(m, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return m;
}

ClassDescriptor* ClassManager::inq_descriptor(const QORString& name) const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (names_ == nullptr) return nullptr;
    auto* entry = names_->find(name);
    return entry != nullptr ? entry->value : nullptr;
}

ClassDescriptor* ClassManager::inq_descriptor_at(int index) const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    if (array_ == nullptr || index < 0 || index >= array_->size) return nullptr;
    return array_->elements[index];
}

int ClassManager::count() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    return array_ != nullptr ? array_->size : 0;
}

void ClassManager::add(ClassDescriptor* d) {
    if (d == nullptr || names_ == nullptr || array_ == nullptr) return;
    std::lock_guard<std::recursive_mutex> g(lock_);
    names_->set(d->name(), d);
    // Descriptors are notified only when they reach the global registry, not while they wait in a
    // registrar's own.
    if (this == instance()) d->on_registered();
    const int index = array_->size;
    array_->insert_at(index, d);
    // The size shows whether the insert worked. On failure the index and versions are left alone.
    if (array_->size != index + 1) return;  // out of memory: the name still finds it
    d->set_index(index);
    raise_to_base_version(d);
    raise_derived_versions(d);
}

// With a base at 104 and d at 55, d becomes 104. A base not registered yet changes nothing here;
// raise_derived_versions catches up when it is added.
void ClassManager::raise_to_base_version(ClassDescriptor* d) {
    ClassDescriptor* base = inq_descriptor(d->base_name());
    if (base != nullptr && base->version() > d->version()) d->set_version(base->version());
}

// Carries a rise down the chain: if d is at 110 and its derived class at 104, that class becomes
// 110 and its own derived classes are then checked in turn. This lets classes be added in any
// order.
void ClassManager::raise_derived_versions(ClassDescriptor* d) {
    // Versions only rise, so even a base chain that loops ends.
    for (int i = 0; i < array_->size; ++i) {
        ClassDescriptor* other = array_->elements[i];
        if (other == nullptr || other == d || other->base_name() != d->name()) continue;
        if (other->version() >= d->version()) continue;
        other->set_version(d->version());
        raise_derived_versions(other);
    }
}

// Takes no lock itself; merge calls it with the lock held. The new descriptor takes over the old
// one's slot, so the indexes of the others do not shift.
void ClassManager::replace(ClassDescriptor* old, ClassDescriptor* d) {
    names_->set(d->name(), d);
    if (this == instance()) d->on_registered();
    const int index = old->index();
    if (index >= 0 && index < array_->size && array_->elements[index] == old) {
        d->set_index(index);
        array_->elements[index] = d;
    } else {
        // The old one never got a slot; give the new one its own.
        d->set_index(array_->size);
        array_->insert_at(array_->size, d);
    }
    raise_to_base_version(d);
    raise_derived_versions(d);
}

// Adds the other registry's descriptors in their index order. For a name already present the
// existing descriptor stays and the second is reported, except that a BatchRenderSubmitDescriptor
// takes its place.
void ClassManager::merge(const ClassManager& other) {
    if (&other == this || names_ == nullptr || array_ == nullptr) return;
    std::lock_guard<std::recursive_mutex> g(lock_);
    const int n = other.count();
    for (int i = 0; i < n; ++i) {
        ClassDescriptor* d = other.inq_descriptor_at(i);
        if (d == nullptr) continue;
        ClassDescriptor* old = inq_descriptor(d->name());
        if (old == nullptr) {
            add(d);
        } else if (d->is_a("BatchRenderSubmitDescriptor")) {
            replace(old, d);
        } else {
            program_error_stream(kSource, 213)
                << "Attempt to add second ClassDescriptor for " << d->name().c_str() << "\n";
        }
    }
}

// The caller owns the cursor, but it points at the registry's own array, so it must not outlive
// the registry. Walking it takes no lock.
ClassManagerCursor* ClassManager::new_cursor() const {
    auto* c = new (std::nothrow) ClassManagerCursor;
    if (c != nullptr) c->array = array_;
    return c;
}

ClassRegistrar::ClassRegistrar() : registry_(new (std::nothrow) ClassManager) {}

ClassRegistrar::ClassRegistrar(QORIStream& in) : QORObject(in), registry_(new (std::nothrow) ClassManager) {}

ClassRegistrar::~ClassRegistrar() { delete registry_; }

void ClassRegistrar::add(ClassDescriptor* d) {
    if (registry_ != nullptr) registry_->add(d);
}

// After the merge a descriptor's index refers to the global array, since add sets it anew. A
// second run would find the names already there and report them as duplicates.
void ClassRegistrar::register_all() {
    ClassManager* global = ClassManager::instance();
    if (global != nullptr && registry_ != nullptr) global->merge(*registry_);
}
