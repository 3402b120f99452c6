// Reads hand-written text without a header: a text decoder without separators
// on a file, or on the process's standard input. Version 0.
#pragma once
#include <cstdio>
#include <memory>

#include "DecoderIStream.h"

class FileSource;

class PlainIStream : public DecoderIStream {
public:
    explicit PlainIStream(const char* path);
    // Reads an already open stream (standard input), which stays open.
    PlainIStream(const char* name, std::FILE* open_stream);
    ~PlainIStream() override;
    PlainIStream(const PlainIStream&) = delete;
    PlainIStream& operator=(const PlainIStream&) = delete;

private:
    std::unique_ptr<FileSource> source_;
};

// The standard input as a plain stream named "cin", made when the program starts.
PlainIStream& qor_cin();
