/*
 * Writes values and object records as a compact byte stream. Numbers start with a tag byte that
 * also holds the lowest bits of the magnitude, the rest following in groups of seven; strings and
 * blocks put such a count in front of their raw bytes. Integers and single characters are formed
 * in place when the sink lends room, else handed to it. For an object written through a pointer,
 * the base encoder puts the object's own output between begin_record and end_record.
 */
#include "TypeEncBinary.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ByteBuffer.h"
#include "ClassDescriptor.h"
#include "CodecSupport.h"

namespace {
// Enough for the tag and the 7-bit groups of any 64-bit magnitude.
constexpr int kTaggedRoom = 12;
}  // namespace

// Bit 0 of each byte tells whether another follows, so tag must leave bits 0 to tag_bits clear.
// With tag_bits 4, 300 splits into 12 and 18: the first byte is tag | 25, the second 36. A
// magnitude below 16 takes one byte.
int TypeEncBinary::encode(unsigned char tag, int tag_bits, unsigned long long magnitude, unsigned char* out) {
    unsigned long long low_mask = (1ULL << tag_bits) - 1;
    unsigned current = tag | static_cast<unsigned>((magnitude & low_mask) << 1);
    unsigned long long rest = magnitude >> tag_bits;
    int n = 0;
    while (rest != 0) {
        out[n++] = static_cast<unsigned char>(current | 1);
        current = static_cast<unsigned>((rest & 127) << 1);
        rest >>= 7;
    }
    out[n++] = static_cast<unsigned char>(current);
    return n;
}

void TypeEncBinary::put_plain(char c) {
    if (unsigned char* at = room(1)) {
        *at = static_cast<unsigned char>(c);
        // fill_room takes the end of the bytes stored, not their count.
        sink_->fill_room(reinterpret_cast<char*>(at + 1));
        return;
    }
    sink_->put(c);
}

void TypeEncBinary::put(char c) {
    auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up go out behind kEscape, so one character may take two bytes.
    if (b < 0x80) {
        put_plain(c);
        return;
    }
    char escaped[2] = {static_cast<char>(kEscape), c};
    sink_->write(escaped, 2);
}

int TypeEncBinary::write(const char* buffer, int n) {
    if (buffer == nullptr || n <= 0) return 0;
    bool plain = true;
    for (int i = 0; i < n && plain; ++i) plain = static_cast<unsigned char>(buffer[i]) < 0x80;
    // Text without high bytes goes out in one call. Otherwise the result counts characters taken
    // from buffer, not the escapes added.
    if (plain) return sink_->write(buffer, n);
    int done = 0;
    for (; done < n && error() == 0; ++done) put(buffer[done]);
    return done;
}

void TypeEncBinary::write_integer(long long v) {
    // Formed where the sink will hold it when it has the room, else here.
    unsigned char bytes[kTaggedRoom];
    unsigned char* at = room(kTaggedRoom);
    unsigned char* out = at != nullptr ? at : bytes;
    int n;
    if (v >= 0) {
        n = encode(kIntegerTag, 4, static_cast<unsigned long long>(v), out);
    } else {
        // Unsigned subtraction gives the magnitude even of the lowest long long, whose signed
        // negation would overflow.
        n = encode(kNegativeTag, 3, 0ULL - static_cast<unsigned long long>(v), out);
    }
    if (at != nullptr)
        sink_->fill_room(reinterpret_cast<char*>(at + n));
    else
        sink_->write(reinterpret_cast<const char*>(bytes), n);
}

QOROStream& TypeEncBinary::operator<<(int v) {
    write_integer(v);
    return *this;
}

QOROStream& TypeEncBinary::operator<<(long v) {
    write_integer(v);
    return *this;
}

QOROStream& TypeEncBinary::operator<<(double v) {
    if (!std::isfinite(v)) {
        codec::write_stderr("TypeEncBinary::operator<< (double x)bad number output attempted\n");
        v = 1.0;
    }
    int exponent = 0;
    // frexp gives a mantissa of magnitude 0.5 up to but not including 1, or 0. For -0.375 that is
    // -0.75 with exponent -1: both flag bits are set, the exponent goes out as 1 and the mantissa
    // as C0 00 00 00.
    double mantissa = std::frexp(v, &exponent);
    unsigned char tag = kRealTag;
    if (exponent < 0) tag |= 0x10;
    if (mantissa < 0) tag |= 0x08;
    unsigned char bytes[kTaggedRoom + 4];
    unsigned magnitude = exponent < 0 ? static_cast<unsigned>(-exponent) : static_cast<unsigned>(exponent);
    int n = encode(tag, 2, magnitude, bytes);
    // The first 32 bits of the mantissa's magnitude, truncated, high byte
    // first. Scaling by 2^32 is exact, so the truncation cuts the same bits as
    // taking them off a byte at a time would.
    const auto top = static_cast<std::uint32_t>(std::fabs(mantissa) * 4294967296.0);
    for (int shift = 24; shift >= 0; shift -= 8) bytes[n++] = static_cast<unsigned char>(top >> shift);
    sink_->write(reinterpret_cast<const char*>(bytes), n);
    return *this;
}

QOROStream& TypeEncBinary::operator<<(float v) { return *this << static_cast<double>(v); }

// The bytes bypass put and are not escaped; the count alone marks their end.
void TypeEncBinary::write_counted(unsigned char tag, int tag_bits, const char* bytes, int n) {
    unsigned char head[kTaggedRoom];
    int used = encode(tag, tag_bits, static_cast<unsigned>(n), head);
    sink_->write(reinterpret_cast<const char*>(head), used);
    if (n > 0) sink_->write(bytes, n);
}

QOROStream& TypeEncBinary::operator<<(const char* text) {
    int n = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
    write_counted(kStringTag, 4, text, n);
    return *this;
}

QOROStream& TypeEncBinary::operator<<(const ByteBuffer& block) {
    write_counted(kBlockTag, 2, block.chars(), block.size());
    return *this;
}

void TypeEncBinary::write_null_reference() { put_plain('*'); }

void TypeEncBinary::write_back_reference(int number) {
    put_plain('@');
    *this << number;
}

void TypeEncBinary::begin_record(const ClassDescriptor& d) {
    put_plain('#');
    write_integer(d.index());
    // first_name_of_class marks the class as it asks, so ask once per record.
    if (first_name_of_class(d.index())) *this << d.name().c_str();
}

void TypeEncBinary::end_record() { put_plain('}'); }
