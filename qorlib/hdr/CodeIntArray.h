// Compact stream form of arrays of unsigned 16-bit integers (the run-length
// data of painted-drawing layers): a coding method (long), the count (int) and
// one byte block. Method 0 packs each value as 7-bit groups, lowest first, the
// high bit of a byte saying that another group follows.
#pragma once
#include <cstdint>
#include <memory>

class ChainWriter;
class QORIStream;
class QOROStream;

// Packs v with method 0 into out (room for 3 bytes); returns the bytes used.
int code_int_pack(std::uint16_t v, unsigned char* out);
// Unpacks count values of method 0 from bytes[0, n). False, with values
// undefined, when the bytes end early or a value has more than 16 bits.
bool code_int_unpack(const unsigned char* bytes, int n, std::uint16_t* values, int count);

// Writes method, count and the packed values. An unknown method is reported on
// the program-error stream and writes an empty block.
void code_int_array_store(const std::uint16_t* values, int count, QOROStream& out, long method = 0);
// Reads an array written by code_int_array_store: a new array of *count values,
// or null for an unknown method, a stream error or packed bytes that do not
// hold count values (error 9997 then).
std::unique_ptr<std::uint16_t[]> code_int_array_read(QORIStream& in, int* count, long* method = nullptr);

// Packs values as they come, for arrays whose length is not known in advance.
class CodeIntArrayBuilder {
public:
    explicit CodeIntArrayBuilder(long method = 0);
    ~CodeIntArrayBuilder();
    CodeIntArrayBuilder(const CodeIntArrayBuilder&) = delete;
    CodeIntArrayBuilder& operator=(const CodeIntArrayBuilder&) = delete;

    void add(std::uint16_t value);
    // Writes method, count and the packed bytes, as code_int_array_store does.
    void store(QOROStream& out);
    int count() const { return count_; }

private:
    long method_;
    std::unique_ptr<ChainWriter> writer_;
    int count_ = 0;
};
