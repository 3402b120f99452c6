// Text type decoders: read the forms the text encoders write, token by token
// (a token ends at white space), in the "C" form whatever the process locale.
// TypeDecTextSpaced, the decoder of every text stream with a header, takes one
// separator character after each number and byte block; TypeDecTextNoSpc
// (plain streams) takes none. Malformed numbers set error 9999.
#pragma once
#include "TypeDecoder.h"

class TypeDecTextNoSpc : public TypeDecoder {
public:
    explicit TypeDecTextNoSpc(ByteSource* source) : TypeDecTextNoSpc(source, false) {}

    void drop_lookahead() override { has_lookahead_ = false; }
    int lookahead_count() const override { return has_lookahead_ ? 1 : 0; }
    void get(char& c) override;
    int read(char* buffer, int n) override;

    QORObject* read_record(ClassDescriptor* r, bool& back_reference_read) override;
    using QORIStream::operator>>;
    QORIStream& operator>>(ByteBuffer& block) override;
    // A token into the caller's buffer. With max_string_length set (for this one
    // read, then back to 0), a longer token is cut there and goes on in the next
    // read; a token longer than the buffer holds sets 9997.
    QORIStream& read_cstring(char* buffer, std::size_t capacity) override;
    QORIStream& operator>>(float& v) override;
    QORIStream& operator>>(double& v) override;
    QORIStream& operator>>(long& v) override;
    QORIStream& operator>>(int& v) override;

    int max_string_length() const override { return max_string_length_; }
    int set_max_string_length(int n) override;

    // Longest tokens of numbers: integers and reals.
    static constexpr int kIntegerToken = 12;
    static constexpr int kRealToken = 30;

protected:
    TypeDecTextNoSpc(ByteSource* source, bool spaced);

private:
    // Reads one token into buffer (limit characters at most, 0 for no limit)
    // and ends it with a NUL; answers its length. With check_overlong, a token
    // cut at the limit whose next character is not white space is reported
    // through overlong (that character becomes the lookahead).
    int read_token(char* buffer, int limit, bool check_overlong = false, bool* overlong = nullptr);
    // A number token into buffer (size limit + 1); false when it was too long.
    bool read_number_token(char* buffer, int limit);
    void read_separator();
    void bad_number();

    char lookahead_ = 0;
    bool has_lookahead_ = false;
    bool spaced_;
    int max_string_length_ = 0;
};

class TypeDecTextSpaced : public TypeDecTextNoSpc {
public:
    explicit TypeDecTextSpaced(ByteSource* source) : TypeDecTextNoSpc(source, true) {}
};
