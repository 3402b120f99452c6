// The registration routines of the language's operator families.
#pragma once
#include "PSObject.h"
#include "PSStack.h"

bool ps_register_control();
bool ps_register_math();
bool ps_register_relational();
bool ps_register_stack();
bool ps_register_file_io();
bool ps_register_strings();
bool ps_register_dict();
bool ps_register_misc();
bool ps_register_type();
bool ps_register_vm();
bool ps_register_file_open();
bool ps_register_arrays();
bool ps_register_gstate_stack();
bool ps_register_device();
bool ps_register_paths();
bool ps_register_matrix();
bool ps_register_gstate();
bool ps_register_images();

// Operand helpers shared by the families: an index or count operand (a real
// is truncated toward zero); false when it is not a finite number in range.
bool ps_index_arg(const PSObject& o, long& out);
// The index operand as a slot number, or -1 (after raising rangecheck) when it
// is not inside 0 ... limit - 1.
long ps_index_within(const PSObject& o, long limit);
// An array or string object sharing `length` elements of `o` from `from`.
PSObject ps_interval(const PSObject& o, long from, long length);
// Pushes a value, a boolean and so on.
inline void ps_push(const PSObject& o) { ps_ostack.push(o); }
// Objects above the topmost mark, or -1 without one.
int ps_count_to_mark();
inline void ps_push_int(int i) { ps_push(ps_make_int(i)); }
inline void ps_push_bool(bool b) { ps_push(ps_make_bool(b)); }
