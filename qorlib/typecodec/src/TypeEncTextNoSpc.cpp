/*
 * Writes values and object records as readable text. Numbers are formatted in a local buffer and
 * handed on by write_value, which adds a separating space if the stream is spaced; strings go out
 * as they are, with no count or quotes. Blocks become a length and lines of hex digits, and
 * references a mark with a number.
 */
#include "TypeEncTextNoSpc.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

#include "ByteBuffer.h"
#include "ClassDescriptor.h"
#include "CodecSupport.h"

namespace {
// Room for any number text and its separator.
constexpr int kNumberRoom = 64;
// The reader takes real tokens of at most this many characters.
constexpr int kLongestFixedReal = 30;
}  // namespace

TypeEncTextNoSpc::TypeEncTextNoSpc(ByteSink* sink, bool spaced) : TypeEncoder(sink), spaced_(spaced) {}

void TypeEncTextNoSpc::put(char c) { sink_->put(c); }

int TypeEncTextNoSpc::write(const char* buffer, int n) {
    if (buffer == nullptr || n <= 0) return 0;
    return sink_->write(buffer, n);
}

// text needs one spare character past length for the space, which is why the callers keep the last
// place of their buffer from to_chars.
void TypeEncTextNoSpc::write_value(char* text, int length) {
    if (spaced_) text[length++] = ' ';
    sink_->write(text, length);
}

QOROStream& TypeEncTextNoSpc::operator<<(int v) {
    char text[kNumberRoom];
    auto r = std::to_chars(text, text + kNumberRoom - 1, v);
    write_value(text, static_cast<int>(r.ptr - text));
    return *this;
}

QOROStream& TypeEncTextNoSpc::operator<<(long v) {
    char text[kNumberRoom];
    auto r = std::to_chars(text, text + kNumberRoom - 1, v);
    write_value(text, static_cast<int>(r.ptr - text));
    return *this;
}

void TypeEncTextNoSpc::write_real(double v) {
    char text[kNumberRoom];
    // "%lf": six digits after the point.
    auto r = std::to_chars(text, text + kNumberRoom - 1, v, std::chars_format::fixed, 6);
    // 1e22 has 23 digits, the point and six places: 30 characters, which still pass. -1e22 has one
    // more and takes the exponent form.
    if (r.ec != std::errc() || r.ptr - text > kLongestFixedReal) {
        // Too long for the reader's token (magnitudes of about 1e22 and up): the
        // exponent form, which the same reader parses.
        r = std::to_chars(text, text + kNumberRoom - 1, v, std::chars_format::general, 17);
    }
    write_value(text, static_cast<int>(r.ptr - text));
}

QOROStream& TypeEncTextNoSpc::operator<<(double v) {
    // A NaN or infinity is reported and replaced by 1.0; no error is recorded, so the stream goes
    // on.
    if (!std::isfinite(v)) {
        codec::write_stderr("TypeEncTextNoSpc::operator<< (double x)bad number output attempted\n");
        v = 1.0;
    }
    write_real(v);
    return *this;
}

QOROStream& TypeEncTextNoSpc::operator<<(float v) {
    double d = v;
    if (!std::isfinite(d) || d > FLT_MAX || d < -FLT_MAX) {
        codec::write_stderr("TypeEncTextNoSpc::operator<< (float x)bad number output attempted\n");
        d = 1.0;
    }
    write_real(d);
    return *this;
}

// Null writes nothing, as an empty string does. No space follows even when spaced_ is set, so a
// record's name and brace stay joined.
QOROStream& TypeEncTextNoSpc::operator<<(const char* text) {
    if (text != nullptr) write(text, static_cast<int>(std::strlen(text)));
    return *this;
}

// The bytes 01 ab ff give $3$, a newline and 01abff; an empty block gives only $0$, plus the space
// if spaced.
QOROStream& TypeEncTextNoSpc::operator<<(const ByteBuffer& block) {
    static const char kHex[] = "0123456789abcdef";
    char head[kNumberRoom];
    int length = block.size();
    head[0] = '$';
    auto r = std::to_chars(head + 1, head + kNumberRoom - 1, length);
    *r.ptr++ = '$';
    sink_->write(head, static_cast<int>(r.ptr - head));

    // A newline before every eighth byte, then two lower-case hex digits a byte.
    char chunk[3 * 8 * 64];
    int used = 0;
    const unsigned char* bytes = block.data();
    for (int i = 0; i < length; ++i) {
        if (i % 8 == 0) chunk[used++] = '\n';
        chunk[used++] = kHex[bytes[i] >> 4];
        chunk[used++] = kHex[bytes[i] & 15];
        // A byte adds at most three characters. Sending the chunk when fewer than three places are
        // left keeps the next byte, or the closing space, inside the array.
        if (used > static_cast<int>(sizeof chunk) - 3) {
            sink_->write(chunk, used);
            used = 0;
            if (error() != 0) return *this;
        }
    }
    if (spaced_) chunk[used++] = ' ';
    if (used > 0) sink_->write(chunk, used);
    return *this;
}

// Null shares the mark of a back reference, with -1 as its number.
void TypeEncTextNoSpc::write_null_reference() {
    put('@');
    *this << -1;
    put('\n');
}

void TypeEncTextNoSpc::write_back_reference(int number) {
    put('@');
    *this << number;
    put('\n');
}

// Each record carries the class name in full: a class Foo opens as #Foo{ and a newline.
void TypeEncTextNoSpc::begin_record(const ClassDescriptor& d) {
    put('#');
    *this << d.name().text();
    *this << "{\n";
}

void TypeEncTextNoSpc::end_record() { *this << "\n}\n"; }
