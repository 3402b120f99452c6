// Shared by the fuzz targets that read files by name: each input is put in one
// in-memory file reached by its /proc path, and the image readers are run over
// it whole and header only.
#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "QORPixmap.h"

namespace fuzz_input {

// The path of the file now holding the input, or empty when it cannot be made.
inline std::string put_in_file(const std::uint8_t* data, std::size_t size) {
    static const int fd = ::memfd_create("fuzz_input", MFD_CLOEXEC);
    if (fd < 0 || ::ftruncate(fd, 0) != 0) return {};
    if (size > 0 && ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return {};
    return "/proc/self/fd/" + std::to_string(fd);
}

// A read that reports no error must leave every row it describes in the
// buffer; every byte is touched so that the sanitizers see unset or foreign memory.
inline void check_pixels(const QORPixmap& pixmap) {
    if (pixmap.data_size() > 0 && pixmap.data() == nullptr) __builtin_trap();
    unsigned sum = 0;
    for (std::size_t i = 0; i < pixmap.data_size(); ++i) sum += pixmap.data()[i];
    if (pixmap.data() != nullptr && pixmap.bytes_per_row() > 0)
        for (int y = 0; y < pixmap.height(); ++y) sum += pixmap.row(y)[pixmap.bytes_per_row() - 1];
    volatile unsigned sink = sum;
    (void)sink;
}

// Reads the input through Reader, header only and then whole.
template <class Reader>
int read_both_ways(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string path = put_in_file(data, size);
    if (path.empty()) return 0;
    Reader reader{QORString(path.c_str())};
    for (bool header_only : {true, false}) {
        QORPixmap pixmap(1, 1, QORPixmap::GREY8);
        const bool ok = reader.load(&pixmap, header_only, 0, false, false);
        if (ok && !header_only) check_pixels(pixmap);
    }
    return 0;
}

}  // namespace fuzz_input
