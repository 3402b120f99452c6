// A byte sink into a block of memory (a ByteBuffer, owned or only viewed). A
// plain writer cannot grow: writing past the end is error -1 (ChainWriter grows).
#pragma once
#include "ByteBuffer.h"
#include "QORStream.h"

class ByteWriter : public ByteSink {
public:
    ByteWriter() = default;
    ByteWriter(ByteBuffer* buffer, bool owns);
    ~ByteWriter() override;
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    // Frees a previously owned buffer, then writes buffer from its start; the
    // first high_water bytes count as written already.
    void attach(ByteBuffer* buffer, int high_water, bool owns);

    const char* name() const override { return nullptr; }
    int tell() override;
    int seek(int pos) override;
    void close() override;
    int copy_from(ByteSource& source, int n) override;
    int copy_char_from(ByteSource& source) override;
    void put(char c) override;
    int write(const char* buffer, int n) override;

    // Called with error -1 set when needed more bytes do not fit; a writer that
    // can grow moves to new room and clears the error.
    virtual void overflow(int needed) { (void)needed; }
    virtual char* data() const { return start_; }
    // Bytes written: the furthest point reached, even after seeking back.
    virtual int size() const;

    bool is_closed() const { return closed_; }

protected:
    // Writes [data, data + n) from its start; high_water bytes count as written.
    void attach_range(char* data, int n, int high_water);
    // Bytes used in the current block.
    int used() const;

private:
    void drop_buffer();
    ByteBuffer* buffer_ = nullptr;
    bool owns_ = false;
    // The next byte written goes to room_; the block ends at room_end_ while
    // the writer is open.
    char* start_ = nullptr;
    char* high_water_ = nullptr;
    bool closed_ = false;
};
