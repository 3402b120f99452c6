// The control family: exec, conditionals, loops, stop and exit, and the
// execution stack operators.
#include <cstdint>

#include "PSExec.h"
#include "PSFamilies.h"
#include "PSOperator.h"
#include "PSVM.h"

namespace {

// Runs procedures for the control operators. exec, if and ifelse push an object and return,
// leaving the interpreter to run it, while the loops and stopped run theirs before they return.
// Each loop copies its procedure out of ps_args, pins it, notes the execution stack depth and
// hands both to ps_loop_pass, whose false answer ends the loop. ps_register_control ties the
// functions to operator names and operand types, so the bodies read ps_args without checking
// types.
void op_exec() {
    if (ps_args[0].literal) ps_push(ps_args[0]);
    else ps_estack.push(ps_args[0]);
}

void op_if() {
    if (ps_args[0].v.i) ps_estack.push(ps_args[1]);
}

void op_ifelse() { ps_estack.push(ps_args[0].v.i ? ps_args[1] : ps_args[2]); }

void op_for_int() {
    // 64-bit values let a loop up to 2147483647 in steps of 1 end: i becomes 2147483648, past the
    // limit, instead of wrapping round.
    const int64_t inc = ps_args[1].v.i, limit = ps_args[2].v.i;
    const PSObject proc = ps_args[3];
    PSPin pin(proc);
    const int entry = ps_estack.count;
    // With a zero step i would never move, and a start at or above the limit would loop for ever.
    if (inc == 0) return;
    for (int64_t i = ps_args[0].v.i; inc > 0 ? i <= limit : i >= limit; i += inc) {
        ps_push_int(static_cast<int32_t>(i));
        if (!ps_loop_pass(proc, entry)) break;
    }
}

void op_for_real() {
    float i = static_cast<float>(ps_number(ps_args[0]));
    const float inc = static_cast<float>(ps_number(ps_args[1]));
    const float limit = static_cast<float>(ps_number(ps_args[2]));
    const PSObject proc = ps_args[3];
    PSPin pin(proc);
    const int entry = ps_estack.count;
    while ((inc > 0 && i <= limit) || (inc < 0 && i >= limit)) {
        ps_push(ps_make_real(i));
        if (!ps_loop_pass(proc, entry)) break;
        // The sum is kept in single precision, so rounding adds up: 0 0.1 1 runs ten passes,
        // because the eleventh value is 1.0000001.
        i += inc;
    }
}

void op_repeat() {
    const int n = ps_args[0].v.i;
    const PSObject proc = ps_args[1];
    PSPin pin(proc);
    const int entry = ps_estack.count;
    for (int k = 0; k < n; ++k)
        if (!ps_loop_pass(proc, entry)) break;
}

void op_loop() {
    const PSObject proc = ps_args[0];
    PSPin pin(proc);
    const int entry = ps_estack.count;
    while (ps_loop_pass(proc, entry)) {
    }
}

void op_exit() { ps_request_exit(); }
void op_stop() { ps_request_stop(); }

void op_stopped() {
    const PSObject o = ps_args[0];
    // A literal has nothing to run, so it goes back on the operand stack and counts as not
    // stopped.
    if (o.literal) {
        ps_push(o);
        ps_push_bool(false);
        return;
    }
    ps_push_bool(ps_execute_stopped(o) == 1);
}

void op_countexecstack() { ps_push_int(ps_estack.count); }

void op_execstack() {
    const PSObject a = ps_args[0];
    const int n = ps_estack.count;
    if (a.length < n) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    const int from = a.length - n;
    for (int i = 0; i < n; ++i)
        if (!ps_array_store(a, from + i, ps_estack.slots[i])) {
            ps_error(PS_E_VMERROR);
            return;
        }
}

void op_quit() { ps_estack.count = 0; }
void op_start() {}

}  // namespace

bool ps_register_control() {
    bool ok = true;
    // &= does not short-circuit, so after a failed registration the later ones are still tried.
    ok &= add_op("exec", op_exec, 1, PS_ANY);
    ok &= add_op("if", op_if, 2, PS_BOOL, PS_PROC);
    ok &= add_op("ifelse", op_ifelse, 3, PS_BOOL, PS_PROC, PS_PROC);
    // The integer variant, registered last, is tried first.
    ok &= add_op("for", op_for_real, 4, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_PROC);
    ok &= add_op("for", op_for_int, 4, PS_INT, PS_INT, PS_INT, PS_PROC);
    ok &= add_op("repeat", op_repeat, 2, PS_INT, PS_PROC);
    ok &= add_op("loop", op_loop, 1, PS_PROC);
    ok &= add_op("exit", op_exit, 0);
    ok &= add_op("stop", op_stop, 0);
    ok &= add_op("stopped", op_stopped, 1, PS_ANY);
    ok &= add_op("countexecstack", op_countexecstack, 0);
    ok &= add_op("execstack", op_execstack, 1, PS_ARRAY);
    ok &= add_op("quit", op_quit, 0);
    ok &= add_op("start", op_start, 0);
    ok &= ps_mark_exec_stack_reader("countexecstack") && ps_mark_exec_stack_reader("execstack");
    return ok;
}
