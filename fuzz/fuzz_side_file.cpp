// Reads arbitrary bytes as an image side file. Whatever the text, the reader
// must finish, and every value it sets must be finite, with dpi and aspect
// ratio positive.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "QORPixmap.h"
#include "QORPixmapReader.h"

namespace {
class SideFileOnly : public QORPixmapReader {
public:
    void read(QORPixmap*, bool) override {}
};

std::string g_folder;

void remove_side_file_folder() {
    std::remove((g_folder + "/img.ali").c_str());
    ::rmdir(g_folder.c_str());
}

// One side file for the run, rewritten for each input, removed at exit.
const std::string& side_file_folder() {
    static const bool made = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kaldra-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return false;
        g_folder = pattern;
        std::atexit(remove_side_file_folder);
        return true;
    }();
    (void)made;
    return g_folder;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16) || side_file_folder().empty()) return 0;
    // The reports go to standard output: keep the fuzzer's output readable.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    const std::string side = side_file_folder() + "/img.ali";
    std::FILE* f = std::fopen(side.c_str(), "w");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    QORPixmap pixmap(1, 1, QORPixmap::GREY8);
    SideFileOnly reader;
    reader.read_side_file((side_file_folder() + "/img.tif").c_str(), &pixmap);
    const Vector2 o = pixmap.origin();
    if (!(pixmap.dpi() > 0.0) || !(pixmap.pixel_aspect_ratio() > 0.0) || !std::isfinite(pixmap.dpi()) ||
        !std::isfinite(pixmap.pixel_aspect_ratio()) || !std::isfinite(o.x) || !std::isfinite(o.y)) {
        __builtin_trap();
    }
    if (reader.gamma_given() && !std::isfinite(reader.gamma())) __builtin_trap();
    return 0;
}
