// The interpreter's virtual memory: every composite value is allocated in the
// current save level, and restore frees what a level made and undoes its
// changes to older arrays and dictionaries, newest change first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "PSObject.h"

// A record owned by a VM level, destroyed when the level is restored.
class PSVMTracked {
public:
    virtual ~PSVMTracked() = default;
    // Bytes counted by vmstatus.
    virtual size_t size() const { return 0; }
};

class PSVM {
public:
    static constexpr int kMaxLevels = 15;
    PSVM();
    ~PSVM();
    PSVM(const PSVM&) = delete;
    PSVM& operator=(const PSVM&) = delete;

    int level() const { return level_; }
    size_t used() const { return used_; }
    // The most bytes the VM hands out (composite values and undo records);
    // past it allocations fail and the operators raise VMerror.
    void set_limit(size_t bytes) { limit_ = bytes; }
    size_t limit() const { return limit_; }

    // A zeroed raw block registered in the current level; null over the limit.
    void* allocate(size_t bytes);
    // Takes ownership of a tracked record in the current level; false (and the
    // record deleted) over the limit.
    bool track(PSVMTracked* record);
    // Remember a slot's contents before it changes, once per level. Inline,
    // as stores in a loop meet the level's recent slots most of the time.
    bool record_slot(PSObject* slot) {
        // Level 0 is never restored, and the oldest record of a slot is the one
        // restore leaves in place, so later ones would only cost memory.
        if (level_ == 0) return true;
        PSObject*& recent = levels_[level_].recent[(reinterpret_cast<uintptr_t>(slot) >> 4) & 7];
        if (recent == slot) return true;
        return record_other_slot(slot, recent);
    }
    // Remember a byte range's contents before it changes.
    bool record_bytes(void* at, size_t bytes);

    // Opens a level; the level current before, or -1 when all are in use.
    int save();
    // Frees and undoes every level above `level`; false when `level` is above
    // the current one or a stack still holds a value made above it.
    bool restore(int level);

private:
    struct Record {
        enum Kind : uint8_t { Slot, Bytes, Block, Tracked } kind;
        void* at;
        size_t bytes;  // block size, byte count, or offset into the level's byte pool (Bytes)
        PSObject old;
        PSVMTracked* tracked;
    };
    struct Level {
        std::vector<Record> records;
        std::vector<uint8_t> old_bytes;
        std::unordered_set<PSObject*> slots;
        // Slots of `slots` found lately, by their address: a repeated store
        // (a variable set in a loop) skips the set's hashing.
        PSObject* recent[8] = {};
        int gstate_level = 0;
    };
    bool reserve(size_t bytes);
    // record_slot for a slot not among the level's recent ones.
    bool record_other_slot(PSObject* slot, PSObject*& recent);
    void drop_level(Level& l);

    Level levels_[kMaxLevels];
    int level_ = 0;
    size_t used_ = 0;
    size_t limit_ = size_t(1) << 30;
};

// Inline: stores ask for the level on every change.
inline PSVM& ps_vm() {
    static PSVM vm;
    return vm;
}

// The graphics-state calls of save and restore; stubs until the graphics state
// is built. save_hook returns the graphics-state level, restore_hook returns to one.
struct PSGStateHooks {
    int (*save_hook)() = nullptr;
    void (*restore_hook)(int level) = nullptr;
};
PSGStateHooks& ps_gstate_hooks();

// Stores through an undo record of the slot's old contents.
inline bool ps_store_slot(PSObject* slot, const PSObject& value) {
    if (!ps_vm().record_slot(slot)) return false;
    *slot = value;
    return true;
}
// One array element; undone by restore when the array is older than the level.
bool ps_array_store(const PSObject& array, int index, const PSObject& value);
// Copies `count` objects into the array from `index` (overlap allowed).
bool ps_array_copy_in(const PSObject& array, int index, int count, const PSObject* source);
// Arrays of literal nulls and strings of zero bytes; a null-typed object when
// the VM refuses the memory.
PSObject ps_new_array(int count);
PSObject ps_new_string(int length);
