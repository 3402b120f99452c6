// Object input stream with a header: reads the tag ("@QOR-ASCII:", "@QOR-BIN:",
// the compressed "@QOR-CMP:" and "@QOR-BCM:", or none for a plain text body),
// the version and the index table, then hands every typed read to the decoder
// the header chose. Callers test error() before reading.
#pragma once
#include <memory>
#include <vector>

#include "DecoderIStream.h"

class HeaderIStream : public DecoderIStream {
public:
    // The newest version this program reads.
    static constexpr int kApplicationVersion = 161;

    enum Mode {
        kNotRead = -1,
        kNoHeader = 0,
        kCompressedBinary = 1,  // "@QOR-BCM:"
        kBinary = 2,            // "@QOR-BIN:"
        kCompressedText = 3,    // "@QOR-CMP:"
        kText = 4,              // "@QOR-ASCII:"
    };

    // Opens a file source on path (owned) and reads the header.
    explicit HeaderIStream(const char* path);
    // Reads the header from the source's current position.
    HeaderIStream(ByteSource* source, bool owns_source);
    ~HeaderIStream() override;
    HeaderIStream(const HeaderIStream&) = delete;
    HeaderIStream& operator=(const HeaderIStream&) = delete;

    void set_error(int code) override { *error_cell_ = code; }
    int error() const override { return *error_cell_; }
    int* error_ref() override { return error_cell_; }
    // Positions belong to the source.
    int tell() override { return -1; }
    int seek(int) override { return -1; }

    // The lookahead of the sources under the decoder too.
    void drop_lookahead() override;
    int lookahead_count() const override;

    int index_count() const { return static_cast<int>(index_.size()); }
    // The absolute source position of entry i; -1 when i is out of range.
    int index_entry(int i) const;
    ByteSource* source() const { return source_; }
    // The decompressing source of the compressed kinds; null otherwise.
    ByteSource* inner_source() const { return inner_.get(); }
    int mode() const { return mode_; }

private:
    void read_header();
    // bad_value: the decoder's code for a value it cannot accept.
    void read_index_table(TypeDecoder& decoder, int version, int bad_value);

    std::unique_ptr<ByteSource> null_source_;
    ByteSource* source_ = nullptr;
    bool owns_source_ = false;
    int mode_ = kNotRead;
    int start_ = 0;
    std::vector<int> index_;
    std::unique_ptr<ByteSource> inner_;
    int* error_cell_ = nullptr;
};
