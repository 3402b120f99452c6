/*
 * Keeps a memory budget and a log for each save level, so that a restore can put things back.
 * Allocations, tracked objects and old values are recorded in the current level; save opens the
 * next one, and restore plays the records back until the wanted level is current. The array and
 * string makers stamp objects with the level of their creation, and the array stores compare that
 * stamp with the current level to decide whether old values need a record.
 */
#include "PSVM.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "PSExec.h"

PSVM::PSVM() = default;

PSVM::~PSVM() {
    // Level 0 lives for the process; the blocks go with it.
    for (int l = level_; l >= 0; --l) drop_level(levels_[l]);
}

PSGStateHooks& ps_gstate_hooks() {
    static PSGStateHooks hooks;
    return hooks;
}

bool PSVM::reserve(size_t bytes) {
    // The limit is compared by subtraction because used_ + bytes could wrap: with a limit of 100
    // and 90 used, a request for 20 fails as 90 > 80.
    if (bytes > limit_ || used_ > limit_ - bytes) return false;
    used_ += bytes;
    return true;
}

void* PSVM::allocate(size_t bytes) {
    if (!reserve(bytes)) return nullptr;
    void* p = std::calloc(1, bytes ? bytes : 1);
    if (!p) {
        used_ -= bytes;
        return nullptr;
    }
    levels_[level_].records.push_back(Record{Record::Block, p, bytes, {}, nullptr});
    return p;
}

// Takes ownership of record either way: a refusal deletes it, so the caller must not touch it
// after false.
bool PSVM::track(PSVMTracked* record) {
    const size_t bytes = record->size();
    if (!reserve(bytes)) {
        delete record;
        return false;
    }
    levels_[level_].records.push_back(Record{Record::Tracked, nullptr, bytes, {}, record});
    return true;
}

bool PSVM::record_other_slot(PSObject* slot, PSObject*& recent) {
    Level& l = levels_[level_];
    // The first old value in a level is the one to go back to, so later stores to the same slot
    // add no record.
    if (l.slots.count(slot)) {
        recent = slot;
        return true;
    }
    if (!reserve(20)) return false;
    l.slots.insert(slot);
    recent = slot;
    l.records.push_back(Record{Record::Slot, slot, 20, *slot, nullptr});
    return true;
}

bool PSVM::record_bytes(void* at, size_t bytes) {
    if (level_ == 0 || bytes == 0) return true;
    if (!reserve(bytes + 16)) return false;
    Level& l = levels_[level_];
    const size_t offset = l.old_bytes.size();
    const auto* src = static_cast<const uint8_t*>(at);
    l.old_bytes.insert(l.old_bytes.end(), src, src + bytes);
    // For this kind the bytes field holds an offset into old_bytes, whose storage may move as it
    // grows; the length goes into old.v.word.
    Record r{Record::Bytes, at, offset, {}, nullptr};
    r.old.v.word = bytes;
    l.records.push_back(r);
    return true;
}

void PSVM::drop_level(Level& l) {
    // Newest first: overlapping byte records end at their oldest contents, and a slot is written
    // back before a block of this level that holds it is freed.
    for (auto it = l.records.rbegin(); it != l.records.rend(); ++it) {
        switch (it->kind) {
        case Record::Slot:
            *static_cast<PSObject*>(it->at) = it->old;
            used_ -= 20;
            break;
        case Record::Bytes: {
            const size_t n = it->old.v.word;
            std::memcpy(it->at, l.old_bytes.data() + it->bytes, n);
            used_ -= n + 16;
            break;
        }
        case Record::Block:
            std::free(it->at);
            used_ -= it->bytes;
            break;
        case Record::Tracked:
            delete it->tracked;
            used_ -= it->bytes;
            break;
        }
    }
    l.records.clear();
    l.records.shrink_to_fit();
    l.old_bytes.clear();
    l.old_bytes.shrink_to_fit();
    l.slots.clear();
    std::fill(std::begin(l.recent), std::end(l.recent), nullptr);
}

int PSVM::save() {
    if (level_ + 1 >= kMaxLevels) return -1;
    const PSGStateHooks& h = ps_gstate_hooks();
    // The graphics level is kept with the level being left, which is where restore(level) looks
    // for it.
    levels_[level_].gstate_level = h.save_hook ? h.save_hook() : 0;
    ++level_;
    return level_ - 1;
}

bool PSVM::restore(int level) {
    if (level < 0 || level > level_) return false;
    // Checked before anything is dropped, so a refused restore changes nothing.
    if (ps_stacks_hold_above(level)) return false;
    while (level_ > level) {
        drop_level(levels_[level_]);
        --level_;
    }
    const PSGStateHooks& h = ps_gstate_hooks();
    if (h.restore_hook) h.restore_hook(levels_[level].gstate_level);
    return true;
}

bool ps_array_store(const PSObject& array, int index, const PSObject& value) {
    PSObject* slot = array.v.a + index;
    if (array.level < ps_vm().level()) return ps_store_slot(slot, value);
    *slot = value;
    return true;
}

bool ps_array_copy_in(const PSObject& array, int index, int count, const PSObject* source) {
    if (count <= 0) return true;
    PSObject* to = array.v.a + index;
    // An array older than the current level survives a restore, so its elements are recorded
    // before the overwrite; a failure leaves them as they were.
    if (array.level < ps_vm().level() && !ps_vm().record_bytes(to, sizeof(PSObject) * size_t(count))) return false;
    std::memmove(static_cast<void*>(to), source, sizeof(PSObject) * size_t(count));
    return true;
}

PSObject ps_new_array(int count) {
    void* p = ps_vm().allocate(sizeof(PSObject) * size_t(count));
    if (!p) return ps_make_null();
    auto* e = static_cast<PSObject*>(p);
    for (int i = 0; i < count; ++i) e[i] = ps_make_null();
    PSObject o = ps_make(PS_ARRAY);
    o.length = static_cast<uint16_t>(count);
    o.level = static_cast<uint8_t>(ps_vm().level());
    o.v.a = e;
    return o;
}

PSObject ps_new_string(int length) {
    void* p = ps_vm().allocate(size_t(length));
    if (!p) return ps_make_null();
    PSObject o = ps_make(PS_STRING);
    o.length = static_cast<uint16_t>(length);
    o.level = static_cast<uint8_t>(ps_vm().level());
    o.v.s = static_cast<uint8_t*>(p);
    return o;
}
