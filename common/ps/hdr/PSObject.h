// A PostScript value as the interpreter copies it between stacks, arrays and
// dictionaries: 16 bytes, the fields in their stored order. Simple values live
// in the value word. Composite values (arrays, strings, dictionaries, files)
// and operators hold a 64-bit pointer to memory the VM or the registry owns;
// names hold a 32-bit index into the name table, so that hashing a name key
// gives the same dictionary order from run to run.
#pragma once
#include <cstdint>

enum PSType : uint8_t {
    PS_NULL = 0, PS_ARRAY = 1, PS_BOOL = 2, PS_DICT = 3, PS_FILE = 4, PS_FONT = 5, PS_INT = 6,
    PS_MARK = 7, PS_NAME = 8, PS_OPERATOR = 9, PS_REAL = 10, PS_SAVE = 11, PS_STRING = 12,
    PS_INTERNAL = 13,
};

// Access codes; a dictionary keeps its own in its PSDict record.
enum PSAccess : uint8_t { PS_UNLIMITED = 0, PS_EXECUTE_ONLY = 1, PS_NOACCESS = 2, PS_READONLY = 3 };

class PSDict;
class PSStream;
struct PSOperatorRecord;

struct PSObject {
    uint16_t length = 0;  // elements, bytes or name characters
    uint8_t level = 0;    // VM level the composite value was made at
    uint8_t unused = 0;
    uint8_t type = PS_NULL;
    uint8_t access = PS_UNLIMITED;
    uint8_t literal = 1;  // 1 literal, 0 executable
    uint8_t spare = 0;
    union Value {
        uint64_t word;
        int32_t i;
        uint32_t u;
        float r;
        PSObject* a;
        uint8_t* s;
        PSDict* d;
        PSStream* f;
        PSOperatorRecord* op;
        void* p;
    } v{};

    bool is_literal() const { return literal != 0; }
    bool executable() const { return literal == 0; }
    // The value words of composite and operator objects are pointers.
    bool pointer_value() const {
        return type == PS_ARRAY || type == PS_DICT || type == PS_FILE || type == PS_FONT ||
               type == PS_OPERATOR || type == PS_STRING;
    }
};
static_assert(sizeof(PSObject) == 16, "objects are copied as 16 bytes");

inline PSObject ps_make(uint8_t type, bool literal = true) {
    PSObject o;
    o.type = type;
    o.literal = literal ? 1 : 0;
    return o;
}
inline PSObject ps_make_int(int32_t i) {
    PSObject o = ps_make(PS_INT);
    o.v.i = i;
    return o;
}
inline PSObject ps_make_real(double r) {
    PSObject o = ps_make(PS_REAL);
    o.v.r = static_cast<float>(r);
    return o;
}
inline PSObject ps_make_bool(bool b) {
    PSObject o = ps_make(PS_BOOL);
    o.v.i = b ? 1 : 0;
    return o;
}
inline PSObject ps_make_null() { return ps_make(PS_NULL); }
inline PSObject ps_make_mark() { return ps_make(PS_MARK); }
inline bool ps_is_number(const PSObject& o) { return o.type == PS_INT || o.type == PS_REAL; }
inline double ps_number(const PSObject& o) { return o.type == PS_INT ? o.v.i : static_cast<double>(o.v.r); }
// Same type and same value word: dictionary key identity and `eq` of any two.
inline bool ps_same(const PSObject& a, const PSObject& b) { return a.type == b.type && a.v.word == b.v.word; }
