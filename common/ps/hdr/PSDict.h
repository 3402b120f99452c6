// A PostScript dictionary: open addressing over 2 x capacity key slots, a
// null key marking an empty slot. Keys are equal when type and value word
// match; string keys are first turned into names.
#pragma once
#include "PSVM.h"

class PSDict : public PSVMTracked {
public:
    explicit PSDict(int capacity, int level);
    ~PSDict() override;
    PSDict(const PSDict&) = delete;
    PSDict& operator=(const PSDict&) = delete;
    size_t size() const override;

    PSObject count;  // an integer object, so that restore can put an old count back
    int access = PS_UNLIMITED;
    int capacity;
    int level;
    PSObject* keys;
    PSObject* values;

    int entries() const { return count.v.i; }
    PSObject* find(const PSObject& key) const {
        if (key.type == PS_STRING) return find_string(key);
        if (key.type == PS_NULL) return nullptr;
        const int at = slot_of(key);
        return at < 0 || keys[at].type == PS_NULL ? nullptr : &values[at];
    }
    // find for a name key, without the other key types' checks (the lookup path).
    PSObject* find_name(const PSObject& key) const {
        const int at = slot_from(key, key.v.u);
        return at < 0 || keys[at].type == PS_NULL ? nullptr : &values[at];
    }
    bool get(const PSObject& key, PSObject& out) const {
        const PSObject* v = find(key);
        if (!v) return false;
        out = *v;
        return true;
    }
    // Raises dictfull (or VMerror) and stores nothing on failure.
    bool put(const PSObject& key, const PSObject& value);
    // The next slot at or after `from` whose key is set, or -1.
    int next(int from) const;

private:
    // The slot holding the key, or the empty slot where it would go; -1 when full.
    int slot_of(const PSObject& key) const {
        // Pointers are aligned, so their low bits would crowd the first slots.
        return slot_from(key, key.pointer_value() ? static_cast<uint32_t>(key.v.word >> 4) : key.v.u);
    }
    int slot_from(const PSObject& key, uint32_t hash) const {
        const uint32_t n = 2 * uint32_t(capacity);
        uint32_t at = static_cast<uint32_t>((static_cast<unsigned __int128>(reciprocal_ * hash) * n) >> 64);
        for (uint32_t probes = 0; probes < n; ++probes) {
            const PSObject& k = keys[at];
            if (k.type == PS_NULL || ps_same(k, key)) return int(at);
            if (++at == n) at = 0;
        }
        return -1;
    }
    PSObject* find_string(const PSObject& key) const;
    // The slot count's reciprocal, so that the start slot (hash modulo the
    // slot count) takes two multiplications instead of a division.
    uint64_t reciprocal_;
};

// A literal dictionary object; a null-typed object when the VM refuses it.
PSObject ps_new_dict(int capacity);
