/*
 * Keeps a dictionary in two parallel arrays, where a null key marks a free slot. String keys are
 * turned into names before they are looked up or stored. A change to a dictionary older than the
 * current VM level is recorded with the VM before it is made.
 */
#include "PSDict.h"

#include "PSExec.h"
#include "PSName.h"

// There are two slots per entry of capacity, and reciprocal_ is 2^64 divided by that slot count,
// rounded up. The capacity must not be zero; ps_new_dict replaces such values with 20.
PSDict::PSDict(int cap, int lvl)
    : count(ps_make_int(0)), capacity(cap), level(lvl), reciprocal_(UINT64_MAX / (2 * uint64_t(cap)) + 1) {
    keys = new PSObject[2 * size_t(capacity)];
    values = new PSObject[2 * size_t(capacity)];
}

PSDict::~PSDict() {
    delete[] keys;
    delete[] values;
}

size_t PSDict::size() const { return sizeof(PSDict) + 4 * size_t(capacity) * sizeof(PSObject); }

namespace {

inline bool string_key(const PSObject& key, PSObject& name) {
    if (key.type != PS_STRING) return false;
    name = ps_name(reinterpret_cast<const char*>(key.v.s), key.length);
    return true;
}

}  // namespace

PSObject* PSDict::find_string(const PSObject& key) const {
    PSObject name;
    string_key(key, name);
    return find(name);
}

bool PSDict::put(const PSObject& key, const PSObject& value) {
    PSObject name;
    const PSObject& k = string_key(key, name) ? name : key;
    if (k.type == PS_NULL) {
        // A null key marks an empty slot; storing one would lose the entry.
        ps_error(PS_E_TYPECHECK);
        return false;
    }
    const int at = slot_of(k);
    const bool undo = level < ps_vm().level();
    if (at >= 0 && keys[at].type != PS_NULL) {
        // Replacing a value takes no new slot, so it also works when the dictionary is full.
        if (undo ? ps_store_slot(&values[at], value) : (values[at] = value, true)) return true;
        ps_error(PS_E_VMERROR);
        return false;
    }
    if (at < 0 || count.v.i >= capacity) {
        ps_error(PS_E_DICTFULL);
        return false;
    }
    PSObject key_copy = k;
    // Keys are stored literal, so that forall and the printed form agree.
    key_copy.literal = 1;
    if (undo) {
        // All three slots are recorded before any is written, so a failure here leaves the
        // dictionary unchanged.
        if (!ps_vm().record_slot(&keys[at]) || !ps_vm().record_slot(&values[at]) ||
            !ps_vm().record_slot(&count)) {
            ps_error(PS_E_VMERROR);
            return false;
        }
    }
    keys[at] = key_copy;
    values[at] = value;
    count.v.i += 1;
    return true;
}

// Start with 0 and pass the last result plus one to go on; -1 marks the end.
int PSDict::next(int from) const {
    for (int i = from; i < 2 * capacity; ++i)
        if (keys[i].type != PS_NULL) return i;
    return -1;
}

PSObject ps_new_dict(int capacity) {
    if (capacity <= 0) capacity = 20;
    auto* d = new PSDict(capacity, ps_vm().level());
    if (!ps_vm().track(d)) return ps_make_null();
    PSObject o = ps_make(PS_DICT);
    o.level = static_cast<uint8_t>(ps_vm().level());
    o.v.d = d;
    return o;
}
