// The miscellaneous family (bind, null, usertime, version, eexec), the type
// and access family, and the VM family (vmstatus, save, restore).
#include <cstring>
#include <ctime>
#include <unordered_set>

#include "PSExec.h"
#include "PSFamilies.h"
#include "PSInterpreter.h"
#include "PSName.h"
#include "PSOperator.h"
#include "PSPrint.h"
#include "PSStream.h"

namespace {

// Binding descends into nested procedures; this bounds the native depth of
// procedures nested through put beyond what the scanner allows.
constexpr int kMaxBindDepth = 1000;

// Replaces executable names by the operators they currently stand for, so later redefinitions of
// those names do not affect the procedure. The seen set holds element addresses and stops cycles.
void bind_elements(const PSObject& proc, std::unordered_set<const PSObject*>& seen, int depth) {
    for (int i = 0; i < proc.length; ++i) {
        // This is a copy, so a change to it counts only once it is stored back into proc.
        PSObject el = proc.v.a[i];
        if (el.literal) continue;
        if (el.type == PS_NAME) {
            PSObject value;
            // Names that are undefined or bound to something other than an operator stay as names
            // and are looked up when the procedure runs.
            if (ps_lookup(el, value) && value.type == PS_OPERATOR && !ps_array_store(proc, i, value)) return;
        } else if (el.type == PS_ARRAY && el.access == PS_UNLIMITED && depth < kMaxBindDepth) {
            // A procedure reached again before its access is stored back holds itself.
            if (!seen.insert(el.v.a).second) continue;
            // The nested body is finished first, and only then is the reference in the parent
            // marked read-only.
            bind_elements(el, seen, depth + 1);
            el.access = PS_READONLY;
            if (!ps_array_store(proc, i, el)) return;
        }
    }
}

void op_bind() {
    PSObject proc = ps_args[0];
    // A procedure that is already restricted, for example by an earlier bind, is handed back
    // unchanged.
    if (proc.access != PS_UNLIMITED) {
        ps_push(proc);
        return;
    }
    // Starts with the outer procedure's own elements, so a body that contains itself is not
    // entered a second time.
    std::unordered_set<const PSObject*> seen{proc.v.a};
    bind_elements(proc, seen, 0);
    proc.access = PS_READONLY;
    ps_push(proc);
}

void op_null() { ps_push(ps_make_null()); }
// Reports processor time in milliseconds, not wall time. With 1000000 clocks per second the
// divisor is 1000, so a count of 2500000 gives 2500.
void op_usertime() { ps_push_int(static_cast<int32_t>(std::clock() / (CLOCKS_PER_SEC / 1000))); }

// Copies the text into a new string on each call, so a program that writes into the result does
// not touch the constant. The terminating zero is not part of the string.
void op_version() {
    const size_t n = std::strlen(PSInterpreter::kVersion);
    PSObject s = ps_new_string(static_cast<int>(n));
    if (s.type != PS_STRING) {
        ps_error(PS_E_VMERROR);
        return;
    }
    std::memcpy(s.v.s, PSInterpreter::kVersion, n);
    ps_push(s);
}

// A missing source and a filter that could not be made both end in the same error, before either
// stack is touched. On success the filter goes on the execution stack to be run next, with
// systemdict as the top dictionary.
void start_eexec(PSStream* source) {
    PSEexecFilter* f = source ? ps_eexec_filter(source) : nullptr;
    if (!f) {
        ps_error(PS_E_VMERROR);
        return;
    }
    ps_estack.push(ps_file_object(f, true));
    ps_dstack.push(ps_systemdict());
}
void eexec_file() { start_eexec(ps_args[0].v.f); }
// Wraps the string's bytes in a stream, so both operand forms share one path. A null stream is
// caught in start_eexec.
void eexec_string() { start_eexec(ps_string_stream(ps_args[0].v.s, ps_args[0].length)); }

// Type and access.

void op_type() {
    // The result is a name built from the type's own name plus a suffix, so "array" would become
    // "arraytype".
    const int t = ps_args[0].type;
    std::string name = ps_type_name(t);
    name += "type";
    ps_push(ps_name(name.data(), name.size()));
}
// Only the pushed copy changes its attribute. For a composite object the contents remain shared
// with other references.
void op_cvlit() {
    PSObject o = ps_args[0];
    o.literal = 1;
    ps_push(o);
}
void op_cvx() {
    PSObject o = ps_args[0];
    o.literal = 0;
    ps_push(o);
}
void op_xcheck() { ps_push_bool(!ps_args[0].literal); }

bool carries_access(const PSObject& o) { return o.type == PS_ARRAY || o.type == PS_FILE || o.type == PS_STRING; }
// A dictionary keeps its access in the shared body, while other objects carry it in the reference
// itself. Code that reads access must go through here to treat both alike.
int access_of(const PSObject& o) { return o.type == PS_DICT ? o.v.d->access : o.access; }

// Dictionaries are refused, since carries_access leaves them out.
void op_executeonly() {
    PSObject o = ps_args[0];
    if (!carries_access(o)) {
        ps_error(PS_E_TYPECHECK);
        return;
    }
    o.access = PS_EXECUTE_ONLY;
    ps_push(o);
}
void restrict_to(int access) {
    PSObject o = ps_args[0];
    // Restricting a dictionary affects each reference to it at once. For arrays, files and strings
    // only the pushed copy is restricted, and older copies keep their access.
    if (o.type == PS_DICT) o.v.d->access = access;
    else if (carries_access(o)) o.access = static_cast<uint8_t>(access);
    else {
        ps_error(PS_E_TYPECHECK);
        return;
    }
    ps_push(o);
}
void op_noaccess() { restrict_to(PS_NOACCESS); }
void op_readonly() {
    // Anything already restricted is refused, so readonly cannot loosen an execute-only or
    // no-access object.
    if (access_of(ps_args[0]) != PS_UNLIMITED) {
        ps_error(PS_E_INVALIDACCESS);
        return;
    }
    restrict_to(PS_READONLY);
}
void op_rcheck() {
    const int a = access_of(ps_args[0]);
    // Execute-only counts as unreadable, although such an object may still be run.
    ps_push_bool(a == PS_UNLIMITED || a == PS_READONLY);
}
void op_wcheck() { ps_push_bool(access_of(ps_args[0]) == PS_UNLIMITED); }

// VM.

void op_vmstatus() {
    ps_push_int(ps_vm().level());
    const size_t used = ps_vm().used();
    // Clamped before the cast, because a larger count would not fit the 32-bit integer.
    ps_push_int(used > 2147483647u ? 2147483647 : static_cast<int32_t>(used));
    ps_push_int(2147483647);
}
void op_save() {
    const int level = ps_vm().save();
    // A negative level means no save was made, so no save object is pushed.
    if (level < 0) {
        ps_error(PS_E_LIMITCHECK);
        return;
    }
    PSObject s = ps_make(PS_SAVE);
    // The save object carries nothing but its level number, which restore hands back to the VM.
    s.v.i = level;
    ps_push(s);
}
void op_restore() {
    if (!ps_vm().restore(ps_args[0].v.i)) ps_error(PS_E_INVALIDRESTORE);
}

}  // namespace

bool ps_register_misc() {
    bool ok = true;
    ok &= add_op("bind", op_bind, 1, PS_PROC);
    ok &= add_op("null", op_null, 0);
    ok &= add_op("usertime", op_usertime, 0);
    ok &= add_op("version", op_version, 0);
    ok &= add_op("eexec", eexec_file, 1, PS_FILE);
    ok &= add_op("eexec", eexec_string, 1, PS_STRING);
    return ok;
}

// These operators accept any operand, so those that need a composite object test for it and raise
// typecheck themselves.
bool ps_register_type() {
    bool ok = true;
    ok &= add_op("type", op_type, 1, PS_ANY);
    ok &= add_op("cvlit", op_cvlit, 1, PS_ANY);
    ok &= add_op("cvx", op_cvx, 1, PS_ANY);
    ok &= add_op("xcheck", op_xcheck, 1, PS_ANY);
    ok &= add_op("executeonly", op_executeonly, 1, PS_ANY);
    ok &= add_op("noaccess", op_noaccess, 1, PS_ANY);
    ok &= add_op("readonly", op_readonly, 1, PS_ANY);
    ok &= add_op("rcheck", op_rcheck, 1, PS_ANY);
    ok &= add_op("wcheck", op_wcheck, 1, PS_ANY);
    return ok;
}

bool ps_register_vm() {
    bool ok = true;
    ok &= add_op("vmstatus", op_vmstatus, 0);
    ok &= add_op("save", op_save, 0);
    ok &= add_op("restore", op_restore, 1, PS_SAVE);
    return ok;
}
