/*
 * Keeps one factory for each built-in plug-in slot and runs those present once at start-up.
 * Registration fills the shared table, and startup later walks it in slot order, so a factory
 * registered after that walk is not run.
 */
#include "BuiltinPluginProvider.h"

#include <new>

namespace {
constexpr int kSlots = static_cast<int>(BuiltinPlugin::Count);

bool in_range(BuiltinPlugin slot) {
    const int i = static_cast<int>(slot);
    return i >= 0 && i < kSlots;
}

// The program's provider, told with the other start-up listeners (which own it).
[[maybe_unused]] const bool builtin_provider_added = [] {
    add_startup_listener(new (std::nothrow) BuiltinPluginProvider());
    return true;
}();
}  // namespace

BuiltinPluginTable& BuiltinPluginTable::instance() {
    static BuiltinPluginTable table;
    return table;
}

// The first factory for a slot stays; a taken slot, a null factory or a slot out of range gives
// false and changes nothing.
bool BuiltinPluginTable::set(BuiltinPlugin slot, BuiltinPluginFactory factory) {
    if (!in_range(slot) || factory == nullptr) return false;
    BuiltinPluginFactory& f = factories_[static_cast<int>(slot)];
    if (f != nullptr) return false;
    f = factory;
    return true;
}

BuiltinPluginFactory BuiltinPluginTable::at(BuiltinPlugin slot) const {
    return in_range(slot) ? factories_[static_cast<int>(slot)] : nullptr;
}

bool register_builtin_plugin(BuiltinPlugin slot, BuiltinPluginFactory factory) {
    return BuiltinPluginTable::instance().set(slot, factory);
}

BuiltinPluginProvider::BuiltinPluginProvider(const BuiltinPluginTable& table) : table_(&table) {}

void BuiltinPluginProvider::startup() {
    // The libraries register their classes when built; twice would register
    // every class again.
    if (started_) return;
    // Set before the loop, so a factory that leads back here returns at once.
    started_ = true;
    built_ = 0;
    for (int i = 0; i < kSlots; ++i) {
        BuiltinPluginFactory factory = table_->at(static_cast<BuiltinPlugin>(i));
        if (factory != nullptr && factory()) ++built_;
    }
}
