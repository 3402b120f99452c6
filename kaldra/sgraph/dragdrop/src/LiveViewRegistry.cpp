/*
 * Gives each view a rising number and looks views up by it; a removed view's number finds null and
 * is not given to a later view.
 */
#include "LiveViewRegistry.h"

LiveViewRegistry& LiveViewRegistry::instance() {
    static LiveViewRegistry registry;
    return registry;
}

std::uint64_t LiveViewRegistry::add(void* view) {
    const std::uint64_t handle = next_++;
    views_[handle] = view;
    return handle;
}

void LiveViewRegistry::remove(std::uint64_t handle) { views_.erase(handle); }

void* LiveViewRegistry::find(std::uint64_t handle) const {
    const auto it = views_.find(handle);
    return it == views_.end() ? nullptr : it->second;
}
