// The dictionary family: dictionaries and the dictionary stack.
#include "PSExec.h"
#include "PSFamilies.h"
#include "PSOperator.h"

namespace {

// Implements the operators on PSDict values and on the dictionary stack ps_dstack. Operands come
// from ps_args with their types fixed by ps_register_dict, which is what lets this accessor read
// the dictionary pointer without a test. def writes to the current dictionary, and where searches
// the stack from the top down. The two lowest stack entries are a floor that end and
// cleardictstack leave in place.
PSDict& dict(int i) { return *ps_args[i].v.d; }

void op_dict() {
    const int n = ps_args[0].v.i;
    if (n < 0 || n > 65535) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    const PSObject d = ps_new_dict(n);
    if (d.type != PS_DICT) ps_error(PS_E_VMERROR);
    else ps_push(d);
}

void op_length() { ps_push_int(dict(0).entries()); }
void op_maxlength() { ps_push_int(dict(0).capacity); }
void op_begin() { ps_dstack.push(ps_args[0]); }
void op_end() {
    // With three dictionaries on the stack the top one is dropped; with two the error is raised,
    // so the base pair cannot be popped.
    if (ps_dstack.count <= 2) ps_error(PS_E_DICTSTACKUNDERFLOW);
    else --ps_dstack.count;
}
void op_def() { ps_current_dict()->put(ps_args[0], ps_args[1]); }
void op_load() {
    PSObject v;
    if (!ps_lookup(ps_args[0], v)) ps_error(PS_E_UNDEFINED);
    else ps_push(v);
}
void op_store() { ps_store(ps_args[0], ps_args[1]); }
void op_get() {
    PSObject v;
    if (!dict(0).get(ps_args[1], v)) ps_error(PS_E_UNDEFINED);
    else ps_push(v);
}
void op_put() { dict(0).put(ps_args[1], ps_args[2]); }
void op_known() { ps_push_bool(dict(0).find(ps_args[1]) != nullptr); }
void op_where() {
    // Searching from the top finds the innermost definition. A hit pushes the dictionary and then
    // true, a miss pushes false alone.
    for (int i = ps_dstack.count - 1; i >= 0; --i)
        if (ps_dstack.slots[i].v.d->find(ps_args[0])) {
            ps_push(ps_dstack.slots[i]);
            ps_push_bool(true);
            return;
        }
    ps_push_bool(false);
}
void op_copy() {
    PSDict& from = dict(0);
    PSDict& to = dict(1);
    const PSObject target = ps_args[1];
    // Checked before anything is written: five entries into a capacity of four, or into a
    // dictionary already in use, leave the target as it was.
    if (to.entries() != 0 || to.capacity < from.entries()) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    // next gives the first used slot at or after its argument and a negative number at the end,
    // hence the i + 1.
    for (int i = from.next(0); i >= 0; i = from.next(i + 1))
        if (!to.put(from.keys[i], from.values[i])) return;
    ps_push(target);
}
void op_forall() {
    // The procedure's own operators reuse the ps_args slots, so both objects are copied and stay
    // pinned for the whole walk.
    const PSObject d = ps_args[0], proc = ps_args[1];
    PSPin pin_d(d), pin_p(proc);
    const int entry = ps_estack.count;
    // The walk reads the live table by slot number, so changes the procedure makes to later slots
    // can show up in it.
    for (int i = d.v.d->next(0); i >= 0; i = d.v.d->next(i + 1)) {
        ps_push(d.v.d->keys[i]);
        ps_push(d.v.d->values[i]);
        if (!ps_loop_pass(proc, entry)) break;
    }
}
void op_countdictstack() { ps_push_int(ps_dstack.count); }
void op_dictstack() {
    const PSObject a = ps_args[0];
    const int n = ps_dstack.count;
    if (a.length < n) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    for (int i = 0; i < n; ++i)
        if (!ps_array_store(a, a.length - n + i, ps_dstack.slots[i])) {
            ps_error(PS_E_VMERROR);
            return;
        }
}
void op_currentdict() { ps_push(ps_dstack.top()); }
void op_cleardictstack() { ps_dstack.count = 2; }

}  // namespace

bool ps_register_dict() {
    bool ok = true;
    ok &= add_op("dict", op_dict, 1, PS_INT);
    ok &= add_op("length", op_length, 1, PS_DICT);
    ok &= add_op("maxlength", op_maxlength, 1, PS_DICT);
    ok &= add_op("begin", op_begin, 1, PS_DICT);
    ok &= add_op("end", op_end, 0);
    ok &= add_op("def", op_def, 2, PS_ANY, PS_ANY);
    ok &= add_op("load", op_load, 1, PS_ANY);
    ok &= add_op("store", op_store, 2, PS_ANY, PS_ANY);
    ok &= add_op("get", op_get, 2, PS_DICT, PS_ANY);
    ok &= add_op("put", op_put, 3, PS_DICT, PS_ANY, PS_ANY);
    ok &= add_op("known", op_known, 2, PS_DICT, PS_ANY);
    ok &= add_op("where", op_where, 1, PS_ANY);
    ok &= add_op("copy", op_copy, 2, PS_DICT, PS_DICT);
    ok &= add_op("forall", op_forall, 2, PS_DICT, PS_PROC);
    ok &= add_op("countdictstack", op_countdictstack, 0);
    ok &= add_op("dictstack", op_dictstack, 1, PS_ARRAY);
    ok &= add_op("currentdict", op_currentdict, 0);
    ok &= add_op("cleardictstack", op_cleardictstack, 0);
    return ok;
}
