// Decompressing byte source for the compressed object-stream bodies ("@QOR-CMP:"
// and "@QOR-BCM:"): LZW codes of 9 to 16 bits packed from the lowest bit, a
// dummy first code 10, and, from stream version 58, a table reset at 65535
// entries. Damaged data (a code the table cannot hold yet, output beyond the
// limit) sets error 10000 on the compressed source instead of decoding further.
#pragma once
#include <cstdint>
#include <memory>

#include "QORStream.h"

class LZWSource : public ByteSource {
public:
    // Output allowed by default: far above any stored stream, far below what a
    // damaged stream could make a reader allocate.
    static constexpr long long kDefaultOutputLimit = 1LL << 30;

    // Does not own compressed; reads the dummy first code at once.
    LZWSource(ByteSource& compressed, int version);
    ~LZWSource() override;
    LZWSource(const LZWSource&) = delete;
    LZWSource& operator=(const LZWSource&) = delete;

    // The compressed source's name and error cell: the LZW source has none.
    const char* name() const override { return source_.name(); }
    void set_error(int code) override { source_.set_error(code); }
    int error() const override { return source_.error(); }
    int* error_ref() override { return source_.error_ref(); }
    int tell() override { return -1; }
    int seek(int) override { return -1; }
    // Decoded bytes waiting to be delivered.
    int lookahead_count() const override { return static_cast<int>(head_ - out_); }
    void get(char& c) override;
    int read(char* buffer, int n) override;

    // Total decoded bytes after which the source fails with error 10000.
    void set_output_limit(long long bytes) { output_limit_ = bytes; }
    long long delivered() const { return out_; }

private:
    // The next code of n bits, or -1 when the compressed source fails.
    int read_code(int n);
    // Decodes one code into the history; false when nothing could be decoded.
    bool decode_one();
    // Makes room for one more string at the history's head.
    void make_room();
    // Writes the string of code (length bytes) at the history's head.
    void put_string(int code, int length);
    void walk_chain(int code, char* out, int length) const;
    int string_length(int code) const;
    void fail() { source_.set_error_if_none(STREAM_BAD_READ_LZW_DUMMY_CHAR_ERROR); }

    ByteSource& source_;
    const int* error_cell_;  // the compressed source's
    bool reset_when_full_;
    std::unique_ptr<std::uint16_t[]> prefix_;
    std::unique_ptr<std::uint16_t[]> length_;
    std::unique_ptr<std::uint8_t[]> char_;
    std::unique_ptr<std::uint8_t[]> first_;
    // Where each entry's string was last decoded (absolute output offset), so
    // that it is copied rather than rebuilt link by link; -1 when never decoded.
    std::unique_ptr<long long[]> where_;
    // Recent output: bytes [base_, head_) of the decoded data, of which those
    // from out_ on wait for the reader.
    std::unique_ptr<char[]> history_;
    long long base_ = 0;
    long long head_ = 0;
    long long out_ = 0;
    long long previous_at_ = -1;  // where the previous code's string starts
    int width_ = 9;
    int next_ = 256;
    int previous_ = 0;
    bool restart_ = false;  // table was reset: the next code is a plain character
    std::uint32_t bits_ = 0;
    int bit_count_ = 0;
    long long output_limit_ = kDefaultOutputLimit;
};
