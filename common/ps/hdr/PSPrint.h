// The printed forms of objects: the text form of `=` and the error report, the
// full form of `==`, and the number text of `cvs`. Numbers are written in the
// C form whatever the locale.
#pragma once
#include <string>

#include "PSObject.h"

void ps_print_text(const PSObject& o);
void ps_print_full(const PSObject& o);
// The `cvs` text of an object.
void ps_number_text(const PSObject& o, std::string& out);
// "%g" and "%f" of printf in the C locale.
std::string ps_format_g(double d);
std::string ps_format_f(double d);
// "null", "array" ... for the type codes, "internal" above them.
const char* ps_type_name(int type);
