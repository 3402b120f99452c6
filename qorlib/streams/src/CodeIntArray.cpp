/*
 * Stores arrays of 16-bit values as a method number, a count and a block of packed bytes, and
 * reads them back. Small values take one byte and the largest take three. An array known in full
 * is packed into one buffer, while the builder collects values one at a time in a chain of blocks
 * and joins them when stored. Both write the same three fields in the same order, which
 * code_int_array_read relies on.
 */
#include "CodeIntArray.h"

#include <new>
#include <ostream>

#include "ByteBuffer.h"
#include "ByteChain.h"
#include "ProgramError.h"
#include "QORIStream.h"
#include "QOROStream.h"

// Writes seven bits per byte, lowest group first, with the top bit set while more follow. 300
// (0x12C) becomes AC 02 and 65535 becomes FF FF 03, so out needs room for three bytes.
int code_int_pack(std::uint16_t v, unsigned char* out) {
    int n = 0;
    unsigned rest = v;
    while (rest >= 0x80) {
        out[n++] = static_cast<unsigned char>(0x80 | (rest & 0x7F));
        rest >>= 7;
    }
    out[n++] = static_cast<unsigned char>(rest);
    return n;
}

bool code_int_unpack(const unsigned char* bytes, int n, std::uint16_t* values, int count) {
    int at = 0;
    for (int i = 0; i < count; ++i) {
        unsigned value = 0;
        int shift = 0;
        for (;;) {
            if (at >= n) return false;
            const unsigned char b = bytes[at++];
            // Undoes the packing: AC 02 gives 0x2C, then 2 shifted left by 7, which is 44 + 256 =
            // 300.
            value |= static_cast<unsigned>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
            shift += 7;
            if (shift > 14) return false;  // a fourth group: no 16-bit value has one
        }
        // Three groups can hold 21 bits, so FF FF 7F gets through the shift test and has to be
        // refused here.
        if (value > 0xFFFF) return false;
        values[i] = static_cast<std::uint16_t>(value);
    }
    return true;
}

void code_int_array_store(const std::uint16_t* values, int count, QOROStream& out, long method) {
    ByteBuffer packed;
    if (method == 0 && count > 0 && values) {
        // Reserve the worst case of three bytes per value. The division keeps count * 3 from
        // overflowing an int; the buffer is cut to the bytes really used after packing.
        if (count > 0x7fffffff / 3 || !packed.resize(count * 3)) {
            out.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
            return;
        }
        int used = 0;
        for (int i = 0; i < count; ++i) used += code_int_pack(values[i], packed.data() + used);
        packed.resize(used);
    } else if (method != 0) {
        program_error_stream("\\qorlib\\streams\\src\\CodeIntArray", 194)
            << "Unknown coding_method " << method << "\n";
    }
    out << method;
    out << count;
    out << packed;
}

// All three fields are read before any is judged, so the stream has moved past the array even when
// the method is unknown. The caller's count stays 0 unless decoding succeeds.
std::unique_ptr<std::uint16_t[]> code_int_array_read(QORIStream& in, int* count, long* method) {
    long m = 0;
    int n = 0;
    ByteBuffer packed;
    in >> m;
    in >> n;
    in >> packed;
    if (method) *method = m;
    if (count) *count = 0;
    if (m != 0) {
        program_error_stream("\\qorlib\\streams\\src\\CodeIntArray", 259) << "Unknown coding_method " << m << "\n";
        return nullptr;
    }
    if (in.error() != 0) return nullptr;
    // Every value takes at least one byte, so the block bounds the count.
    if (n < 0 || n > packed.length()) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return nullptr;
    }
    // At least one element is allocated, so an empty array comes back as a non-null pointer and
    // null keeps meaning failure.
    std::unique_ptr<std::uint16_t[]> values(new (std::nothrow) std::uint16_t[n > 0 ? n : 1]);
    if (!values || !code_int_unpack(packed.data(), packed.length(), values.get(), n)) {
        in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return nullptr;
    }
    if (count) *count = n;
    return values;
}

CodeIntArrayBuilder::CodeIntArrayBuilder(long method)
    : method_(method), writer_(new (std::nothrow) ChainWriter(8192, 32768)) {}

CodeIntArrayBuilder::~CodeIntArrayBuilder() = default;

void CodeIntArrayBuilder::add(std::uint16_t value) {
    if (method_ == 0 && writer_) {
        unsigned char bytes[3];
        const int n = code_int_pack(value, bytes);
        writer_->write(reinterpret_cast<const char*>(bytes), n);
    }
    ++count_;
}

void CodeIntArrayBuilder::store(QOROStream& out) {
    std::unique_ptr<ByteBuffer> bytes;
    if (writer_) {
        // The chain must be closed before its blocks are read back. A writer error leaves bytes
        // null, and nothing of the array is then written to out.
        writer_->close();
        if (writer_->error() == 0) bytes = ChainReader(writer_->first_block(), false).contents();
    }
    if (!bytes) {
        // The packed bytes were lost (out of memory): the array cannot be written.
        out.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
        return;
    }
    out << method_;
    out << count_;
    out << *bytes;
}
