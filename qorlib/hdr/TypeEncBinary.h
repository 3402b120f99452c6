// Binary type encoder: every number, string and byte block starts with a tag
// byte whose high bits say what follows and whose low bits carry the first bits
// of the value; integers take as many bytes as their magnitude needs. Object
// records are '#', the class index, the class name with the first record of
// its class, the members and '}'; '@' n is a back reference and '*' null.
#pragma once
#include "TypeEncoder.h"

class TypeEncBinary final : public TypeEncoder {
public:
    explicit TypeEncBinary(ByteSink* sink) : TypeEncoder(sink) {}

    // Bytes of 0x80 and above go out behind the escape byte 0xFF.
    void put(char c) override;
    int write(const char* buffer, int n) override;

    using TypeEncoder::operator<<;
    QOROStream& operator<<(const ByteBuffer& block) override;
    QOROStream& operator<<(const char* text) override;
    QOROStream& operator<<(float v) override;
    QOROStream& operator<<(double v) override;
    QOROStream& operator<<(long v) override;
    QOROStream& operator<<(int v) override;

    // Tag bytes (the top bits of the first byte).
    static constexpr unsigned char kIntegerTag = 0x80;
    static constexpr unsigned char kStringTag = 0xA0;
    static constexpr unsigned char kRealTag = 0xC0;
    static constexpr unsigned char kNegativeTag = 0xE0;
    static constexpr unsigned char kBlockTag = 0xF0;
    static constexpr unsigned char kEscape = 0xFF;

    // Writes the tagged form of a magnitude into out (at least 11 bytes):
    // tag_bits low bits in the tag, then 7-bit groups. Answers the byte count.
    static int encode(unsigned char tag, int tag_bits, unsigned long long magnitude, unsigned char* out);

protected:
    void write_null_reference() override;
    void write_back_reference(int number) override;
    void begin_record(const ClassDescriptor& d) override;
    void end_record() override;

private:
    // Room for n bytes straight in the sink's memory, or null: the bytes then
    // go through the sink's put and write.
    unsigned char* room(int n) const {
        char* at = sink_->room_bytes();
        return error() == 0 && sink_->room_bytes_end() - at >= n ? reinterpret_cast<unsigned char*>(at) : nullptr;
    }
    void put_plain(char c);
    void write_integer(long long v);
    void write_counted(unsigned char tag, int tag_bits, const char* bytes, int n);
};
