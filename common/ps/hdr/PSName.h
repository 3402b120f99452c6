// The name table: interns name texts so that a name object is an index into
// one table and two names are equal exactly when their indexes are.
#pragma once
#include <cstddef>

#include "PSObject.h"

namespace PSName {
// Makes the bucket array; false while an error is being raised.
bool init();
// How many names the table holds at most; past it interning raises VMerror.
void set_limit(size_t names);
}

// An executable name object (null-typed when the table is full).
PSObject ps_name(const char* text, size_t length);
PSObject ps_name_cstr(const char* text);
const char* ps_name_text(const PSObject& name);
// A literal name.
inline PSObject ps_literal_name(const char* text) {
    PSObject n = ps_name_cstr(text);
    n.literal = 1;
    return n;
}
