/*
 * Decodes the text form of the stream, in which numbers, strings and record heads are tokens ended
 * by white space. The readers build on read_token, which takes characters from the source and
 * leaves the white space that ended a token in lookahead_, where get, read or read_separator can
 * pick it up. Numbers are then converted without regard to the locale. Records start with '#' and
 * a class name or '@' and a number, and their bodies are read by the class descriptor through this
 * same decoder.
 */
#include "TypeDecTextNoSpc.h"

#include <cfloat>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ByteBuffer.h"
#include "ClassDescriptor.h"
#include "CodecSupport.h"
#include "ProgramError.h"

namespace {
constexpr int kClassNameBuffer = 256;
// "$%d$": a dollar sign, up to 12 characters of a length, a dollar sign.
constexpr int kBlockHeadToken = 14;
// Blocks are allocated as their bytes arrive, so a false length costs no memory.
constexpr int kBlockGrowth = 1 << 16;

// Returns -1 for a character that is no hexadecimal digit.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The number at the start of a token, as the C library's scanner takes it: an
// optional sign, then digits; characters after the number are ignored.
template <class T>
bool parse_integer(const char* token, T& v) {
    const char* p = token;
    // from_chars takes a minus sign but no plus, so the plus is skipped here. Before a minus it
    // stays, which makes "+-5" fail instead of reading as -5.
    if (*p == '+' && p[1] != '-') ++p;
    auto r = std::from_chars(p, p + std::strlen(p), v);
    return r.ec == std::errc() && r.ptr != p;
}

// A finite real in decimal notation. Infinities, NaNs and hexadecimal reals are
// refused; so are values beyond the type's range. Values too small for it are 0.
template <class T>
bool parse_real(const char* token, T& v) {
    const char* p = token;
    if (*p == '+' && p[1] != '-') ++p;
    const char* digits = (*p == '-') ? p + 1 : p;
    // Without this test from_chars would read the 0 of "0x1p3", stop at the x and report success.
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) return false;
    const char* end = p + std::strlen(p);
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    // from_chars gives the same code for too large and too small and leaves v alone, so the
    // exponent's sign decides: "1e-999" becomes 0, "1e999" is refused.
    if (r.ec == std::errc::result_out_of_range) {
        const char* e = std::strpbrk(p, "eE");
        if (e == nullptr || e[1] != '-') return false;
        v = (*p == '-') ? -T(0) : T(0);
        return true;
    }
    return r.ec == std::errc() && r.ptr != p && std::isfinite(v);
}
}  // namespace

TypeDecTextNoSpc::TypeDecTextNoSpc(ByteSource* source, bool spaced) : TypeDecoder(source), spaced_(spaced) {}

void TypeDecTextNoSpc::get(char& c) {
    if (has_lookahead_) {
        c = lookahead_;
        has_lookahead_ = false;
        return;
    }
    source_get(c);
}

// The lookahead character comes before what the source still holds, so it is delivered first and
// counted in the result.
int TypeDecTextNoSpc::read(char* buffer, int n) {
    if (buffer == nullptr || n <= 0) return 0;
    if (has_lookahead_) {
        buffer[0] = lookahead_;
        has_lookahead_ = false;
        return 1 + (n > 1 ? source_->read(buffer + 1, n - 1) : 0);
    }
    return source_->read(buffer, n);
}

// Sets a limit for the next read_cstring only, which resets it to 0. Zero, or a negative n, means
// no limit. Returns the limit that was set before.
int TypeDecTextNoSpc::set_max_string_length(int n) {
    int previous = max_string_length_;
    max_string_length_ = n < 0 ? 0 : n;
    return previous;
}

// Stores one token and returns its length. The buffer needs limit + 1 bytes for the NUL; a limit
// of 0 or less means none. An empty result means that no token was found before an error. A token
// ended by the data itself is stored, with the source's error still set, so callers have to look
// at both.
int TypeDecTextNoSpc::read_token(char* buffer, int limit, bool check_overlong, bool* overlong) {
    int stored = 0;
    if (overlong != nullptr) *overlong = false;
    buffer[0] = '\0';
    if (error() != 0) return 0;
    char c = 0;
    // White space is skipped in the source itself: a lookahead character is
    // always white space, or the first character of a token cut at its limit.
    do {
        source_get(c);
    } while (error() == 0 && codec::is_space(c));
    if (error() != 0) {
        has_lookahead_ = false;
        return 0;
    }
    bool last_is_space = false;
    for (;;) {
        buffer[stored++] = c;
        // Without check_overlong the reading stops here and the rest of the token stays in the
        // source for the next read.
        if (limit > 0 && stored >= limit) {
            last_is_space = false;
            if (check_overlong) {
                // Whether the token really ended here: the next character decides,
                // and is kept as the lookahead either way.
                int before = error();
                char next = 0;
                source_get(next);
                if (error() != 0) {
                    // Looking one character ahead must not turn a token that fits exactly into a
                    // failure, so the error from that look is undone.
                    set_error(before);  // the token ended with the data
                } else {
                    lookahead_ = next;
                    has_lookahead_ = true;
                    if (!codec::is_space(next) && overlong != nullptr) *overlong = true;
                    buffer[stored] = '\0';
                    return stored;
                }
            }
            break;
        }
        source_get(c);
        if (error() != 0) break;
        if (codec::is_space(c)) {
            last_is_space = true;
            break;
        }
    }
    // The white space was taken from the source but belongs to whoever reads next, so it is kept.
    // After any other ending an older lookahead must not survive.
    if (last_is_space) lookahead_ = c;
    has_lookahead_ = last_is_space;
    buffer[stored] = '\0';
    return stored;
}

// Returns false only if the token went on past the limit: with a limit of 3, "123" is whole and
// "1234" is not. True does not promise a token, as it may be empty at the end of the data.
bool TypeDecTextNoSpc::read_number_token(char* buffer, int limit) {
    bool overlong = false;
    read_token(buffer, limit, true, &overlong);
    return !overlong;
}

// In the spaced form a value is followed by one character to drop, usually the lookahead left by
// read_token. Otherwise it stays there for get.
void TypeDecTextNoSpc::read_separator() {
    if (!spaced_) return;
    char c;
    get(c);
}

void TypeDecTextNoSpc::bad_number() { record_error(9999); }

QORIStream& TypeDecTextNoSpc::operator>>(int& v) {
    char token[kIntegerToken + 1];
    v = 0;
    bool whole = read_number_token(token, kIntegerToken);
    // A number that the data ends right after has set an error but is still a good token, so it is
    // converted. With no token at all the source's error stands alone, without a 9999.
    if (error() == 0 || token[0] != '\0') {
        int value = 0;
        if (whole && parse_integer(token, value)) v = value;
        else bad_number();
    }
    read_separator();
    return *this;
}

QORIStream& TypeDecTextNoSpc::operator>>(long& v) {
    char token[kIntegerToken + 1];
    v = 0;
    bool whole = read_number_token(token, kIntegerToken);
    if (error() == 0 || token[0] != '\0') {
        long value = 0;
        if (whole && parse_integer(token, value)) v = value;
        else bad_number();
    }
    read_separator();
    return *this;
}

QORIStream& TypeDecTextNoSpc::operator>>(double& v) {
    char token[kRealToken + 1];
    v = 0;
    bool whole = read_number_token(token, kRealToken);
    if (error() == 0 || token[0] != '\0') {
        double value = 0;
        if (whole && parse_real(token, value)) v = value;
        else bad_number();
    }
    read_separator();
    return *this;
}

// Parsed as a float directly, which rounds once and applies the float's own range: "1e39" is
// refused and "1e-60" becomes 0.
QORIStream& TypeDecTextNoSpc::operator>>(float& v) {
    char token[kRealToken + 1];
    v = 0;
    bool whole = read_number_token(token, kRealToken);
    if (error() == 0 || token[0] != '\0') {
        float value = 0;
        if (whole && parse_real(token, value)) v = value;
        else bad_number();
    }
    read_separator();
    return *this;
}

// Reads one token as a string. A limit set by set_max_string_length cuts it without an error,
// provided it fits the buffer; otherwise the capacity decides, and a longer token is an error. The
// limit is cleared first, so it never reaches a second string.
QORIStream& TypeDecTextNoSpc::read_cstring(char* buffer, std::size_t capacity) {
    const int limit = max_string_length_;
    max_string_length_ = 0;
    if (buffer == nullptr) capacity = 0;
    const std::size_t room = capacity > 0 ? capacity - 1 : 0;
    if (limit > 0 && static_cast<std::size_t>(limit) <= room) {
        // The caller's own cut: the rest of the token is read next.
        read_token(buffer, limit);
        return *this;
    }
    if (room == 0) {
        // Only the empty string fits, and a token is never empty.
        char first[2];
        read_token(first, 1);
        if (capacity > 0) buffer[0] = '\0';
        // The token's first character is enough to know that it does not fit.
        if (first[0] != '\0') record_error(9997);
        return *this;
    }
    const int fit = room > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(room);
    bool overlong = false;
    read_token(buffer, fit, true, &overlong);
    // An overlong string is emptied rather than handed over cut. With a capacity of 4, "abc" is
    // read and "abcd" gives 9997.
    if (overlong) {
        buffer[0] = '\0';
        has_lookahead_ = false;
        record_error(9997);
    }
    return *this;
}

// Reads "$length$", white space, then two hexadecimal digits for each byte. The head is a token,
// so the white space after it is required: digits following directly would make it overlong or
// part of the token.
QORIStream& TypeDecTextNoSpc::operator>>(ByteBuffer& block) {
    char token[kBlockHeadToken + 1];
    bool whole = read_number_token(token, kBlockHeadToken);
    if (error() != 0 && token[0] == '\0') return *this;
    int length = -1;
    // Parsing starts after the dollar sign and stops at the second one: "$12$" gives 12.
    if (!whole || token[0] != '$' || !parse_integer(token + 1, length) || length < 0) {
        bad_number();
        return *this;
    }
    // Grown as the bytes come, so that a length no data backs costs nothing.
    int room = (block.is_fixed() || length <= kBlockGrowth) ? length : kBlockGrowth;
    if (!block.resize(room)) {
        record_error(9997);
        return *this;
    }
    unsigned char* bytes = block.data();
    for (int i = 0; i < length && error() == 0; ++i) {
        if (i == room) {
            room = (length - room > room) ? 2 * room : length;
            if (!block.resize(room)) {
                record_error(9997);
                return *this;
            }
            // Resizing may move the bytes, so the pointer is fetched again.
            bytes = block.data();
        }
        // Drops the white space left after the head, since the digits come straight from the
        // source. An empty block never gets here, and read_separator below then takes that
        // character instead.
        has_lookahead_ = false;
        char pair[2];
        source_get(pair[0]);
        // A line may break between two bytes, but not between the two digits of one.
        if (error() == 0 && pair[0] == '\n') source_get(pair[0]);
        if (error() == 0) source_get(pair[1]);
        if (error() != 0) break;
        int high = hex_value(pair[0]);
        int low = hex_value(pair[1]);
        if (high < 0 || low < 0) {
            bad_number();
            break;
        }
        bytes[i] = static_cast<unsigned char>(high * 16 + low);
    }
    read_separator();
    return *this;
}

// Reads one reference or record. A null result without an error stands for a null reference,
// written as '@' with -1. back_reference_read is set only when an earlier object was found, so it
// has to come in as false.
QORObject* TypeDecTextNoSpc::read_record(ClassDescriptor* r, bool& back_reference_read) {
    char c = 0;
    get(c);
    QORObject* result = nullptr;
    if (error() != 0) {
        // The data ended: nothing to report beyond the source's error.
    } else if (c == '#') {
        char name[kClassNameBuffer];
        bool whole = read_number_token(name, kClassNameBuffer - 1);
        // The '{' follows the name without a space and is therefore part of the token.
        if (char* brace = std::strchr(name, '{')) *brace = '\0';
        ClassDescriptor* d = nullptr;
        if (error() != 0) {
            // The data ended inside the name.
        } else if (!whole) {
            codec::write_stderr(codec::task_name() + ": File contains a class name that is too long\n");
            record_error(9998);
        } else if (r->name() == name) {
            d = r;
        } else {
            d = lookup_class(name);
            if (d == nullptr) {
                codec::write_stderr(std::string("Error : File contains unrecognised class : ") + name + "\n");
                record_error(10004);
            } else if (!derives_from(d, r)) {
                // The body cannot be skipped reliably, so the stream stops here.
                codec::write_stderr(codec::task_name() + ": File contains class, " + name +
                                    ", that is not a sub-class of requested class, " + r->name().c_str() + "\n");
                record_error(9998);
                d = nullptr;
            }
        }
        if (d != nullptr) {
            get(c);  // the newline after '{'
            result = d->read_object(*this);
            char closing[kClassNameBuffer];
            // The closing token is taken but not compared; the get after it removes the white
            // space that ended it.
            read_token(closing, kClassNameBuffer - 1);
            get(c);
        }
    } else if (c == '@') {
        int n = 0;
        *this >> n;
        if (error() == 0) {
            // Numbers from 0 up go to back_reference; -1 is the null reference and leaves result
            // null without an error.
            if (n < -1) {
                record_error(9998);
            } else if (n != -1) {
                result = back_reference(n);
                if (result == nullptr) {
                    if (static_cast<long long>(n) + 1 < registered_count() + 1) {
                        program_error_stream("\\qorlib\\typecodec\\src\\TypeDecTextNoSpc", 422)
                            << "Loading pointer to an unknown object\n";
                    }
                } else {
                    result = accept_back_reference(result, r);
                    back_reference_read = result != nullptr;
                }
            }
            get(c);  // the newline
        }
    } else {
        std::string text = "Error : Unrecognised delimeter '";
        text += c;
        text += "' read from file\n";
        char rest[kClassNameBuffer];
        // The rest of the token is read only to show it in the message, which goes to standard
        // output.
        read_token(rest, kClassNameBuffer - 1);
        text += rest;
        text += "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        record_error(9998);
    }
    return result;
}
