/*
 * Holds one process-wide filter pointer in a function-local atomic that starts as null and can be
 * replaced at run time.
 */
#include "DisplayFilter.h"

#include <atomic>

namespace {
std::atomic<DisplayFilter*>& hook() {
    static std::atomic<DisplayFilter*> filter{nullptr};
    return filter;
}
}  // namespace

DisplayFilter::~DisplayFilter() = default;

void set_display_filter(DisplayFilter* filter) { hook().store(filter); }

DisplayFilter* display_filter() { return hook().load(); }
