// Keeps the libraries' developer texts (the program-error stream, and what the
// decoders print on standard output about a damaged file) from the user of a
// command while it lives; what the user must read comes through alerts and
// the command's own messages instead.
#pragma once
#include <streambuf>

class LibraryChatter {
public:
    LibraryChatter();
    // Flushes and puts standard output and the error stream back.
    ~LibraryChatter();
    LibraryChatter(const LibraryChatter&) = delete;
    LibraryChatter& operator=(const LibraryChatter&) = delete;

private:
    std::streambuf* saved_cerr_ = nullptr;
    int saved_stdout_ = -1;
};
