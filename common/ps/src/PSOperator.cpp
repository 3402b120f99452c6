/*
 * Registers operators in systemdict and calls them with checked operands. Each operator has one
 * record holding a linked list of variants, and each variant pairs a handler with the operand
 * types it takes. A call tries the variants from the newest, moves the operands of the first that
 * fits from the stack into a shared array and runs its handler. If none fits, the error of the
 * last variant tried is raised.
 */
#include "PSOperator.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "PSExec.h"
#include "PSName.h"

// Operands of the current call, the deepest one first. A nested operator call may overwrite them,
// so a handler must read what it needs before it executes anything else.
PSObject ps_args[6];

namespace {

inline bool fits(const PSObject& o, uint8_t code) {
    // Codes up to PS_STRING are object types themselves; the ones in the switch stand for groups
    // of types.
    if (code <= PS_STRING) return o.type == code;
    switch (code) {
    case PS_ANY: return true;
    case PS_NUMBER: return o.type == PS_INT || o.type == PS_REAL;
    case PS_PROC: return o.type == PS_ARRAY && o.literal == 0;
    case PS_STRNAME: return o.type == PS_STRING || o.type == PS_NAME;
    default: return false;
    }
}

// The objects a code accepts, by ps_operand_key, as fits decides them.
uint64_t accepted(uint8_t code) {
    uint64_t bits = 0;
    for (unsigned type = 0; type < 32; ++type)
        for (unsigned literal = 0; literal < 2; ++literal) {
            PSObject o = ps_make(uint8_t(type), literal != 0);
            // 32 types, each literal or not, make 64 cases, one for each bit of the mask. A call
            // can then test an operand with one shift.
            if (fits(o, code)) bits |= uint64_t(1) << ps_operand_key(o);
        }
    return bits;
}

// Records live for the process; the registry frees them at its end.
struct Registry {
    std::vector<PSOperatorRecord*> records;
    ~Registry() {
        for (PSOperatorRecord* rec : records) {
            for (PSVariant* v = rec->variants; v;) {
                PSVariant* next = v->next;
                delete v;
                v = next;
            }
            delete[] rec->name;
            delete rec;
        }
    }
};

PSOperatorRecord* new_record(const char* name) {
    static Registry registry;
    auto* rec = new PSOperatorRecord{nullptr, nullptr};
    // The record outlives the call, so it keeps its own copy of the name.
    char* copy = new char[std::strlen(name) + 1];
    std::strcpy(copy, name);
    rec->name = copy;
    registry.records.push_back(rec);
    return rec;
}

PSObject operator_object(PSOperatorRecord* rec) {
    PSObject o = ps_make(PS_OPERATOR, false);
    o.v.op = rec;
    return o;
}

}  // namespace

bool add_op(const char* name, PSHandler handler, int count, ...) {
    auto* v = new PSVariant{handler, count, {}, nullptr};
    // Checked before the arguments are read, as a call has room for only six operands.
    if (count > 6 || count < 0) {
        std::fputs("postscript internal error - too many args to add_op\n", stdout);
        delete v;
        return false;
    }
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count; ++i) v->types[i] = static_cast<uint8_t>(va_arg(ap, int));
    va_end(ap);
    for (int i = 0; i < count; ++i) v->accepts[i] = accepted(v->types[i]);
    PSDict* sys = ps_systemdict().v.d;
    const PSObject key = ps_literal_name(name);
    PSObject found;
    PSOperatorRecord* rec;
    // Registering a name again adds a variant to the same record, so objects already holding the
    // operator see it too.
    if (sys->get(key, found) && found.type == PS_OPERATOR) {
        rec = found.v.op;
    } else {
        rec = new_record(name);
        if (!sys->put(key, operator_object(rec))) {
            delete v;
            return false;
        }
    }
    // Put at the front, so the variant registered last is tried first.
    v->next = rec->variants;
    rec->variants = v;
    return true;
}

// The operator is not entered in systemdict. With a count of 0 its operand check always passes,
// and the handler has to deal with the stack itself.
PSObject ps_new_operator(const char* name, PSHandler handler) {
    PSOperatorRecord* rec = new_record(name);
    rec->variants = new PSVariant{handler, 0, {}, nullptr};
    return operator_object(rec);
}

namespace {

// Inlined into the operator call path, the interpreter's hottest.
inline __attribute__((always_inline)) int check_operands(const PSVariant& v) {
    const int n = v.count;
    if (n == 0) return 0;
    PSStack& s = ps_ostack;
    // Nothing is popped until every test has passed, so a variant that does not fit leaves the
    // stack whole for the next.
    if (s.count < n) return PS_E_STACKUNDERFLOW;
    // With 5 objects on the stack and n = 2, base is slot 3: slot 3 becomes ps_args[0] and slot 4,
    // the top, ps_args[1].
    const PSObject* base = s.slots + s.count - n;
    // One and two operands, most calls, without the loops.
    if (n == 1) {
        if (!((v.accepts[0] >> ps_operand_key(base[0])) & 1)) return PS_E_TYPECHECK;
        ps_args[0] = base[0];
        s.count -= 1;
        return 0;
    }
    if (n == 2) {
        // The shifts bind tighter than &, so the lowest bit survives only if both masks accept
        // their operand.
        if (!((v.accepts[0] >> ps_operand_key(base[0]) & v.accepts[1] >> ps_operand_key(base[1])) & 1))
            return PS_E_TYPECHECK;
        ps_args[0] = base[0];
        ps_args[1] = base[1];
        s.count -= 2;
        return 0;
    }
    uint64_t fit = 1;
    for (int i = 0; i < n; ++i) fit &= v.accepts[i] >> ps_operand_key(base[i]);
    if (!(fit & 1)) return PS_E_TYPECHECK;
    for (int i = 0; i < n; ++i) ps_args[i] = base[i];
    s.count -= n;
    return 0;
}

}  // namespace

int ps_check_operands(const PSVariant& v) { return check_operands(v); }

void ps_call_operator(const PSObject& op) {
    // Stays an internal error only for a record without variants.
    int err = PS_E_INTERNALERROR;
    for (const PSVariant* v = op.v.op->variants; v; v = v->next) {
        err = check_operands(*v);
        if (err == 0) {
            v->handler();
            return;
        }
    }
    ps_error(err);
}

const char* ps_operator_name(const PSObject& op) { return op.v.op->name; }

// The operator must already be registered, otherwise nothing is marked and the result is false.
bool ps_mark_exec_stack_reader(const char* name) {
    PSObject found;
    if (!ps_systemdict().v.d->get(ps_literal_name(name), found) || found.type != PS_OPERATOR) return false;
    found.v.op->reads_exec_stack = true;
    return true;
}
