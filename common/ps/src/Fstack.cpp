// The operand stack family, and the operand helpers the families share.
#include <algorithm>
#include <cmath>

#include "PSExec.h"
#include "PSFamilies.h"
#include "PSOperator.h"

// Takes an integer as it stands and cuts a real toward zero, so 2.9 gives 2 and -0.5 gives 0. When
// it returns false, out has not been written.
bool ps_index_arg(const PSObject& o, long& out) {
    if (o.type == PS_INT) {
        out = o.v.i;
        return true;
    }
    // The comparison is negated so that a NaN, which compares false with everything, is refused
    // too.
    if (o.type != PS_REAL || !(std::fabs(o.v.r) < 2147483648.0f)) return false;
    out = static_cast<long>(std::trunc(o.v.r));
    return true;
}

// A result of -1 means the range error has already been raised, so callers only test the sign and
// return.
long ps_index_within(const PSObject& o, long limit) {
    long i;
    if (!ps_index_arg(o, i) || i < 0 || i >= limit) {
        ps_error(PS_E_RANGECHECK);
        return -1;
    }
    return i;
}

// The result shares the bytes or elements of o, and nothing is checked here: callers must first
// make sure that from + length stays within o.
PSObject ps_interval(const PSObject& o, long from, long length) {
    PSObject r = o;
    if (o.type == PS_STRING) r.v.s = o.v.s + from;
    else r.v.a = o.v.a + from;
    r.length = static_cast<uint16_t>(length);
    return r;
}

namespace {

PSStack& os() { return ps_ostack; }

// The declared operand has already left the stack for ps_args when the body runs, so nothing
// remains to be done.
void op_pop() {}
void op_exch() {
    ps_push(ps_args[1]);
    ps_push(ps_args[0]);
}
void op_dup() {
    ps_push(ps_args[0]);
    ps_push(ps_args[0]);
}
void op_copy() {
    const int n = ps_args[0].v.i;
    if (n < 0) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    if (n > os().count || !os().has_room(n)) {
        ps_error(PS_E_STACKUNDERFLOW);
        return;
    }
    // The count operand is already gone. With a b c on the stack and n 2, from is slot 1, and b c
    // are written to slots 3 and 4.
    PSObject* from = os().slots + os().count - n;
    std::copy(from, from + n, from + n);
    os().count += n;
}
void op_index() {
    const int n = ps_args[0].v.i;
    if (n < 0) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    if (n >= os().count) {
        ps_error(PS_E_STACKUNDERFLOW);
        return;
    }
    ps_push(os().at_depth(n));
}
void op_roll() {
    const int n = ps_args[0].v.i;
    int j = ps_args[1].v.i;
    if (n > os().count) {
        ps_error(PS_E_STACKUNDERFLOW);
        return;
    }
    if (n < 0) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    // Leaves before the remainder below, which would divide by zero.
    if (n == 0) return;
    j %= n;
    // The C++ remainder keeps the sign of j: with n 3, a j of -1 stays -1 and becomes 2 here.
    if (j < 0) j += n;
    if (j == 0) return;
    PSObject* first = os().slots + os().count - n;
    // For a b c with n 3 and j 1, the element at first + 2 moves to the front, giving c a b.
    std::rotate(first, first + (n - j), first + n);
}
void op_clear() { os().count = 0; }
void op_count() { ps_push_int(os().count); }
void op_mark() { ps_push(ps_make_mark()); }
int topmost_mark() {
    for (int i = os().count - 1; i >= 0; --i)
        if (os().slots[i].type == PS_MARK) return i;
    return -1;
}
void op_cleartomark() {
    const int at = topmost_mark();
    if (at < 0) ps_error(PS_E_UNMATCHEDMARK);
    else os().count = at;
}
void op_counttomark() {
    const int at = topmost_mark();
    if (at < 0) ps_error(PS_E_UNMATCHEDMARK);
    else ps_push_int(os().count - at - 1);
}

}  // namespace

int ps_count_to_mark() {
    const int at = topmost_mark();
    return at < 0 ? -1 : os().count - at - 1;
}

bool ps_register_stack() {
    bool ok = true;
    ok &= add_op("pop", op_pop, 1, PS_ANY);
    ok &= add_op("exch", op_exch, 2, PS_ANY, PS_ANY);
    ok &= add_op("dup", op_dup, 1, PS_ANY);
    ok &= add_op("copy", op_copy, 1, PS_INT);
    ok &= add_op("index", op_index, 1, PS_INT);
    ok &= add_op("roll", op_roll, 2, PS_INT, PS_INT);
    ok &= add_op("clear", op_clear, 0);
    ok &= add_op("count", op_count, 0);
    ok &= add_op("mark", op_mark, 0);
    ok &= add_op("cleartomark", op_cleartomark, 0);
    ok &= add_op("counttomark", op_counttomark, 0);
    return ok;
}
