// The operator registry: native handlers become PostScript operators with one
// or more variants, each stating its operand count and types; a call runs the
// variant registered last whose operands fit.
#pragma once
#include "PSObject.h"

// Operand type codes beyond the object types 0 to 12.
enum PSOperandCode : uint8_t { PS_ANY = 13, PS_NUMBER = 14, PS_PROC = 15, PS_STRNAME = 16 };

using PSHandler = void (*)();

struct PSVariant {
    PSHandler handler;
    int count;
    uint8_t types[6];
    PSVariant* next;
    // Per operand, the objects its code accepts as bits at ps_operand_key.
    uint64_t accepts[6] = {};
};

// An object's bit in PSVariant::accepts: its type, and whether it is executable.
inline unsigned ps_operand_key(const PSObject& o) { return (o.type < 32 ? o.type : 31u) + (o.literal ? 0u : 32u); }

struct PSOperatorRecord {
    const char* name;
    PSVariant* variants;
    // Reads the execution stack, so it never runs in place of its procedure's rest.
    bool reads_exec_stack = false;
};

// Operands of the running handler, slot 0 the deepest.
extern PSObject ps_args[6];

// Registers a variant under `name` in systemdict: exactly `count` type codes follow.
bool add_op(const char* name, PSHandler handler, int count, ...);
// A record with one variant of no operands, not defined anywhere (error handlers).
PSObject ps_new_operator(const char* name, PSHandler handler);
void ps_call_operator(const PSObject& op);
// 0 when the variant's operands fit (and they are then popped into ps_args), else an error number.
int ps_check_operands(const PSVariant& variant);
const char* ps_operator_name(const PSObject& op);
// Marks a registered operator as one that reads the execution stack.
bool ps_mark_exec_stack_reader(const char* name);
