// Object input stream with a header: reads the tag ("@QOR-ASCII:", "@QOR-BIN:",
// the compressed "@QOR-CMP:" and "@QOR-BCM:", or none for a plain text body),
// the version and the index table, then hands every typed read to the decoder
// the header chose. Callers test error() before reading.
#pragma once
#include <memory>
#include <vector>

#include "QORIStream.h"

class TypeDecoder;

class HeaderIStream : public QORIStream {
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

    const char* name() const override;
    void set_error(int code) override { *error_cell_ = code; }
    int error() const override { return *error_cell_; }
    int* error_ref() override { return error_cell_; }
    // Positions belong to the source.
    int tell() override { return -1; }
    int seek(int) override { return -1; }

    void drop_lookahead() override;
    int lookahead_count() const override;
    int copy_to(ByteSink& sink, int n) override;
    int copy_char_to(ByteSink& sink) override;
    void get(char& c) override;
    int read(char* buffer, int n) override;

    QORObject* read_object(ClassDescriptor* requested) override;
    QORIStream& operator>>(ByteBuffer& block) override;
    QORIStream& operator>>(char* buffer) override;
    QORIStream& operator>>(float& v) override;
    QORIStream& operator>>(double& v) override;
    QORIStream& operator>>(long& v) override;
    QORIStream& operator>>(int& v) override;
    QORObject* register_object(QORObject* ob) override;
    int version() const override;
    void set_version(int v) override;
    int max_string_length() const override;
    int set_max_string_length(int n) override;

    int index_count() const { return static_cast<int>(index_.size()); }
    // The absolute source position of entry i; -1 when i is out of range.
    int index_entry(int i) const;
    ByteSource* source() const { return source_; }
    // The decompressing source of the compressed kinds; null otherwise.
    ByteSource* inner_source() const { return inner_.get(); }
    int mode() const { return mode_; }
    TypeDecoder* decoder() const { return decoder_.get(); }
    // See TypeDecoder.
    bool last_read_was_back_reference() const;

private:
    void read_header();
    // bad_value: the decoder's code for a value it cannot accept.
    void read_index_table(TypeDecoder& decoder, int version, int bad_value);

    std::unique_ptr<TypeDecoder> decoder_;
    std::unique_ptr<ByteSource> null_source_;
    ByteSource* source_ = nullptr;
    bool owns_source_ = false;
    int mode_ = kNotRead;
    int start_ = 0;
    std::vector<int> index_;
    std::unique_ptr<ByteSource> inner_;
    int* error_cell_ = nullptr;
};
