// The scene-graph views that can take part in a node drag, by handle: a drop
// finds its source view here, never through bytes from the drag. Handles are
// never reused, so the handle of a closed view stays dead.
#pragma once
#include <cstdint>
#include <unordered_map>

class LiveViewRegistry {
public:
    // The process's registry.
    static LiveViewRegistry& instance();

    // A new handle for the view (never 0); the view stays registered until removed.
    std::uint64_t add(void* view);
    void remove(std::uint64_t handle);
    // The live view of a handle; null for a removed or unknown one.
    void* find(std::uint64_t handle) const;
    int count() const { return static_cast<int>(views_.size()); }

private:
    std::unordered_map<std::uint64_t, void*> views_;
    std::uint64_t next_ = 1;
};
