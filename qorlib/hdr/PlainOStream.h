// Writes text without a header or separators onto an already open standard
// stream of the process. Its encoder numbers no objects, so every object
// reference prints in full.
#pragma once
#include <cstdio>
#include <memory>

#include "EncoderOStream.h"

class PlainOStream : public EncoderOStream {
public:
    // name is the stream's name ("cout", "cerr"); open_stream stays open.
    PlainOStream(const char* name, std::FILE* open_stream);
    ~PlainOStream() override;
    PlainOStream(const PlainOStream&) = delete;
    PlainOStream& operator=(const PlainOStream&) = delete;

    void close() override;
    void flush() override;

private:
    std::unique_ptr<ByteSink> sink_;
};

// Standard output and standard error as plain streams named "cout" and "cerr",
// made when the program starts.
PlainOStream& qor_cout();
PlainOStream& qor_cerr();
