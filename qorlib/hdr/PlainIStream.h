// Reads hand-written text without a header: a text decoder without separators
// on a file, or on the process's standard input. Version 0.
#pragma once
#include <cstdio>
#include <memory>

#include "QORIStream.h"

class FileSource;
class TypeDecTextNoSpc;

class PlainIStream : public QORIStream {
public:
    explicit PlainIStream(const char* path);
    // Reads an already open stream (standard input), which stays open.
    PlainIStream(const char* name, std::FILE* open_stream);
    ~PlainIStream() override;
    PlainIStream(const PlainIStream&) = delete;
    PlainIStream& operator=(const PlainIStream&) = delete;

    const char* name() const override;
    void set_error(int code) override;
    int error() const override;
    int* error_ref() override;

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

    // See TypeDecoder.
    bool last_read_was_back_reference() const;

private:
    std::unique_ptr<FileSource> source_;
    std::unique_ptr<TypeDecTextNoSpc> decoder_;
};

// The standard input as a plain stream named "cin", made when the program starts.
PlainIStream& qor_cin();
