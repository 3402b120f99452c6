// Writes text without a header or separators onto an already open standard
// stream of the process. Its encoder numbers no objects, so every object
// reference prints in full.
#pragma once
#include <cstdio>
#include <memory>

#include "QOROStream.h"

class TypeEncTextNoSpc;

class PlainOStream : public QOROStream {
public:
    // name is the stream's name ("cout", "cerr"); open_stream stays open.
    PlainOStream(const char* name, std::FILE* open_stream);
    ~PlainOStream() override;
    PlainOStream(const PlainOStream&) = delete;
    PlainOStream& operator=(const PlainOStream&) = delete;

    const char* name() const override;
    void set_error(int code) override;
    int error() const override;
    int* error_ref() override;

    void close() override;
    void flush() override;
    int copy_from(ByteSource& source, int n) override;
    int copy_char_from(ByteSource& source) override;
    void put(char c) override;
    int write(const char* buffer, int n) override;
    int needed_version() const override;

    void store(const QORObject& ob) override;
    QOROStream& operator<<(const QORObject* ob) override;
    QOROStream& operator<<(const ByteBuffer& block) override;
    QOROStream& operator<<(const char* text) override;
    QOROStream& operator<<(float v) override;
    QOROStream& operator<<(double v) override;
    QOROStream& operator<<(long v) override;
    QOROStream& operator<<(int v) override;
    void note_version(int v) override;

private:
    std::unique_ptr<ByteSink> sink_;
    std::unique_ptr<TypeEncTextNoSpc> encoder_;
};

// Standard output and standard error as plain streams named "cout" and "cerr",
// made when the program starts.
PlainOStream& qor_cout();
PlainOStream& qor_cerr();
