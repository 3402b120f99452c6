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
    PSObject* find(const PSObject& key) const;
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
    int slot_of(const PSObject& key) const;
};

// A literal dictionary object; a null-typed object when the VM refuses it.
PSObject ps_new_dict(int capacity);
