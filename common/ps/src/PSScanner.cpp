/*
 * Turns the bytes of a PSStream into PostScript objects and feeds them to the interpreter.
 * ps_scan_token skips white space and comments, picks a reader by the first character and hands
 * back both an object and a code: the character that ended the token, or end, close or error.
 * Callers take a null object to mean that no token came. Procedures are read by recursion through
 * the same function, with g_depth as the shared nesting count. ps_exec_file loops over tokens,
 * pushing data on the operand stack until an executable one goes to the execution stack.
 */
#include "PSScanner.h"

#include <cfloat>
#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "PSExec.h"
#include "PSName.h"

namespace {

enum : uint8_t { SPACE = 1, DELIM = 2 };

struct Classes {
    uint8_t of[256] = {};
    Classes() {
        for (const char* c = " \t\n\f\r"; *c; ++c) of[uint8_t(*c)] |= SPACE;
        for (const char* c = "%()/<>[]{}"; *c; ++c) of[uint8_t(*c)] |= DELIM;
        // A zero byte is in both classes, so it ends any token, and since is_space holds for it
        // give_back_ending swallows it.
        of[0] = SPACE | DELIM;
    }
};
const Classes kClasses;

// A negative value, the end of the data, belongs to no class, so the loops over regular characters
// stop there.
inline bool is_space(int c) { return c >= 0 && (kClasses.of[c] & SPACE); }
inline bool is_delim(int c) { return c >= 0 && (kClasses.of[c] & DELIM); }
inline bool is_regular(int c) { return c >= 0 && !kClasses.of[c]; }

constexpr int kTokenMax = 128;
int g_depth = 0;

int digit_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// Gives back the byte that ended a token unless it is white space; a carriage
// return takes a following white-space byte too.
inline void give_back_ending(PSStream& s, int c) {
    if (c == '\r') {
        const int next = s.getc();
        if (next >= 0 && !is_space(next)) s.ungetc(next);
    } else if (c >= 0 && !is_space(c)) {
        s.ungetc(c);
    }
}

// Collects regular characters from `c` on (128 kept, the rest skipped) and
// returns the character that ended them, which is given back unless it is
// white space; a carriage return takes a following white-space character too.
int collect(PSStream& s, int c, char* text, int& length) {
    length = 0;
    // A pushed-back byte comes before the buffered ones, so the buffer may be read directly only
    // when there is none.
    if (is_regular(c) && !(s.flags & PSStream::PUSHED)) {
        // The buffered bytes read through locals: the text's stores would
        // otherwise make each byte reload the stream's fields.
        const uint8_t* at = s.pos;
        const uint8_t* const end = at + s.count;
        int n = 0;
        while (is_regular(c)) {
            if (n < kTokenMax) text[n++] = static_cast<char>(c);
            if (at == end) break;
            c = *at++;
        }
        s.count -= int(at - s.pos);
        s.pos = const_cast<uint8_t*>(at);
        length = n;
        // The buffer ran out inside the token: the byte-wise loop goes on.
        if (is_regular(c)) c = s.getc();
    }
    while (is_regular(c)) {
        if (length < kTokenMax) text[length++] = static_cast<char>(c);
        c = s.getc();
    }
    give_back_ending(s, c);
    return c;
}

// The value of a decimal of at most 15 digits, `point_digits` of them after
// its point: both operands exact, so the one rounding of the division gives
// the nearest double, as the general conversion would.
double short_decimal(uint64_t digits, size_t point_digits, bool negative) {
    static const double kTens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double d = double(digits) / kTens[point_digits];
    return negative ? -d : d;
}

// The common number, an optional sign, digits and at most one point (15
// digits at most, a value an integer holds), read straight from the stream's
// buffer when it ends there: false, with nothing read, for anything else.
bool quick_number(PSStream& s, int first, PSObject& out, int& ending) {
    if (s.flags & PSStream::PUSHED) return false;
    const uint8_t* at = s.pos;
    const uint8_t* const end = at + s.count;
    int c = first;
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        // Running out of buffer inside the number is left to collect, which can refill; the stream
        // is untouched until the number is accepted.
        if (at == end) return false;
        c = *at++;
    }
    uint64_t m = 0;
    int digits = 0, point_digits = -1;
    // The integer digits, then those after the point, in loops of their own.
    while (unsigned(c - '0') <= 9) {
        m = m * 10 + uint64_t(c - '0');
        ++digits;
        if (at == end) return false;
        c = *at++;
    }
    if (c == '.') {
        const int before = digits;
        if (at == end) return false;
        c = *at++;
        while (unsigned(c - '0') <= 9) {
            m = m * 10 + uint64_t(c - '0');
            ++digits;
            if (at == end) return false;
            c = *at++;
        }
        point_digits = digits - before;
    }
    // Past 15 digits m may have wrapped, but the digit count refuses it here. A regular character
    // next, as in 12abc or 1e5, means the token goes on, and a lone sign or point has no digits.
    if (digits == 0 || digits > 15 || is_regular(c)) return false;
    // No point seen means an integer. In "5." there is a point with nothing after it, so
    // point_digits is 0 and the result is the real 5.
    if (point_digits < 0) {
        if (m > (negative ? 2147483648ull : 2147483647ull)) return false;
        out = ps_make_int(static_cast<int32_t>(negative ? -int64_t(m) : int64_t(m)));
    } else {
        out = ps_make_real(short_decimal(m, size_t(point_digits), negative));
    }
    s.count -= int(at - s.pos);
    s.pos = const_cast<uint8_t*>(at);
    give_back_ending(s, c);
    ending = c;
    return true;
}

// A token that runs up to the end of the data gives PS_SCAN_END although `out` holds an object, so
// callers look at the object first. A zero byte is reported as a space.
int result_of(int ending) { return ending < 0 ? PS_SCAN_END : ending == 0 ? ' ' : ending; }

// Reads base#digits with a base of 2 to 36: 16#FF is 15 * 16 + 15 = 255. The value may fill 32
// unsigned bits and is then taken as signed, so 16#FFFFFFFF is -1. No sign is accepted.
bool radix_number(const char* t, int n, int32_t& out) {
    int i = 0;
    int base = 0;
    while (i < n && t[i] >= '0' && t[i] <= '9') {
        base = base * 10 + (t[i] - '0');
        if (base > 36) return false;
        ++i;
    }
    if (i == 0 || i + 1 >= n || t[i] != '#' || base < 2) return false;
    uint64_t v = 0;
    for (++i; i < n; ++i) {
        const int d = digit_value(static_cast<unsigned char>(t[i]));
        if (d >= base) return false;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > 0xFFFFFFFFull) return false;
    }
    out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

// Tries the cheap reading first, then the general decimal, then the radix form; a token that is
// none of these, such as 12abc, becomes a name.
int scan_number_or_name(PSStream& s, int first, PSObject& out) {
    int ending;
    if (quick_number(s, first, out, ending)) return result_of(ending);
    char text[kTokenMax];
    int n;
    ending = collect(s, first, text, n);
    int i;
    double d;
    int32_t r;
    switch (ps_parse_decimal(text, size_t(n), i, d)) {
    case PS_INT_NUMBER: out = ps_make_int(i); break;
    case PS_REAL_NUMBER: out = ps_make_real(d); break;
    default:
        if (radix_number(text, n, r)) out = ps_make_int(r);
        else out = ps_name(text, size_t(n));
        break;
    }
    return result_of(ending);
}

// cap only counts, as the std::string manages its own storage. It doubles from 128, and the
// 65537th byte is refused because it would take cap from 65536 to 131072. Exactly 65536 bytes pass
// here and are refused by make_string, whose limit is 65535.
bool grow_string(std::string& bytes, size_t& cap) {
    if (bytes.size() < cap) return true;
    cap *= 2;
    if (cap > 65536) {
        ps_error_info(PS_E_LIMITCHECK, "string too long, %zu bytes", cap);
        return false;
    }
    return true;
}

bool make_string(const std::string& bytes, PSObject& out) {
    if (bytes.size() > 65535) {
        ps_error_info(PS_E_LIMITCHECK, "string too long, %zu bytes", bytes.size());
        return false;
    }
    out = ps_new_string(static_cast<int>(bytes.size()));
    if (out.type != PS_STRING) {
        ps_error_info(PS_E_VMERROR, "failed to allocate string");
        return false;
    }
    std::memcpy(out.v.s, bytes.data(), bytes.size());
    return true;
}

// After a backslash: the byte it stands for, -2 for nothing, -1 at the end.
int string_escape(PSStream& s) {
    int c = s.getc();
    switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'b': return '\b';
    case 'f': return '\f';
    case '\n': return -2;
    case '\r': {
        const int next = s.getc();
        if (next != '\n' && next >= 0) s.ungetc(next);
        return -2;
    }
    default: break;
    }
    if (c >= '0' && c <= '7') {
        // Takes up to three octal digits: \101 is 65, and \1 before a letter is 1 with the letter
        // given back. \777 is 511, which the mask cuts to 255.
        int v = c - '0';
        for (int k = 0; k < 2; ++k) {
            c = s.getc();
            if (c < '0' || c > '7') {
                if (c >= 0) s.ungetc(c);
                break;
            }
            v = v * 8 + (c - '0');
        }
        return v & 0xFF;
    }
    return c;
}

// depth counts open parentheses, the first already read by the caller. Balanced inner ones are
// kept as text, (a(b)c) giving a(b)c, while escaped ones come through string_escape and leave the
// count alone.
int scan_string(PSStream& s, PSObject& out) {
    std::string bytes;
    size_t cap = 128;
    int depth = 1;
    for (;;) {
        int c = s.getc();
        if (c < 0) {
            ps_error_info(PS_E_SYNTAXERROR, "unmatched (");
            return PS_SCAN_ERROR;
        }
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else if (c == '\r') {
            const int next = s.getc();
            if (next != '\n' && next >= 0) s.ungetc(next);
            c = '\n';
        } else if (c == '\\') {
            c = string_escape(s);
            if (c == -2) continue;
            if (c < 0) {
                ps_error_info(PS_E_SYNTAXERROR, "unmatched (");
                return PS_SCAN_ERROR;
            }
        }
        if (!grow_string(bytes, cap)) return PS_SCAN_ERROR;
        bytes.push_back(static_cast<char>(c));
    }
    return make_string(bytes, out) ? ')' : PS_SCAN_ERROR;
}

int scan_hex_string(PSStream& s, PSObject& out) {
    std::string bytes;
    size_t cap = 128;
    int high = -1;
    for (;;) {
        const int c = s.getc();
        if (c < 0) {
            ps_error_info(PS_E_SYNTAXERROR, "unmatched '>'");
            return PS_SCAN_ERROR;
        }
        if (c == '>') break;
        if (is_space(c)) continue;
        const int v = ps_hex_digit(c);
        if (v < 0) {
            ps_error_info(PS_E_SYNTAXERROR, "bad character in hex string");
            return PS_SCAN_ERROR;
        }
        if (high < 0) {
            high = v;
            continue;
        }
        if (!grow_string(bytes, cap)) return PS_SCAN_ERROR;
        bytes.push_back(static_cast<char>(high << 4 | v));
        high = -1;
    }
    // An odd last digit is taken as if 0 followed: <901FA> gives the bytes 90 1F A0.
    if (high >= 0) {
        if (!grow_string(bytes, cap)) return PS_SCAN_ERROR;
        bytes.push_back(static_cast<char>(high << 4));
    }
    return make_string(bytes, out) ? '>' : PS_SCAN_ERROR;
}

int scan_ascii85(PSStream& s, PSObject& out) {
    std::string bytes;
    size_t cap = 128;
    uint32_t digits[5];
    int n = 0;
    // Five base-85 digits make four bytes. A short last group is filled up with 84, the highest
    // digit, and gives count - 1 bytes: "5l" has the digits 20 and 75, the value comes to
    // 1090685999, hex 41028C2F, and the one byte kept is 41.
    auto flush = [&](int count) -> bool {
        uint64_t v = 0;
        for (int k = 0; k < 5; ++k) v = v * 85 + (k < count ? digits[k] : 84);
        // The sum needs 64 bits for this test: five digits reach 85^5 - 1 = 4437053124, above the
        // 32-bit maximum.
        if (v > 0xFFFFFFFFull) return false;
        for (int k = 0; k < count - 1; ++k) {
            if (!grow_string(bytes, cap)) return false;
            bytes.push_back(static_cast<char>((v >> (24 - 8 * k)) & 0xFF));
        }
        return true;
    };
    for (;;) {
        const int c = s.getc();
        if (c < 0) {
            ps_error_info(PS_E_SYNTAXERROR, "ascii85 string is short");
            return PS_SCAN_ERROR;
        }
        if (c == '~') {
            if (s.getc() != '>') {
                ps_error_info(PS_E_SYNTAXERROR, "ascii85 bad terminator");
                return PS_SCAN_ERROR;
            }
            break;
        }
        // A z is short for four zero bytes, but only between groups; inside one it falls through
        // to the range test and is refused.
        if (c == 'z' && n == 0) {
            for (int k = 0; k < 4; ++k) {
                if (!grow_string(bytes, cap)) return PS_SCAN_ERROR;
                bytes.push_back(0);
            }
            continue;
        }
        if (c < '!' || c > 'u') {
            ps_error_info(PS_E_SYNTAXERROR, "ascii85 bad character");
            return PS_SCAN_ERROR;
        }
        digits[n++] = uint32_t(c - '!');
        if (n == 5) {
            if (!flush(5)) {
                // flush can also fail because the string grew too long; that error is already
                // raised and must not be replaced.
                if (!ps_error_raising()) ps_error_info(PS_E_SYNTAXERROR, "ascii85 bad character");
                return PS_SCAN_ERROR;
            }
            n = 0;
        }
    }
    if (n == 1 || (n > 1 && !flush(n))) {
        if (!ps_error_raising()) ps_error_info(PS_E_SYNTAXERROR, "ascii85 bad character");
        return PS_SCAN_ERROR;
    }
    return make_string(bytes, out) ? '>' : PS_SCAN_ERROR;
}

// Nested braces come back here through ps_scan_token, a further level of C++ calls each time, so
// the depth is limited. The items wait in a vector until the closing brace because the array is
// allocated at its final size.
int scan_procedure(PSStream& s, PSObject& out) {
    if (g_depth >= kPSMaxProcDepth) {
        ps_error_info(PS_E_LIMITCHECK, "procedures nested deeper than %d", kPSMaxProcDepth);
        return PS_SCAN_ERROR;
    }
    ++g_depth;
    std::vector<PSObject> items;
    int r;
    for (;;) {
        PSObject tok;
        r = ps_scan_token(s, tok);
        // The object decides, not r: in a text that ends right after "{1" the 1 comes with
        // PS_SCAN_END and is still stored, and the next call brings the null.
        if (tok.type == PS_NULL) break;
        if (items.size() >= 65535) {
            ps_error_info(PS_E_LIMITCHECK, "array too long, %zu elements", items.size() + 1);
            r = PS_SCAN_ERROR;
            break;
        }
        items.push_back(tok);
    }
    // The ways out of the loop all pass here, so a failed scan leaves the count as it found it.
    --g_depth;
    if (r != PS_SCAN_CLOSE) {
        if (r != PS_SCAN_ERROR) ps_error_info(PS_E_SYNTAXERROR, "unmatched {");
        return PS_SCAN_ERROR;
    }
    out = ps_new_array(static_cast<int>(items.size()));
    if (out.type != PS_ARRAY) {
        ps_error_info(PS_E_VMERROR, "failed to allocate array");
        return PS_SCAN_ERROR;
    }
    if (!items.empty()) std::memcpy(static_cast<void*>(out.v.a), items.data(), items.size() * sizeof(PSObject));
    out.literal = 0;
    return '}';
}

}  // namespace

bool ps_is_white_space(int c) { return is_space(c); }

// Sets i for an integer and d for a real. An integer outside the 32-bit range becomes a real, so
// 2147483648 is a real while -2147483648 is an integer. d may be overwritten even when the answer
// is PS_NOT_NUMBER.
PSNumberKind ps_parse_decimal(const char* t, size_t n, int& i, double& d) {
    size_t at = 0;
    bool negative = false;
    if (at < n && (t[at] == '+' || t[at] == '-')) negative = t[at++] == '-';
    const size_t int_start = at;
    // The digits' value, used only while at most 15 of them (it wraps beyond).
    uint64_t m = 0;
    while (at < n && t[at] >= '0' && t[at] <= '9') m = m * 10 + uint64_t(t[at++] - '0');
    const size_t int_digits = at - int_start;
    if (at == n) {
        if (int_digits == 0) return PS_NOT_NUMBER;
        int64_t v = 0;
        bool big = false;
        // Up to 18 digits m cannot have wrapped. A longer run may be mostly leading zeros, so it
        // is summed anew, with an early stop that keeps v small.
        if (int_digits <= 18) {
            v = int64_t(m);
            big = v > 2147483648LL;
        } else {
            for (size_t k = int_start; k < n; ++k) {
                v = v * 10 + (t[k] - '0');
                if (v > 2147483648LL) {
                    big = true;
                    break;
                }
            }
        }
        if (!big && (negative ? v <= 2147483648LL : v <= 2147483647LL)) {
            i = static_cast<int>(negative ? -v : v);
            return PS_INT_NUMBER;
        }
    } else {
        size_t frac_digits = 0;
        if (t[at] == '.') {
            ++at;
            const size_t f = at;
            while (at < n && t[at] >= '0' && t[at] <= '9') m = m * 10 + uint64_t(t[at++] - '0');
            frac_digits = at - f;
        }
        if (int_digits + frac_digits == 0) return PS_NOT_NUMBER;
        if (at == n && int_digits + frac_digits <= 15) {
            d = short_decimal(m, frac_digits, negative);
            return PS_REAL_NUMBER;
        }
        if (at < n && (t[at] == 'e' || t[at] == 'E')) {
            ++at;
            if (at < n && (t[at] == '+' || t[at] == '-')) ++at;
            const size_t e = at;
            while (at < n && t[at] >= '0' && t[at] <= '9') ++at;
            if (at == e) return PS_NOT_NUMBER;
        }
        if (at != n) return PS_NOT_NUMBER;
    }
    // from_chars reads the C form whatever the locale; it takes no '+'.
    const char* from = t + (t[0] == '+' ? 1 : 0);
    const auto res = std::from_chars(from, t + n, d, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != t + n) return PS_NOT_NUMBER;
    // Reals are held to the range of a float, so 1e39 is refused here and scan_number_or_name
    // makes it a name.
    if (d > FLT_MAX || d < -FLT_MAX) return PS_NOT_NUMBER;
    return PS_REAL_NUMBER;
}

int ps_scan_token(PSStream& s, PSObject& out) {
    out = ps_make_null();
    int c;
    for (;;) {
        // White space in the buffer skipped through locals, as in collect.
        if (!(s.flags & PSStream::PUSHED) && s.count > 0) {
            const uint8_t* at = s.pos;
            const uint8_t* const end = at + s.count;
            while (at < end && *at && is_space(*at)) ++at;
            s.count -= int(at - s.pos);
            s.pos = const_cast<uint8_t*>(at);
        }
        c = s.getc();
        if (c == '%') {
            while ((c = s.getc()) >= 0 && c != '\n' && c != '\r') {
            }
            if (c < 0) return PS_SCAN_END;
            continue;
        }
        if (c > 0 && is_space(c)) continue;
        break;
    }
    switch (c) {
    // A zero byte where a token should start ends the program text just as the end of the data
    // does; the white-space skipping above stops at it for this reason.
    case -1:
    case 0: return PS_SCAN_END;
    case '(': return scan_string(s, out);
    case ')': ps_error_info(PS_E_SYNTAXERROR, "unmatched )"); return PS_SCAN_ERROR;
    case '/': {
        c = s.getc();
        const bool immediate = c == '/';
        if (immediate) c = s.getc();
        char text[kTokenMax];
        int n = 0;
        int ending = c;
        if (is_regular(c)) ending = collect(s, c, text, n);
        else if (c >= 0 && !is_space(c)) s.ungetc(c);
        PSObject name = ps_name(text, size_t(n));
        if (name.type != PS_NAME) return PS_SCAN_ERROR;
        if (immediate) {
            PSObject value;
            // A name after // is replaced by its value during scanning; one with no value stays as
            // ps_name made it, without the literal flag set below.
            out = ps_lookup(name, value) ? value : name;
        } else {
            name.literal = 1;
            out = name;
        }
        return result_of(ending);
    }
    case '<': {
        c = s.getc();
        if (c == '<') {
            out = ps_name("<<", 2);
            return '<';
        }
        if (c == '~') return scan_ascii85(s, out);
        if (c >= 0) s.ungetc(c);
        return scan_hex_string(s, out);
    }
    case '>':
        c = s.getc();
        if (c == '>') {
            out = ps_name(">>", 2);
            return '>';
        }
        if (c >= 0) s.ungetc(c);
        ps_error_info(PS_E_UNMATCHEDMARK, "unmatched >");
        return PS_SCAN_ERROR;
    case '[':
    case ']': {
        const char text = static_cast<char>(c);
        out = ps_name(&text, 1);
        return c;
    }
    case '{': return scan_procedure(s, out);
    case '}': return PS_SCAN_CLOSE;
    default: return scan_number_or_name(s, c, out);
    }
}

void ps_exec_file(const PSObject& file) {
    PSStream& s = *file.v.f;
    for (;;) {
        PSObject tok;
        const int r = ps_scan_token(s, tok);
        if (tok.type == PS_NULL) {
            if (r == PS_SCAN_CLOSE) ps_error_info(PS_E_SYNTAXERROR, "unmatched {");
            return;
        }
        // A procedure met in the text is data for a later operator, so it is pushed even though
        // its literal flag is off.
        if (tok.literal || tok.type == PS_ARRAY) {
            ps_ostack.push(tok);
            if (ps_error_raising()) return;
            continue;
        }
        // The file goes below the token, so the token runs first and scanning resumes after it. A
        // file at its end is not pushed, which keeps finished files from piling up when a last
        // token starts further work.
        if (!s.at_end()) ps_estack.push(file);
        ps_estack.push(tok);
        return;
    }
}

void ps_exec_string(const PSObject& string) {
    PSStringStream* s = ps_string_stream(string.v.s, string.length);
    if (!s) {
        ps_error(PS_E_VMERROR);
        return;
    }
    ps_exec_file(ps_file_object(s, true));
}

PSObject ps_file_from_text(const char* text) {
    const size_t n = std::strlen(text);
    // The stream keeps only a pointer, so the text is copied into VM memory and the caller may
    // release its own. For an empty text a null result is accepted.
    auto* copy = static_cast<uint8_t*>(ps_vm().allocate(n));
    if (!copy && n) return ps_make_null();
    if (n) std::memcpy(copy, text, n);
    PSStringStream* s = ps_string_stream(copy, n);
    if (!s) return ps_make_null();
    return ps_file_object(s, true);
}
