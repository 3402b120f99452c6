/*
 * Points descriptor 1 at /dev/null and swaps std::cerr's buffer for a discarding one, then
 * restores both on destruction, so nested objects must end in reverse order.
 */
#include "LibraryChatter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace {

// Takes everything and keeps nothing.
class Discard : public std::streambuf {
protected:
    // not_eof never yields eof, so std::cerr sets no error bit.
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

Discard discard;

}  // namespace

LibraryChatter::LibraryChatter() {
    // Text buffered earlier would otherwise drain into /dev/null and be lost.
    std::cout.flush();
    std::fflush(stdout);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        saved_stdout_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        if (saved_stdout_ >= 0 && ::dup2(null, STDOUT_FILENO) < 0) {
            ::close(saved_stdout_);
            saved_stdout_ = -1;
        }
        ::close(null);
    }
    // The program-error stream writes to std::cerr.
    saved_cerr_ = std::cerr.rdbuf(&discard);
}

LibraryChatter::~LibraryChatter() {
    std::cerr.rdbuf(saved_cerr_);
    // Text buffered meanwhile must drain into /dev/null before descriptor 1 is put back.
    std::cout.flush();
    std::fflush(stdout);
    if (saved_stdout_ >= 0) {
        ::dup2(saved_stdout_, STDOUT_FILENO);
        ::close(saved_stdout_);
    }
}
