// The array family: array construction, elements, intervals and forall.
#include <cstring>

#include "PSExec.h"
#include "PSFamilies.h"
#include "PSOperator.h"

namespace {

void op_mark() { ps_push(ps_make_mark()); }

// Everything above the topmost mark becomes the array. The stack is left as it was until the array
// exists, so a failure loses no operands.
void op_close() {
    const int n = ps_count_to_mark();
    if (n < 0) {
        ps_error(PS_E_UNMATCHEDMARK);
        return;
    }
    const PSObject a = ps_new_array(n);
    if (a.type != PS_ARRAY) {
        ps_error(PS_E_VMERROR);
        return;
    }
    if (n) std::memcpy(static_cast<void*>(a.v.a), ps_ostack.slots + ps_ostack.count - n, sizeof(PSObject) * size_t(n));
    // Drops the mark too: for a mark followed by 1 2, n is 2 and the count falls by 3 before the
    // array is pushed.
    ps_ostack.count -= n + 1;
    ps_push(a);
}

void op_array() {
    const int n = ps_args[0].v.i;
    // An array's length is held in 16 bits, so 65535 elements is the limit.
    if (n < 0 || n >= 65536) {
        ps_error(PS_E_LIMITCHECK);
        return;
    }
    const PSObject a = ps_new_array(n);
    if (a.type != PS_ARRAY) ps_error(PS_E_VMERROR);
    else ps_push(a);
}

void op_length() { ps_push_int(ps_args[0].length); }

void op_get() {
    const long i = ps_index_within(ps_args[1], ps_args[0].length);
    if (i >= 0) ps_push(ps_args[0].v.a[i]);
}

void op_put() {
    const long i = ps_index_within(ps_args[1], ps_args[0].length);
    // A negative index has already raised its range error; the VM error is for a store that
    // ps_array_store could not make.
    if (i >= 0 && !ps_array_store(ps_args[0], int(i), ps_args[2])) ps_error(PS_E_VMERROR);
}

void op_getinterval() {
    long at, n;
    if (!ps_index_arg(ps_args[1], at) || !ps_index_arg(ps_args[2], n) || at < 0 || n < 0 ||
        at + n > ps_args[0].length) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    // The interval shares its elements with the array, so a later store through either one shows
    // in both.
    ps_push(ps_interval(ps_args[0], at, n));
}

void op_putinterval() {
    long at;
    const PSObject to = ps_args[0], from = ps_args[2];
    if (!ps_index_arg(ps_args[1], at) || at < 0 || at + from.length > to.length) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    if (!ps_array_copy_in(to, int(at), from.length, from.v.a)) ps_error(PS_E_VMERROR);
}

void op_aload() {
    const PSObject a = ps_args[0];
    // Room is checked for the elements and the array together, 4 slots for a length of 3, so an
    // overflow leaves no partial result on the stack.
    if (!ps_ostack.has_room(a.length + 1)) {
        ps_error(PS_E_STACKOVERFLOW);
        return;
    }
    for (int i = 0; i < a.length; ++i) ps_push(a.v.a[i]);
    ps_push(a);
}

void op_astore() {
    const PSObject a = ps_args[0];
    const int n = a.length;
    if (ps_ostack.count < n) {
        ps_error(PS_E_STACKUNDERFLOW);
        return;
    }
    // The top n slots go in stack order, the lowest into element 0. They are dropped only after
    // the copy has succeeded.
    if (!ps_array_copy_in(a, 0, n, ps_ostack.slots + ps_ostack.count - n)) {
        ps_error(PS_E_VMERROR);
        return;
    }
    ps_ostack.count -= n;
    ps_push(a);
}

void op_copy() {
    const PSObject from = ps_args[0], to = ps_args[1];
    if (to.length < from.length) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    if (!ps_array_copy_in(to, 0, from.length, from.v.a)) {
        ps_error(PS_E_VMERROR);
        return;
    }
    ps_push(ps_interval(to, 0, from.length));
}

void op_forall() {
    const PSObject a = ps_args[0], proc = ps_args[1];
    // Both operands are off the stack by now, so the pins stand in for them in
    // ps_stacks_hold_above.
    PSPin pin_a(a), pin_p(proc);
    const int entry = ps_estack.count;
    for (int i = 0; i < a.length; ++i) {
        // Elements are read as the loop reaches them, so the procedure can change those still to
        // come, but the number of passes is fixed by the copied length.
        ps_push(a.v.a[i]);
        if (!ps_loop_pass(proc, entry)) break;
    }
}

}  // namespace

bool ps_register_arrays() {
    bool ok = true;
    ok &= add_op("[", op_mark, 0);
    ok &= add_op("]", op_close, 0);
    ok &= add_op("array", op_array, 1, PS_INT);
    ok &= add_op("length", op_length, 1, PS_ARRAY);
    ok &= add_op("get", op_get, 2, PS_ARRAY, PS_NUMBER);
    ok &= add_op("put", op_put, 3, PS_ARRAY, PS_NUMBER, PS_ANY);
    ok &= add_op("getinterval", op_getinterval, 3, PS_ARRAY, PS_NUMBER, PS_NUMBER);
    ok &= add_op("putinterval", op_putinterval, 3, PS_ARRAY, PS_NUMBER, PS_ARRAY);
    ok &= add_op("aload", op_aload, 1, PS_ARRAY);
    ok &= add_op("astore", op_astore, 1, PS_ARRAY);
    ok &= add_op("copy", op_copy, 2, PS_ARRAY, PS_ARRAY);
    ok &= add_op("forall", op_forall, 2, PS_ARRAY, PS_PROC);
    return ok;
}
