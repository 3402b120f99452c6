// The scanner: turns a stream's bytes into tokens, and executes file and
// string objects token by token.
#pragma once
#include <cstddef>

#include "PSStream.h"

// Scan results besides the ending character of a token.
constexpr int PS_SCAN_END = -1, PS_SCAN_CLOSE = -2, PS_SCAN_ERROR = 0;

// How deep procedures may nest in the source; deeper is a limitcheck.
constexpr int kPSMaxProcDepth = 1000;

// NUL, tab, line feed, form feed, carriage return and space.
bool ps_is_white_space(int c);

// Fills `out` (a literal null when no token came) and returns a scan result or
// the character that ended the token.
int ps_scan_token(PSStream& stream, PSObject& out);
void ps_exec_file(const PSObject& file);
void ps_exec_string(const PSObject& string);
// An executable file object reading a copy of the text made in the VM.
PSObject ps_file_from_text(const char* text);

// The decimal forms alone, whatever the locale: [+-]digits, or a real with a
// point and/or an exponent. Integers out of the 32-bit range read as reals.
enum PSNumberKind { PS_NOT_NUMBER, PS_INT_NUMBER, PS_REAL_NUMBER };
PSNumberKind ps_parse_decimal(const char* text, size_t length, int& i, double& d);
