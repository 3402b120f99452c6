// Object output streams with a header: a tag naming the encoding, the version
// in decimal and, from version 57, an index table, followed by the body in the
// stream's type codec. A stream begun with the default version has it lowered
// at close to the highest version its classes need. QOROFileStream writes
// "@QOR-ASCII:" text streams, BinaryOStream "@QOR-BIN:" binary streams.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "EncoderOStream.h"

class HeaderOStream : public EncoderOStream {
public:
    using EncoderFactory = TypeEncoder* (*)(ByteSink* sink);

    static constexpr int kDefaultVersion = 161;
    // Streams of this version and later carry an index table.
    static constexpr int kIndexVersion = 57;

    ~HeaderOStream() override;
    HeaderOStream(const HeaderOStream&) = delete;
    HeaderOStream& operator=(const HeaderOStream&) = delete;

    const char* name() const override;
    void set_error(int code) override { *error_cell_ = code; }
    int error() const override { return *error_cell_; }
    int* error_ref() override { return error_cell_; }
    // Positions belong to the sink.
    int tell() override { return -1; }
    int seek(int) override { return -1; }

    // Finishes the stream once: rewrites a defaulted version and the index
    // table, then closes an owned sink (a file sink makes the file final only
    // when there is no error) or flushes one that is not owned.
    void close() override;
    void flush() override;
    int needed_version() const override;

    int version() const { return version_; }
    bool is_closed() const { return closed_; }
    ByteSink* sink() const { return sink_; }
    // Bytes from the start of the stream to the end of the index table.
    int header_length() const { return header_length_; }

protected:
    HeaderOStream() = default;
    bool writable() const override { return !closed_ && encoder_ != nullptr; }
    // Writes the header. index_size 1 gives the empty index table; a negative
    // version means the default, to be lowered at close.
    void begin(ByteSink* sink, const char* tag, const std::string& after_version, EncoderFactory factory,
               bool owns_sink, int index_size, int version);

private:
    void write_decimal(int value, int min_digits);

    std::unique_ptr<ByteSink> null_sink_;
    ByteSink* sink_ = nullptr;
    bool owns_sink_ = false;
    bool version_defaulted_ = false;
    int start_position_ = 0;
    int version_position_ = 0;
    int version_ = 0;
    int version_digits_ = 0;
    int index_capacity_ = 0;
    int index_used_ = 0;
    std::vector<int> index_entries_;
    EncoderFactory index_encoder_factory_ = nullptr;
    int index_position_ = 0;
    int header_length_ = 0;
    bool closed_ = false;
    int* error_cell_ = nullptr;
};

// "@QOR-ASCII:" streams: the spaced text codec.
class QOROFileStream : public HeaderOStream {
public:
    explicit QOROFileStream(const char* path, int index_size = 1, int version = -1);
    QOROFileStream(ByteSink* sink, bool owns_sink, int index_size = 1, int version = -1);
    ~QOROFileStream() override;
};

// "@QOR-BIN:" streams: the binary codec; the header adds the number of
// registered classes, which bounds the class indexes of the records.
class BinaryOStream : public HeaderOStream {
public:
    explicit BinaryOStream(const char* path, int index_size = 1, int version = -1);
    BinaryOStream(ByteSink* sink, bool owns_sink, int index_size = 1, int version = -1);
    ~BinaryOStream() override;

protected:
    // For kinds of binary stream that choose their own sink (enclosures).
    BinaryOStream() = default;
    void begin_binary(ByteSink* sink, bool owns_sink, int index_size, int version);
};

// Writes object as the one object of a binary stream at path. The file is
// replaced only when written whole; otherwise the stream's report (naming the
// file and the reason) is alerted, what was there stays, and false returned.
bool save_binary_object_file(const char* path, const QORObject* object);

// The encoders the header streams make.
TypeEncoder* make_text_stream_encoder(ByteSink* sink);
TypeEncoder* make_binary_stream_encoder(ByteSink* sink);
