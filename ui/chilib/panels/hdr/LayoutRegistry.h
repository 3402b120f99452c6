// The process's registered panel layouts, in registration order; it owns them
// until the process ends.
#pragma once
#include <memory>
#include <vector>

#include "PanelLayout.h"

class LayoutRegistry {
public:
    LayoutRegistry() = default;
    LayoutRegistry(const LayoutRegistry&) = delete;
    LayoutRegistry& operator=(const LayoutRegistry&) = delete;

    // Appends (a duplicate name too: lookups find the first); null is ignored.
    void add(std::unique_ptr<PanelLayout> layout);
    // The first layout of that name, or null.
    PanelLayout* find(const QORString& name) const;
    // Its position, or -1.
    int index_of(const QORString& name) const;
    // Assigns the snapshot to the registered layout of its name. An unknown
    // name is refused with a program-error report and false.
    bool replace(const PanelLayout& snapshot);
    int count() const { return static_cast<int>(layouts_.size()); }
    // The layout at that position, or null.
    PanelLayout* at(int i) const { return i >= 0 && i < count() ? layouts_[static_cast<size_t>(i)].get() : nullptr; }

private:
    std::vector<std::unique_ptr<PanelLayout>> layouts_;
};

// The one registry, made on first use.
LayoutRegistry& layout_registry();
