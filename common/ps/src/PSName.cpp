/*
 * Stores each distinct name text once and hands out objects that carry its index, so equal names
 * have equal indices. Lookup goes through hash buckets whose chains are linked by index and end at
 * -1. Entries are never removed while the process runs, so an index stays good.
 */
#include "PSName.h"

#include <cstring>
#include <vector>

#include "PSExec.h"

namespace {

// next is an index because the vector may move its entries as it grows; the text is a separate
// allocation and stays put.
struct Entry {
    char* text;
    uint32_t length;
    int32_t next;
};

// Must be a power of two, as the hash is cut down with kBuckets - 1. "ab" gives 97 * 16 + 98 =
// 1650, which is also its bucket.
constexpr int kBuckets = 2048;

struct Table {
    std::vector<Entry> entries;
    int32_t buckets[kBuckets];
    size_t limit = 4u << 20;
    bool made = false;
    Table() {
        for (int32_t& b : buckets) b = -1;
    }
    ~Table() {
        for (Entry& e : entries) delete[] e.text;
    }
};

Table& table() {
    static Table t;
    return t;
}

// The ELF hash, bytes taken as signed.
uint32_t hash(const char* text, size_t length) {
    uint32_t h = 0;
    for (size_t i = 0; i < length; ++i) {
        h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
        const uint32_t g = h & 0xF0000000u;
        if (g) {
            h ^= g >> 24;
            h &= 0x0FFFFFFFu;
        }
    }
    return h & (kBuckets - 1);
}

}  // namespace

bool PSName::init() {
    if (ps_error_raising()) return false;
    table().made = true;
    return true;
}

void PSName::set_limit(size_t names) { table().limit = names; }

PSObject ps_name(const char* text, size_t length) {
    Table& t = table();
    // Cut before hashing, so the stored length fits the object's 16 bits.
    if (length > 0xFFFF) length = 0xFFFF;
    const uint32_t b = hash(text, length);
    int32_t at = t.buckets[b];
    while (at >= 0) {
        const Entry& e = t.entries[size_t(at)];
        if (e.length == length && std::memcmp(e.text, text, length) == 0) break;
        at = e.next;
    }
    if (at < 0) {
        // A full table refuses only new names; known ones were found above.
        if (t.entries.size() >= t.limit) {
            ps_error(PS_E_VMERROR);
            return ps_make_null();
        }
        char* copy = new char[length + 1];
        std::memcpy(copy, text, length);
        copy[length] = 0;
        at = static_cast<int32_t>(t.entries.size());
        t.entries.push_back(Entry{copy, static_cast<uint32_t>(length), t.buckets[b]});
        t.buckets[b] = at;
    }
    PSObject o = ps_make(PS_NAME, false);
    o.length = static_cast<uint16_t>(length);
    o.v.u = static_cast<uint32_t>(at);
    return o;
}

PSObject ps_name_cstr(const char* text) { return ps_name(text, std::strlen(text)); }

const char* ps_name_text(const PSObject& name) {
    const Table& t = table();
    return name.v.u < t.entries.size() ? t.entries[name.v.u].text : "";
}
