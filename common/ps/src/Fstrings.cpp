// The string family: strings, their comparison and search, and the
// conversions between strings, numbers and names.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "PSExec.h"
#include "PSFamilies.h"
#include "PSName.h"
#include "PSOperator.h"
#include "PSPrint.h"
#include "PSScanner.h"
#include "PSStream.h"

namespace {

const uint8_t* bytes_of(const PSObject& o) {
    return o.type == PS_NAME ? reinterpret_cast<const uint8_t*>(ps_name_text(o)) : o.v.s;
}

// The shared prefix decides first, by unsigned bytes. If it is equal the shorter string sorts
// first, so (ab) comes before (abc).
int compare(const PSObject& a, const PSObject& b) {
    const int n = a.length < b.length ? a.length : b.length;
    const int c = n ? std::memcmp(a.v.s, b.v.s, size_t(n)) : 0;
    if (c != 0) return c;
    return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

void op_string() {
    const int n = ps_args[0].v.i;
    // Lengths are kept in 16 bits, as the cast in ps_interval shows, so 65535 is the longest
    // string.
    if (n < 0 || n > 65535) {
        ps_error(PS_E_LIMITCHECK);
        return;
    }
    const PSObject s = ps_new_string(n);
    if (s.type != PS_STRING) ps_error(PS_E_VMERROR);
    else ps_push(s);
}

void op_length() { ps_push_int(ps_args[0].length); }

void op_get() {
    // On -1 the error has been raised already, and nothing is pushed.
    const long i = ps_index_within(ps_args[1], ps_args[0].length);
    if (i >= 0) ps_push_int(ps_args[0].v.s[i]);
}

void op_put() {
    const long i = ps_index_within(ps_args[1], ps_args[0].length);
    if (i < 0) return;
    // Only an integer has a low byte that means anything.
    if (ps_args[2].type != PS_INT) {
        ps_error(PS_E_TYPECHECK);
        return;
    }
    // Keeps the low eight bits: 321 is stored as 65. The write goes into the shared bytes, so
    // other intervals over the same string see it.
    ps_args[0].v.s[i] = static_cast<uint8_t>(ps_args[2].v.i);
}

void op_getinterval() {
    long at, n;
    const long length = ps_args[0].length;
    // The conversions come first in the chain because at and n hold nothing until they succeed. A
    // start equal to the length with n 0 passes and gives an empty string.
    if (!ps_index_arg(ps_args[1], at) || !ps_index_arg(ps_args[2], n) || at < 0 || n < 0 || at + n > length) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    ps_push(ps_interval(ps_args[0], at, n));
}

void op_putinterval() {
    long at;
    const PSObject to = ps_args[0], from = ps_args[2];
    if (!ps_index_arg(ps_args[1], at) || at < 0 || at + from.length > to.length) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    // Both operands may be intervals of one string and overlap, which memmove allows and memcpy
    // does not.
    if (from.length) std::memmove(to.v.s + at, from.v.s, from.length);
}

void op_copy() {
    const PSObject from = ps_args[0], to = ps_args[1];
    if (to.length < from.length) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    if (from.length) std::memmove(to.v.s, from.v.s, from.length);
    // The result is only the part that was filled: copying (abc) into a string of 5 pushes an
    // interval of 3, and the last two bytes keep their old values.
    ps_push(ps_interval(to, 0, from.length));
}

void op_anchorsearch() {
    const PSObject s = ps_args[0], seek = ps_args[1];
    if (seek.length <= s.length && (seek.length == 0 || std::memcmp(s.v.s, seek.v.s, seek.length) == 0)) {
        // The rest goes below the match: (abcd) searched for (ab) leaves (cd) (ab) true. An empty
        // seek string matches with an empty interval and leaves the whole string as the rest.
        ps_push(ps_interval(s, seek.length, s.length - seek.length));
        ps_push(ps_interval(s, 0, seek.length));
        ps_push_bool(true);
    } else {
        ps_push(s);
        ps_push_bool(false);
    }
}

void op_search() {
    const PSObject s = ps_args[0], seek = ps_args[1];
    const void* hit = seek.length > s.length ? nullptr
                      : seek.length == 0     ? s.v.s
                                             : memmem(s.v.s, s.length, seek.v.s, seek.length);
    if (!hit) {
        ps_push(s);
        ps_push_bool(false);
        return;
    }
    // For (abcde) and (cd), p is 2. The pushes are then (e) of length 5 - 2 - 2, the match (cd),
    // the part before it (ab), and true on top.
    const long p = static_cast<const uint8_t*>(hit) - s.v.s;
    ps_push(ps_interval(s, p + seek.length, s.length - p - seek.length));
    ps_push(ps_interval(s, p, seek.length));
    ps_push(ps_interval(s, 0, p));
    ps_push_bool(true);
}

void op_forall() {
    const PSObject s = ps_args[0], proc = ps_args[1];
    // The operands have left the operand stack and live only in these locals. The pins keep them
    // visible to ps_stacks_hold_above while the procedure runs.
    PSPin pin_s(s), pin_p(proc);
    const int entry = ps_estack.count;
    for (int i = 0; i < s.length; ++i) {
        ps_push_int(s.v.s[i]);
        // A false result means that the loop was left, stopped or cut off by quit or the budget,
        // so no further byte may be pushed.
        if (!ps_loop_pass(proc, entry)) break;
    }
}

void op_token() {
    const PSObject s = ps_args[0];
    PSStringStream stream(s.v.s, s.length);
    PSObject tok;
    const int r = ps_scan_token(stream, tok);
    // No token was found. At a plain end of the string false is pushed, but after a scan error
    // nothing is.
    if (tok.type == PS_NULL) {
        if (r != PS_SCAN_ERROR) ps_push_bool(false);
        return;
    }
    long used = stream.tell();
    // A position outside the string counts as all of it being used, so the interval below is empty
    // rather than out of bounds.
    if (used < 0 || used > s.length) used = s.length;
    ps_push(ps_interval(s, used, s.length - used));
    ps_push(tok);
    ps_push_bool(true);
}

// Lengths are compared first, so memcmp reads no further than either text. bytes_of lets a name be
// compared with a string.
bool same_text(const PSObject& a, const PSObject& b) {
    return a.length == b.length && (a.length == 0 || std::memcmp(bytes_of(a), bytes_of(b), a.length) == 0);
}
void eq_text() { ps_push_bool(same_text(ps_args[0], ps_args[1])); }
void ne_text() { ps_push_bool(!same_text(ps_args[0], ps_args[1])); }
// Two names are compared by v.u alone, without reading their text.
void eq_names() { ps_push_bool(ps_args[0].v.u == ps_args[1].v.u); }
void ne_names() { ps_push_bool(ps_args[0].v.u != ps_args[1].v.u); }
void ge_str() { ps_push_bool(compare(ps_args[0], ps_args[1]) >= 0); }
void gt_str() { ps_push_bool(compare(ps_args[0], ps_args[1]) > 0); }
void le_str() { ps_push_bool(compare(ps_args[0], ps_args[1]) <= 0); }
void lt_str() { ps_push_bool(compare(ps_args[0], ps_args[1]) < 0); }

// The decimal value of a whole string after leading white space.
bool string_number(const PSObject& s, double& d) {
    size_t at = 0;
    while (at < s.length && ps_is_white_space(s.v.s[at])) ++at;
    int i;
    const char* text = reinterpret_cast<const char*>(s.v.s) + at;
    switch (ps_parse_decimal(text, s.length - at, i, d)) {
    // The parser delivers integers in i and reals in d. Copying i over gives the callers a single
    // type to test.
    case PS_INT_NUMBER: d = i; return true;
    case PS_REAL_NUMBER: return true;
    default: break;
    }
    // Integers past the real range.
    size_t k = (s.length > at && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    // An empty text or a bare sign has no digits and is not a number.
    if (k == s.length - at) return false;
    for (; k < s.length - at; ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    // Infinity makes the range tests in cvi_string and cvr_string fail, so a number with too many
    // digits gives a range error and not a syntax error. The sign no longer matters, since both
    // ends are refused alike.
    d = HUGE_VAL;
    return true;
}

void cvi_string() {
    double d;
    if (!string_number(ps_args[0], d)) {
        ps_error(PS_E_SYNTAXERROR);
        return;
    }
    // Tested before the cast, because converting a double outside the range of int32_t is
    // undefined in C++. The negated form refuses NaN as well.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    ps_push_int(static_cast<int32_t>(std::trunc(d)));
}

void cvr_string() {
    double d;
    if (!string_number(ps_args[0], d)) {
        ps_error(PS_E_SYNTAXERROR);
        return;
    }
    // The infinity that string_number returns for oversized integers is caught here, before a real
    // is made of it.
    if (!(d >= -FLT_MAX && d <= FLT_MAX)) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    ps_push(ps_make_real(d));
}

void cvn_string() {
    const PSObject s = ps_args[0];
    if (s.length > 127) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    PSObject n = ps_name(reinterpret_cast<const char*>(s.v.s), s.length);
    if (n.type != PS_NAME) return;
    // The name takes over the string's literal flag, so an executable string gives an executable
    // name.
    n.literal = s.literal;
    ps_push(n);
}

void write_text(const std::string& text, const PSObject& into) {
    // Checked before the copy, so a text that does not fit leaves the destination unchanged.
    // Otherwise the result is an interval over the written bytes only: 12 written into a string of
    // 5 gives a string of length 2.
    if (text.size() > into.length) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    std::memcpy(into.v.s, text.data(), text.size());
    ps_push(ps_interval(into, 0, long(text.size())));
}

void op_cvs() {
    std::string text;
    ps_number_text(ps_args[0], text);
    write_text(text, ps_args[1]);
}

void op_cvrs() {
    const PSObject n = ps_args[0], into = ps_args[2];
    const int radix = ps_args[1].v.i;
    // Radix 10 prints the number as op_cvs does, while the other radices drop the fraction and
    // print an integer.
    if (radix == 10) {
        std::string text;
        ps_number_text(n, text);
        write_text(text, into);
        return;
    }
    const double v = ps_number(n);
    if (!(v > -2147483648.0 && v < 2147483647.0) || radix < 2 || radix > 36) {
        ps_error(PS_E_RANGECHECK);
        return;
    }
    // A negative number is shown by its 32-bit two's complement pattern, so -1 in radix 16 becomes
    // FFFFFFFF.
    uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(v)));
    std::string digits;
    // The body runs at least once, so that zero gives the digit 0. Digits come out lowest first:
    // 26 in radix 16 yields A, then 1, and the reversal below makes it 1A.
    do {
        const uint32_t d = u % uint32_t(radix);
        digits.push_back(static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10));
        u /= uint32_t(radix);
    } while (u);
    write_text(std::string(digits.rbegin(), digits.rend()), into);
}

}  // namespace

bool ps_register_strings() {
    bool ok = true;
    ok &= add_op("string", op_string, 1, PS_INT);
    ok &= add_op("length", op_length, 1, PS_STRNAME);
    ok &= add_op("get", op_get, 2, PS_STRING, PS_NUMBER);
    // The value is declared PS_ANY, which is why op_put checks for an integer itself.
    ok &= add_op("put", op_put, 3, PS_STRING, PS_NUMBER, PS_ANY);
    ok &= add_op("getinterval", op_getinterval, 3, PS_STRING, PS_NUMBER, PS_INT);
    ok &= add_op("putinterval", op_putinterval, 3, PS_STRING, PS_NUMBER, PS_STRING);
    ok &= add_op("copy", op_copy, 2, PS_STRING, PS_STRING);
    ok &= add_op("anchorsearch", op_anchorsearch, 2, PS_STRING, PS_STRING);
    ok &= add_op("search", op_search, 2, PS_STRING, PS_STRING);
    ok &= add_op("forall", op_forall, 2, PS_STRING, PS_PROC);
    ok &= add_op("token", op_token, 1, PS_STRING);
    ok &= add_op("eq", eq_text, 2, PS_STRNAME, PS_STRNAME);
    ok &= add_op("eq", eq_names, 2, PS_NAME, PS_NAME);
    ok &= add_op("ne", ne_text, 2, PS_STRNAME, PS_STRNAME);
    ok &= add_op("ne", ne_names, 2, PS_NAME, PS_NAME);
    ok &= add_op("ge", ge_str, 2, PS_STRING, PS_STRING);
    ok &= add_op("gt", gt_str, 2, PS_STRING, PS_STRING);
    ok &= add_op("le", le_str, 2, PS_STRING, PS_STRING);
    ok &= add_op("lt", lt_str, 2, PS_STRING, PS_STRING);
    ok &= add_op("cvi", cvi_string, 1, PS_STRING);
    ok &= add_op("cvr", cvr_string, 1, PS_STRING);
    ok &= add_op("cvn", cvn_string, 1, PS_STRING);
    ok &= add_op("cvrs", op_cvrs, 3, PS_NUMBER, PS_INT, PS_STRING);
    ok &= add_op("cvs", op_cvs, 2, PS_ANY, PS_STRING);
    return ok;
}
