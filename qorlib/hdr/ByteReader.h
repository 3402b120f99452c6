// A byte source over a block of memory (a ByteSpan, owned or only viewed):
// the source under memory object streams and in-memory decoders.
#pragma once
#include "ByteBuffer.h"
#include "QORStream.h"

class ByteReader : public ByteSource {
public:
    ByteReader() = default;
    ByteReader(ByteSpan* span, bool owns);
    // Reads n bytes of the caller's memory, which must outlive the reader.
    ByteReader(const void* data, int n);
    ~ByteReader() override;
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // Frees a previously owned span, then reads span from its start.
    void attach(ByteSpan* span, bool owns);

    const char* name() const override { return nullptr; }
    void set_error(int code) override { error_ = code; }
    int error() const override { return error_; }
    int* error_ref() override { return &error_; }
    int tell() override;
    int seek(int pos) override;
    int copy_to(ByteSink& sink, int n) override;
    int copy_char_to(ByteSink& sink) override;
    void get(char& c) override;
    int read(char* buffer, int n) override;

    // Moves on to the next block of memory, clearing the error when there is one.
    virtual void next_block() {}
    virtual const char* data() const { return start_; }
    virtual int size() const { return static_cast<int>(ready_end_ - start_); }

    // Bytes left in the current block.
    int available() const { return static_cast<int>(ready_end_ - ready_); }

protected:
    // Reads [data, data + n) from its start with no error; the span stays.
    void attach_range(const char* data, int n);

private:
    void drop_span();
    ByteSpan* span_ = nullptr;
    bool owns_ = false;
    // The current block is [start_, ready_end_); reads go on from ready_.
    const char* start_ = nullptr;
    int error_ = 0;
};
