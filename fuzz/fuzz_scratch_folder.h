// Shared by the fuzz targets that read members from a folder: one scratch
// folder per process under $TMPDIR (default /tmp), removed at exit, and the
// writing of an input into a file of it.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_scratch {

class Folder {
public:
    explicit Folder(const char* stem) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-" + stem + "-XXXXXX";
        if (!::mkdtemp(path.data())) std::abort();
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

// The process's folder for the stem, holding an empty drawing folder "d.drw".
inline const std::string& drawing_folder(const char* stem) {
    static const Folder dir(stem);
    static const bool made = std::filesystem::create_directories(dir.path + "/d.drw");
    (void)made;
    return dir.path;
}

// Replaces the file with the bytes (an empty file for none).
inline void put(const std::string& file, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace fuzz_scratch
