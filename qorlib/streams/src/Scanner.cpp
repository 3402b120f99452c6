/*
 * Reads text and binary values from a byte source through a buffer that can be resized, and keeps
 * track of the position and the line number. Bytes come from get_byte or read_block, which refill
 * through fill_from_source; the text readers sit on get_char, which also counts lines. The
 * position is buffer_offset_ + pos_, while the source itself stands at buffer_offset_ +
 * last_fill_, and every refill, seek or resize has to keep both sums true. Text readers look one
 * character ahead and put it back when it belongs to the next item.
 */
#include "Scanner.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {
bool is_blank(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// ASCII only: the byte values of a file mean the same whatever the locale.
bool is_word_char(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

Scanner::~Scanner() = default;

// On a failed allocation or a failed move of the source it returns early with the old buffer and
// position intact. A size of 0 or less drops the buffer, after which get_byte returns -1.
void Scanner::set_buffer_size(int n) {
    if (n < 0) n = 0;
    const int unread = count_ - pos_;
    std::unique_ptr<char[]> fresh;
    if (n > 0) {
        fresh.reset(new (std::nothrow) char[static_cast<size_t>(n)]);
        if (!fresh) return;
    }
    if (unread > 0 && unread <= n) {
        // Keep the bytes not read yet; the source stays where it is.
        std::memcpy(fresh.get(), buffer_.get() + pos_, static_cast<size_t>(unread));
        buffer_offset_ += pos_;
        // Shrinks by as much as the offset grows, so their sum still marks where the source
        // stands: offset 100, fill 50 and position 20 become offset 120 and fill 30.
        last_fill_ -= pos_;
        count_ = unread;
        pos_ = 0;
    } else if (unread > 0) {
        // They do not fit: read them again from the source.
        const long long here = buffer_offset_ + pos_;
        if (here > INT_MAX) return;
        const int moved = reposition(static_cast<int>(here), 0);
        if (moved < 0) return;
        count_ = pos_ = 0;
        buffer_offset_ = moved;
        last_fill_ = 0;
        at_end_ = false;
    } else {
        settle_empty();
    }
    buffer_ = std::move(fresh);
    capacity_ = n;
}

int Scanner::tell() const {
    const long long here = buffer_offset_ + pos_;
    return here > INT_MAX ? -1 : static_cast<int>(here);
}

int Scanner::seek(int offset, int whence) {
    if (!is_open()) return -1;
    // Stays -1 for whence 2, since the end is not known here; that fails the buffer test below and
    // leaves the move to reposition.
    long long target = -1;
    if (whence == 1) {
        target = buffer_offset_ + pos_ + static_cast<long long>(offset);
    } else if (whence != 2) {
        target = offset;
    }
    // A target inside the buffer, or just past its last byte, only moves pos_ and does not touch
    // the source.
    if (target >= buffer_offset_ && target <= buffer_offset_ + count_) {
        pos_ = static_cast<int>(target - buffer_offset_);
        return static_cast<int>(target);
    }
    int moved = -1;
    if (whence == 1) {
        // The source is ahead of the position by the unread bytes: move absolutely.
        if (target < 0 || target > INT_MAX) return -1;
        moved = reposition(static_cast<int>(target), 0);
    } else {
        moved = reposition(offset, whence);
    }
    // A failed move leaves the source where the buffer says it is.
    if (moved < 0) return -1;
    count_ = pos_ = 0;
    buffer_offset_ = moved;
    last_fill_ = 0;
    at_end_ = false;
    return moved;
}

// The offset moves on only at the next fill, so that it names the start of the bytes last
// delivered: after two fills of 512 from the beginning it is 512, and the third makes it 1024. A
// fill of 0 or less sets at_end_, which stops further reads until the source is repositioned.
int Scanner::fill_from_source(char* memory) {
    buffer_offset_ += last_fill_;
    last_fill_ = 0;
    int got = fill(memory);
    // A source never delivers more than the capacity it was asked for.
    got = std::min(got, capacity_);
    if (got <= 0) {
        at_end_ = true;
        return 0;
    }
    last_fill_ = got;
    return got;
}

void Scanner::settle_empty() {
    // The source stands just past the last fill, whichever memory it went into.
    buffer_offset_ += last_fill_;
    last_fill_ = 0;
    count_ = pos_ = 0;
}

int Scanner::get_byte() {
    if (pos_ >= count_) {
        if (at_end_ || !buffer_) return -1;
        count_ = pos_ = 0;
        count_ = fill_from_source(buffer_.get());
        if (count_ == 0) return -1;
    }
    // The unsigned cast gives 0 to 255, so a 0xFF byte is not mistaken for the -1 that means end
    // of input.
    return static_cast<unsigned char>(buffer_[static_cast<size_t>(pos_++)]);
}

// Works only while pos_ is above 0, which holds right after get_byte has returned a byte. Refusing
// a negative c lets callers hand back an end of input without a test of their own.
bool Scanner::put_back(int c) {
    if (c < 0 || pos_ <= 0) return false;
    buffer_[static_cast<size_t>(--pos_)] = static_cast<char>(c);
    return true;
}

void Scanner::unget_byte(int c) { put_back(c); }

// Bytes 0x12 0x34 give 0x3412 when byte_order_ is 1 and 0x1234 otherwise. Running out of input
// gives 0xFFFF.
int Scanner::read_u16() {
    const int b0 = get_byte();
    const int b1 = get_byte();
    if (b0 < 0 || b1 < 0) return 0xFFFF;
    return byte_order_ == 1 ? (b0 | (b1 << 8)) : ((b0 << 8) | b1);
}

long Scanner::read_u32() {
    unsigned long b[4];
    for (auto& v : b) {
        const int c = get_byte();
        if (c < 0) return -1;
        v = static_cast<unsigned long>(c);
    }
    if (byte_order_ == 1) return static_cast<long>(b[0] | (b[1] << 8) | (b[2] << 16) | (b[3] << 24));
    return static_cast<long>((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
}

// With a capacity of 100, 30 bytes unread and n = 250, it copies the 30, fills 100 twice straight
// into the caller's memory, then refills the buffer and copies 20. That last part is a single
// fill, so a short one gives a short count.
int Scanner::read_block(int n, char* memory) {
    if (n <= 0 || memory == nullptr) return 0;
    int done = std::min(n, count_ - pos_);
    if (done > 0) {
        std::memcpy(memory, buffer_.get() + pos_, static_cast<size_t>(done));
        pos_ += done;
    }
    if (done == n || !buffer_ || at_end_) return done;
    // The buffer is used up: whole capacities go straight into the caller's memory.
    count_ = pos_ = 0;
    while (n - done >= capacity_) {
        const int got = fill_from_source(memory + done);
        if (got == 0) return done;
        done += got;
    }
    if (n - done == 0) {
        // The last fill went into the caller's memory, so the offset must move past it now or
        // tell() would report where that fill began.
        settle_empty();
        return done;
    }
    count_ = fill_from_source(buffer_.get());
    const int k = std::min(n - done, count_);
    if (k > 0) {
        std::memcpy(memory + done, buffer_.get(), static_cast<size_t>(k));
        pos_ = k;
        done += k;
    }
    return done;
}

int Scanner::get_char() {
    const int c = get_byte();
    if (c == '\n') ++line_;
    return c;
}

// Undoes the count of get_char only if the byte really went back, so line_ stays in step with the
// position.
void Scanner::unget_char(int c) {
    if (put_back(c) && c == '\n') --line_;
}

int Scanner::skip_line() {
    int c;
    do {
        c = get_char();
    } while (c >= 0 && c != '\n');
    return c;
}

// Treats '#' up to the end of the line as blank. The character returned is already consumed, and
// -1 means end of input.
int Scanner::skip_space() {
    for (;;) {
        int c = get_char();
        if (c == '#') {
            if (skip_line() < 0) return -1;
            continue;
        }
        if (is_blank(c)) continue;
        return c;
    }
}

// Reads an optional minus, digits and a point, with no exponent: "-2.5" builds 2, adds 5 * 0.1 and
// negates, while "1e5" gives 1 and leaves "e5" unread. When it returns false, value is unchanged,
// but the blanks, sign or digits read so far stay consumed.
bool Scanner::read_double(double& value) {
    int c = skip_space();
    bool negative = false;
    if (c == '-') {
        negative = true;
        c = get_char();
    }
    double v = 0.0;
    double scale = 1.0;
    bool point = false;
    bool digit = false;
    for (;;) {
        if (c >= '0' && c <= '9') {
            const int d = c - '0';
            if (!point) {
                v = v * 10.0 + d;
            } else {
                scale *= 0.1;
                v += d * scale;
            }
            digit = true;
        } else if (c == '.') {
            if (point) {
                report_error("Invalid double");
                break;
            }
            point = true;
        } else {
            break;
        }
        c = get_char();
    }
    unget_char(c);
    if (!digit) return false;
    if (!std::isfinite(v)) {
        // Hundreds of digits: no double holds it, and callers must not see infinity.
        report_error("Invalid double");
        return false;
    }
    value = negative ? -v : v;
    return true;
}

// The first character is taken whatever it is, so "=" comes back even though it is no word
// character; "ab=3" gives "ab" and leaves "=3". A word longer than kMaxWord continues in the next
// call, and end of input gives an empty string.
void Scanner::read_word(QORString& out) {
    std::string word;
    int c = skip_space();
    if (c >= 0) {
        word += static_cast<char>(c);
        while (word.size() < static_cast<size_t>(kMaxWord)) {
            c = get_char();
            if (c < 0) break;
            if (!is_word_char(c)) {
                unget_char(c);
                break;
            }
            word += static_cast<char>(c);
        }
    }
    out = QORString(word.c_str(), static_cast<int>(word.size()));
    if (out.is_null()) out = "";
}

// Drops the newline and anything from '#' on but keeps leading blanks. An empty line and the end
// of input both give "", and a line that reaches kMaxLine leaves its rest for the next call.
void Scanner::read_line(QORString& out) {
    std::string line;
    while (line.size() < static_cast<size_t>(kMaxLine)) {
        const int c = get_char();
        if (c < 0 || c == '\n') break;
        if (c == '#') {
            skip_line();
            break;
        }
        line += static_cast<char>(c);
    }
    out = QORString(line.c_str(), static_cast<int>(line.size()));
    if (out.is_null()) out = "";
}

void Scanner::report_error(const char* message) const {
    QORString source;
    name(source);
    std::fprintf(stdout, "Error reading %s line %4d: %s.\n", source.c_str(), line_, message ? message : "");
    std::fflush(stdout);
}
