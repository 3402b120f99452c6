/*
 * Decodes a tagged binary stream of characters, numbers, strings, blocks and object records. A tag
 * byte gives the kind of a value in its high bits and the start of a number in its low ones;
 * groups of seven bits follow while bit 0 is set. Integers, reals and record openings are tried
 * first on the bytes ready in the source's memory, which are given up only once the value is
 * complete; otherwise the value is read again from its start, byte by byte. Records find their
 * class in classes_, filled as names arrive, and the class's read function then reads the body
 * from this same decoder.
 */
#include "TypeDecBinary.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "ByteBuffer.h"
#include "ClassDescriptor.h"
#include "CodecSupport.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\qorlib\\typecodec\\src\\TypeDecBinary";
// Counts the closing NUL, so a class name may have up to 255 characters.
constexpr int kClassNameBuffer = 256;
// Finite doubles have binary exponents of magnitude at most 1074.
constexpr unsigned long long kLargestExponent = 1100;
// Blocks are allocated as their bytes arrive, so a false length costs no memory.
constexpr int kBlockGrowth = 1 << 16;

// The kinds take separate ranges above the plain characters, which end at 0x7F: integers 0x80 to
// 0x9F, strings to 0xBF, reals to 0xDF, negative integers 0xE0 to 0xEF and blocks 0xF0 to 0xF7.
// The masks used by the readers below must match these ranges.
constexpr unsigned char kIntegerTag = 0x80;
constexpr unsigned char kStringTag = 0xA0;
constexpr unsigned char kRealTag = 0xC0;
constexpr unsigned char kNegativeTag = 0xE0;
constexpr unsigned char kBlockTag = 0xF0;
// Lies outside the tag ranges, so it cannot be taken for a value. The byte after it is a character
// as it stands: FF E9 gives the character E9.
constexpr unsigned char kEscapeByte = 0xFF;
}  // namespace

// The count is clamped because new_class_entry accepts indexes only below it, which bounds how far
// a record can make classes_ grow. With a count of 0 no record that names a class can be read.
TypeDecBinary::TypeDecBinary(ByteSource* source, int class_count)
    : TypeDecoder(source),
      class_count_(class_count < 0 ? 0 : (class_count > kMaxClassCount ? kMaxClassCount : class_count)) {}

void TypeDecBinary::get(char& c) {
    // A plain character straight from memory: the common case.
    if (error() == 0) {
        const unsigned char* p = source_->ready_bytes();
        if (p != source_->ready_bytes_end() && *p < 0x80) {
            c = static_cast<char>(*p);
            source_->skip_ready(p + 1);
            return;
        }
    }
    get_slowly(c);
}

// Handles what the quick path in get leaves: no ready byte, an error already set, an escape or a
// tag. On a source error c becomes 0; for a tag, c keeps the tag byte and the error is 9997.
void TypeDecBinary::get_slowly(char& c) {
    source_get(c);
    if (error() != 0) {
        c = 0;
        return;
    }
    auto b = static_cast<unsigned char>(c);
    if (b == kEscapeByte) {
        source_get(c);
        if (error() != 0) c = 0;
    } else if (b >= 0x80) {
        record_error(9997);  // a tagged value where a character belongs
    }
}

// Fills the buffer with up to n characters after unescaping and returns how many were stored. As
// each escape pair shrinks to one character, the outer loop asks the source again for what is
// still lacking. A tag byte ends the read with error 9997, but is itself stored and counted.
int TypeDecBinary::read(char* buffer, int n) {
    if (buffer == nullptr || n <= 0) return 0;
    int done = 0;
    while (done < n && error() == 0) {
        int got = source_->read(buffer + done, n - done);
        if (got <= 0) break;
        // Undo the escapes in place; the result never outgrows what was read.
        int end = done + got;
        // out trails i, as an escape uses two bytes and writes one, so writing never overtakes the
        // bytes still to be looked at.
        int out = done;
        for (int i = done; i < end; ++i) {
            auto b = static_cast<unsigned char>(buffer[i]);
            if (b < 0x80) {
                buffer[out++] = buffer[i];
            } else if (b == kEscapeByte) {
                char next = 0;
                if (i + 1 < end) {
                    next = buffer[++i];
                } else {
                    // The escape was the last byte of this piece, so its partner has to come from
                    // the source now; the next round would take it for a character or tag of its
                    // own.
                    source_get(next);
                    if (error() != 0) break;
                }
                buffer[out++] = next;
            } else {
                record_error(9997);
                buffer[out++] = buffer[i];
                break;
            }
        }
        done = out;
    }
    return done;
}

// Cursor over the ready bytes. It moves only its own p, so dropping it leaves the source where it
// was; the caller commits with skip_ready(p). Running out here means only that the ready bytes
// ended, not that the data did.
struct TypeDecBinary::InPlace {
    const unsigned char* p;
    const unsigned char* end;
    bool next(unsigned& b) {
        if (p == end) return false;
        b = *p++;
        return true;
    }
    bool take4(unsigned char* out) {
        if (end - p < 4) return false;
        std::memcpy(out, p, 4);
        p += 4;
        return true;
    }
};

// The same interface as InPlace, but each byte is really taken from the source and cannot be given
// back. When it reports the end, the source has already set its error.
struct TypeDecBinary::OneByOne {
    TypeDecBinary& d;
    bool next(unsigned& b) {
        char c = 0;
        d.source_get(c);
        if (d.error() != 0) return false;
        b = static_cast<unsigned char>(c);
        return true;
    }
    bool take4(unsigned char* out) { return d.source_read(reinterpret_cast<char*>(out), 4) == 4 && d.error() == 0; }
};

// Turns an outcome of the byte-by-byte way into a result. Only kBad needs an error of its own,
// since kEnded comes with the source's. It must not be used on an InPlace outcome, where kEnded is
// no error.
bool TypeDecBinary::settle(Decoded outcome) {
    if (outcome == Decoded::kBad) record_error(9997);
    return outcome == Decoded::kDone;
}

bool TypeDecBinary::read_tag(unsigned char& tag) {
    char c = 0;
    source_get(c);
    tag = static_cast<unsigned char>(c);
    return error() == 0;
}

// Builds a number from tag_bits bits of the tag and then groups of seven, lowest first; bit 0 of
// each byte says whether another follows. With tag_bits 4, the bytes 99 24 give 12 from the tag
// and 18 from the group: 12 + 18 * 16 = 300.
template <class Bytes>
[[gnu::always_inline]] inline TypeDecBinary::Decoded TypeDecBinary::decode_magnitude(Bytes& in, unsigned tag, int tag_bits, int max_bits,
                                                       unsigned long long& magnitude) {
    // Gathered in a local: through the reference, each group would wait on the last store.
    unsigned long long value = (tag >> 1) & ((1u << tag_bits) - 1);
    int shift = tag_bits;
    unsigned last = tag;
    while ((last & 1) != 0) {
        if (!in.next(last)) {
            magnitude = value;
            return Decoded::kEnded;
        }
        unsigned long long group = (last >> 1) & 127;
        // More groups than the value can have: the data is not a number.
        if (shift >= max_bits || (max_bits - shift < 7 && (group >> (max_bits - shift)) != 0)) {
            magnitude = value;
            return Decoded::kBad;
        }
        value |= group << shift;
        shift += 7;
    }
    magnitude = value;
    return Decoded::kDone;
}

bool TypeDecBinary::read_magnitude(unsigned char tag, int tag_bits, int max_bits, unsigned long long& magnitude) {
    OneByOne in{*this};
    return settle(decode_magnitude(in, tag, tag_bits, max_bits, magnitude));
}

// Shared by the quick and the slow way. v is written only on success, so the quick way can fail
// and be repeated without a trace. The sign sits in the tag, which leaves a negative number three
// bits there instead of four: EA is -5.
template <class Bytes>
[[gnu::always_inline]] inline TypeDecBinary::Decoded TypeDecBinary::decode_integer(Bytes& in, long long lowest, long long highest, long long& v) {
    unsigned tag = 0;
    if (!in.next(tag)) return Decoded::kEnded;
    bool negative;
    int tag_bits;
    if ((tag & 0xE0) == kIntegerTag) {
        negative = false;
        tag_bits = 4;
    } else if ((tag & 0xF0) == kNegativeTag) {
        negative = true;
        tag_bits = 3;
    } else {
        return Decoded::kBad;
    }
    unsigned long long magnitude = 0;
    Decoded got = decode_magnitude(in, tag, tag_bits, 64, magnitude);
    if (got != Decoded::kDone) return got;
    if (!negative) {
        if (magnitude > static_cast<unsigned long long>(highest)) return Decoded::kBad;
        v = static_cast<long long>(magnitude);
    } else {
        // Negating as unsigned keeps this defined for the lowest value of the type, whose
        // magnitude is one more than the highest: for INT_MIN the limit is 2^31. The same holds
        // for the negation of the magnitude below.
        if (magnitude > 0ULL - static_cast<unsigned long long>(lowest)) return Decoded::kBad;
        v = static_cast<long long>(0ULL - magnitude);
    }
    return Decoded::kDone;
}

bool TypeDecBinary::read_integer_slowly(long long lowest, long long highest, long long& v) {
    v = 0;
    OneByOne slow{*this};
    return settle(decode_integer(slow, lowest, highest, v));
}

[[gnu::always_inline]] inline bool TypeDecBinary::read_integer(long long lowest, long long highest, long long& v) {
    v = 0;
    if (error() != 0) return false;
    // A failure here, even a bad value, is not reported. The source has not moved, so the slow way
    // reads the same bytes again and records the error.
    InPlace fast{source_->ready_bytes(), source_->ready_bytes_end()};
    if (decode_integer(fast, lowest, highest, v) == Decoded::kDone) {
        source_->skip_ready(fast.p);
        return true;
    }
    return read_integer_slowly(lowest, highest, v);
}

// Moves p and sets v only on success; the caller still has to pass p to skip_ready. INT_MIN is
// left to the general way: its magnitude needs bit 31, while a negative tag and four groups hold 3
// + 28 = 31 bits.
[[gnu::always_inline]] inline bool TypeDecBinary::take_ready_int(const unsigned char*& p, const unsigned char* end,
                                                                  int& v) {
    // At most four groups after the tag, so that the magnitude stays below
    // 2^32. What does not fit an int, or is cut short, is left.
    if (p == end) return false;
    const unsigned tag = p[0];
    const bool negative = (tag & 0xF0) == kNegativeTag;
    if (!negative && (tag & 0xE0) != kIntegerTag) return false;
    const int tag_bits = negative ? 3 : 4;
    unsigned long long magnitude = (tag >> 1) & ((1u << tag_bits) - 1);
    int shift = tag_bits;
    unsigned last = tag;
    const unsigned char* q = p + 1;
    while ((last & 1) != 0 && q != end && shift <= 25) {
        last = *q++;
        magnitude |= static_cast<unsigned long long>((last >> 1) & 127u) << shift;
        shift += 7;
    }
    if ((last & 1) != 0 || magnitude > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return false;
    v = negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
    p = q;
    return true;
}

// Each length is tried only after the shorter one failed, so a test of the last byte's bit 0 is
// enough: the bytes before it are known to continue. Negative numbers have another tag and go
// straight to take_ready_int.
QORIStream& TypeDecBinary::operator>>(int& v) {
    // Counts, flags and versions mostly fit one or two bytes (below 2048):
    // taken first with nothing to save.
    if (error() == 0) {
        const unsigned char* p = source_->ready_bytes();
        const unsigned char* end = source_->ready_bytes_end();
        if (p != end && (p[0] & 0xE0) == kIntegerTag) {
            const unsigned low = (p[0] >> 1) & 0xF;
            if ((p[0] & 1) == 0) {
                v = static_cast<int>(low);
                source_->skip_ready(p + 1);
                return *this;
            }
            if (end - p >= 2 && (p[1] & 1) == 0) {
                v = static_cast<int>(low | ((p[1] >> 1) & 127u) << 4);
                source_->skip_ready(p + 2);
                return *this;
            }
            // Values scaled by 4096 mostly take three (below 2^18).
            if (end - p >= 3 && (p[2] & 1) == 0) {
                v = static_cast<int>(low | ((p[1] >> 1) & 127u) << 4 | ((p[2] >> 1) & 127u) << 11);
                source_->skip_ready(p + 3);
                return *this;
            }
            // And those below 2^25 four: ids and coordinates of drawings.
            if (end - p >= 4 && (p[3] & 1) == 0) {
                v = static_cast<int>(low | ((p[1] >> 1) & 127u) << 4 | ((p[2] >> 1) & 127u) << 11 |
                                     ((p[3] >> 1) & 127u) << 18);
                source_->skip_ready(p + 4);
                return *this;
            }
        }
        // The rest of the ints, signed ones too, while their bytes are ready.
        if (take_ready_int(p, end, v)) {
            source_->skip_ready(p);
            return *this;
        }
    }
    return read_int_in_general(v);
}

QORIStream& TypeDecBinary::read_int_in_general(int& v) {
    long long value = 0;
    read_integer(INT_MIN, INT_MAX, value);
    v = static_cast<int>(value);
    return *this;
}

// The limits follow the platform's long: where it has 32 bits, as on Windows, a larger number in
// the data is refused with 9997 rather than cut. On failure v is 0.
QORIStream& TypeDecBinary::operator>>(long& v) {
    long long value = 0;
    read_integer(LONG_MIN, LONG_MAX, value);
    v = static_cast<long>(value);
    return *this;
}

// The tag holds the exponent's sign in 0x10, the mantissa's sign in 0x08 and the exponent's low
// two bits in 0x06. Any exponent groups come next, then four raw mantissa bytes, highest first. C2
// 80 00 00 00 is 0.5 * 2^1 = 1; with the tag D2 it is 0.5 * 2^-1 = 0.25.
template <class Bytes>
[[gnu::always_inline]] inline TypeDecBinary::Decoded TypeDecBinary::decode_real(Bytes& in, double& v) {
    unsigned tag = 0;
    if (!in.next(tag)) return Decoded::kEnded;
    if ((tag & 0xE0) != kRealTag) return Decoded::kBad;
    unsigned long long exponent = 0;
    Decoded got = decode_magnitude(in, tag, 2, 16, exponent);
    if (got != Decoded::kDone) return got;
    // Keeps the exponent small enough for the cast to int and for ldexp; 16 bits alone would let
    // 65535 through.
    if (exponent > kLargestExponent) return Decoded::kBad;
    unsigned char bytes[4];
    // Short of its mantissa: the source's error says why.
    if (!in.take4(bytes)) return Decoded::kEnded;
    // The 32 mantissa bits as one integer scaled by 2^-32: exactly the sum of
    // each byte's fraction, with one conversion instead of four.
    const std::uint32_t bits = (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) |
                               (std::uint32_t(bytes[2]) << 8) | std::uint32_t(bytes[3]);
    double mantissa = static_cast<double>(bits) * 0x1p-32;
    if ((tag & 0x08) != 0) mantissa = -mantissa;
    int e = static_cast<int>(exponent);
    if ((tag & 0x10) != 0) e = -e;
    // Scaling by a normal power of two rounds once, as ldexp does: the same value.
    double value = e >= -1022 && e <= 1023 ? mantissa * std::bit_cast<double>(std::uint64_t(e + 1023) << 52)
                                           : std::ldexp(mantissa, e);
    if (!std::isfinite(value)) return Decoded::kBad;
    v = value;
    return Decoded::kDone;
}

QORIStream& TypeDecBinary::operator>>(double& v) {
    v = 0;
    if (error() != 0) return *this;
    double value = 0;
    InPlace fast{source_->ready_bytes(), source_->ready_bytes_end()};
    if (decode_real(fast, value) == Decoded::kDone) {
        source_->skip_ready(fast.p);
        v = value;
        return *this;
    }
    read_real_slowly(v);
    return *this;
}

void TypeDecBinary::read_real_slowly(double& v) {
    double value = 0;
    OneByOne slow{*this};
    if (settle(decode_real(slow, value))) v = value;
}

// The range is tested before the cast, because converting a double that float cannot represent is
// undefined. A value out of range gives 0 and error 9997.
QORIStream& TypeDecBinary::operator>>(float& v) {
    double d = 0;
    *this >> d;
    if (d > FLT_MAX || d < -FLT_MAX) {
        record_error(9997);
        d = 0;
    }
    v = static_cast<float>(d);
    return *this;
}

// Reads the tag and length of a string or block. The mask picks the bits that must equal tag_low,
// and tag_bits says how many length bits the tag holds: for a block, F5 04 is 2 + 2 * 4 = 10.
// Lengths above INT_MAX are refused; on any failure length is 0.
bool TypeDecBinary::read_length(unsigned char tag_low, unsigned char tag_mask, int tag_bits, int& length) {
    length = 0;
    if (error() != 0) return false;
    unsigned char tag = 0;
    if (!read_tag(tag)) return false;
    if ((tag & tag_mask) != tag_low) {
        record_error(9997);
        return false;
    }
    unsigned long long magnitude = 0;
    if (!read_magnitude(tag, tag_bits, 32, magnitude)) return false;
    if (magnitude > static_cast<unsigned long long>(INT_MAX)) {
        record_error(9997);
        return false;
    }
    length = static_cast<int>(magnitude);
    return true;
}

// Sets too_long instead of recording an error, as the two callers report it with different codes.
// The characters are then still unread in the source, so the caller has to stop the stream. The
// text itself is taken raw, without undoing escapes, since the length already marks its end.
bool TypeDecBinary::read_string_into(char* buffer, std::size_t capacity, int& length, bool& too_long) {
    too_long = false;
    if (capacity == 0) {
        // Not even the NUL fits: only a string tag can be told apart from garbage.
        if (read_length(kStringTag, 0xE0, 4, length)) too_long = true;
        return false;
    }
    buffer[0] = '\0';
    if (!read_length(kStringTag, 0xE0, 4, length)) return false;
    if (static_cast<std::size_t>(length) > capacity - 1) {
        too_long = true;
        return false;
    }
    int got = length > 0 ? source_->read(buffer, length) : 0;
    if (got < 0) got = 0;
    buffer[got] = '\0';
    return error() == 0;
}

QORIStream& TypeDecBinary::read_cstring(char* buffer, std::size_t capacity) {
    // A null buffer counts as no room at all, so it is never written to; a string in the data then
    // gives 9997, even an empty one.
    if (buffer == nullptr) capacity = 0;
    int length = 0;
    bool too_long = false;
    if (!read_string_into(buffer, capacity, length, too_long) && too_long) record_error(9997);
    return *this;
}

// The tag and length are read before the block is touched, so a wrong tag leaves it as it was. A
// fixed block is asked for its full length at once and may refuse it, which is error 9997.
QORIStream& TypeDecBinary::operator>>(ByteBuffer& block) {
    int length = 0;
    if (!read_length(kBlockTag, 0xF8, 2, length)) return *this;
    // Grown as the bytes come, so that a length no data backs costs nothing.
    int room = (block.is_fixed() || length <= kBlockGrowth) ? length : kBlockGrowth;
    if (!block.resize(room)) {
        record_error(9997);
        return *this;
    }
    int done = 0;
    while (done < length && error() == 0) {
        if (done == room) {
            // Doubles until the length is near. A length of 200000 goes from 65536 to 131072 to
            // 200000. Comparing the difference first keeps 2 * room below the length, so it cannot
            // overflow.
            room = (length - room > room) ? 2 * room : length;
            if (!block.resize(room)) {
                record_error(9997);
                return *this;
            }
        }
        int got = source_->read(block.chars() + done, room - done);
        if (got <= 0) break;
        done += got;
    }
    return *this;
}

TypeDecBinary::ClassEntry* TypeDecBinary::class_entry(int index) {
    if (index >= 0 && static_cast<size_t>(index) < classes_.size()) return &classes_[static_cast<size_t>(index)];
    return new_class_entry(index);
}

// Reached only for an index that classes_ does not hold yet, so the resize only grows it. Entries
// in between stay without a descriptor until a record brings their name.
TypeDecBinary::ClassEntry* TypeDecBinary::new_class_entry(int index) {
    if (index >= 0 && index < class_count_) {
        try {
            classes_.resize(static_cast<size_t>(index) + 1);
            return &classes_[static_cast<size_t>(index)];
        } catch (const std::bad_alloc&) {
        }
    }
    codec::write_stderr(codec::task_name() + ": File contains class index " + std::to_string(index) +
                        " outside its class count " + std::to_string(class_count_) + "\n");
    record_error(9998);
    return nullptr;
}

// Called for an entry that has no descriptor yet; the name follows the index in the data. An
// unknown name gives 10004, an overlong one 9998. The error test before the 10004 message keeps
// one failure from being reported twice.
ClassDescriptor* TypeDecBinary::read_class_name(ClassEntry& entry) {
    char name[kClassNameBuffer] = "";
    int length = 0;
    bool too_long = false;
    if (read_string_into(name, kClassNameBuffer, length, too_long)) {
        if (ClassDescriptor* d = lookup_class(name)) {
            entry.descriptor = d;
            // Forgets any accepted base class, so that accept_class checks this class afresh.
            entry.derives_from_index = -1;
        }
    } else if (too_long) {
        codec::write_stderr(codec::task_name() + ": File contains a class name of " + std::to_string(length) +
                            " characters\n");
        record_error(9998);
    }
    if (error() == 0 && entry.descriptor == nullptr) {
        codec::write_stderr(codec::task_name() + ": File contains unrecognised class, " + name + "\n");
        record_error(10004);
    }
    return error() == 0 ? entry.descriptor : nullptr;
}

// Remembers the requested class in the entry, so later records of the same pair skip the
// derivation check. Only the last accepted class is kept: requests alternating between two base
// classes are checked each time, with the same result.
bool TypeDecBinary::accept_class(ClassEntry& entry, ClassDescriptor* r) {
    ClassDescriptor* d = entry.descriptor;
    if (derives_from(d, r)) {
        entry.derives_from_index = r->index();
        return true;
    }
    codec::write_stderr(codec::task_name() + ": File contains class, " + d->name().c_str() + ", that is not a " +
                        "sub-class of requested class, " + r->name().c_str() + "\n");
    record_error(9998);
    return false;
}

// Reads on after the '#' has been taken: index, name if new, check against r, then the body. The
// body gets d and not the entry, since records nested in it may resize classes_ while it is read.
[[gnu::always_inline]] inline QORObject* TypeDecBinary::read_class_record(ClassDescriptor* r) {
    long long index = -1;
    if (!read_integer(INT_MIN, INT_MAX, index)) return nullptr;
    ClassEntry* entry = class_entry(static_cast<int>(index));
    if (entry == nullptr) return nullptr;
    // Only the first record of a class carries its name.
    ClassDescriptor* d = entry->descriptor;
    if (d == nullptr && (d = read_class_name(*entry)) == nullptr) return nullptr;
    if (d->index() != r->index() && entry->derives_from_index != r->index() && !accept_class(*entry, r))
        return nullptr;
    return read_record_body(d);
}

// Takes one character without comparing it, and clears whatever error that raises. It must
// therefore be called only when no error is pending, or an error from the body would be wiped out
// too.
[[gnu::always_inline]] inline void TypeDecBinary::take_record_end() {
    // The closing '}'. A stream may end without it.
    char c = 0;
    get(c);
    if (error() != 0) set_error(0);
}

void TypeDecBinary::finish_record() { take_record_end(); }

[[gnu::always_inline]] inline QORObject* TypeDecBinary::read_record_body(ClassDescriptor* d) {
    // The read function straight from the descriptor; without one, the
    // descriptor's own read loads its library or reports.
    QORReadFunction read_fn = d->read_fn();
    QORObject* result = read_fn != nullptr ? read_fn(*this) : d->read_object(*this);
    if (error() == 0) take_record_end();
    return result;
}

// Recognises '#' and a class index of one or two bytes, so below 2048, for a class whose name has
// been read. It only looks: next is where the body starts, and the source moves when the caller
// skips to it. 23 89 06 is class 4 + 3 * 16 = 52.
[[gnu::always_inline]] inline const TypeDecBinary::ClassEntry* TypeDecBinary::ready_record_opening(
    const unsigned char*& next) const {
    const unsigned char* p = source_->ready_bytes();
    const unsigned char* end = source_->ready_bytes_end();
    if (end - p < 2 || p[0] != '#' || (p[1] & 0xE0) != kIntegerTag) return nullptr;
    unsigned index = (p[1] >> 1) & 0xF;
    next = p + 2;
    if ((p[1] & 1) != 0) {
        if (end - p < 3 || (p[2] & 1) != 0) return nullptr;
        index |= ((p[2] >> 1) & 127u) << 4;
        next = p + 3;
    }
    if (index >= classes_.size() || classes_[index].descriptor == nullptr) return nullptr;
    return &classes_[index];
}

// Accepts only d itself, not a class derived from it. On true the opening is gone and the body is
// still to be read; on false nothing was taken.
bool TypeDecBinary::take_record_opening(const ClassDescriptor* d) {
    // The rest goes the general way.
    const unsigned char* next = nullptr;
    const ClassEntry* entry = ready_record_opening(next);
    if (entry == nullptr || entry->descriptor != d) return false;
    source_->skip_ready(next);
    return true;
}

// Reads a whole record of n integers without calling the class's read function. On false the
// source has not moved, but some of values may already be overwritten, so the caller must not use
// them.
bool TypeDecBinary::read_int_record(const ClassDescriptor* d, int objects, int* values, int n) {
    // Parsed where the bytes lie and taken only once all is there; any doubt
    // leaves the record to the general way, untouched.
    if (!may_take_whole(d)) return false;
    const unsigned char* p = nullptr;
    const ClassEntry* entry = ready_record_opening(p);
    if (entry == nullptr || entry->descriptor != d) return false;
    const unsigned char* end = source_->ready_bytes_end();
    for (int i = 0; i < n; ++i) {
        // Flags and values scaled by 4096 mostly take one or two bytes.
        if (p != end && (p[0] & 0xE1) == kIntegerTag) {
            values[i] = static_cast<int>((p[0] >> 1) & 0xF);
            ++p;
        } else if (end - p >= 2 && (p[0] & 0xE1) == (kIntegerTag | 1) && (p[1] & 1) == 0) {
            values[i] = static_cast<int>(((p[0] >> 1) & 0xF) | ((p[1] >> 1) & 127u) << 4);
            p += 2;
        } else if (!take_ready_int(p, end, values[i])) {
            return false;
        }
    }
    // The record's end as take_record_end takes it: any plain character.
    if (p == end || *p >= 0x80) return false;
    source_->skip_ready(p + 1);
    // Done only after the bytes are taken, so that a refused record leaves this bookkeeping
    // untouched for the general way.
    add_unreachable(objects);
    set_last_was_back_reference(false);
    return true;
}

// A null result with no error is a null reference; only error() tells it from a failure.
// back_reference_read is not set on the quick paths, so the caller has to pass it in as false.
QORObject* TypeDecBinary::read_record(ClassDescriptor* r, bool& back_reference_read) {
    // The common record, taken whole while its opening lies in the source's
    // memory: of a class named before and known to be r or to derive from it.
    // Anything else but a null reference, or any doubt, reads it the general
    // way below.
    if (error() == 0) {
        const unsigned char* next = nullptr;
        const ClassEntry* entry = ready_record_opening(next);
        if (entry != nullptr &&
            (entry->descriptor->index() == r->index() || entry->derives_from_index == r->index())) {
            source_->skip_ready(next);
            return read_record_body(entry->descriptor);
        }
        // A null reference, as common: its one character.
        const unsigned char* p = source_->ready_bytes();
        if (p != source_->ready_bytes_end() && *p == '*') {
            source_->skip_ready(p + 1);
            return nullptr;
        }
    }
    return read_record_in_general(r, back_reference_read);
}

// Takes the delimiter and branches on it: '#' opens a record, '*' is a null reference and '@'
// precedes the number of an object read earlier. Other characters stop the stream with 9998.
QORObject* TypeDecBinary::read_record_in_general(ClassDescriptor* r, bool& back_reference_read) {
    char c = 0;
    get(c);
    // With an error, the data ended or was not a delimiter; the source's error says which.
    if (error() != 0) return nullptr;
    if (c == '#') return read_class_record(r);
    if (c == '*') return nullptr;
    if (c == '@') {
        int n = 0;
        *this >> n;
        if (error() != 0) return nullptr;
        QORObject* result = back_reference(n);
        if (result == nullptr) {
            program_error_stream(kSource, 529) << codec::task_name() << "Loading pointer to an unknown object\n";
            record_error(9998);
            return nullptr;
        }
        // The object found may be of a class that does not suit r, so it is passed through this
        // check, and the flag is set only if an object remains.
        result = accept_back_reference(result, r);
        back_reference_read = result != nullptr;
        return result;
    }
    program_error_stream(kSource, 539) << codec::task_name() << ": Unrecognised delimeter '" << c
                                       << "' read from file\n";
    record_error(9998);
    return nullptr;
}
