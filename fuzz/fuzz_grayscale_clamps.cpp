// Reads arbitrary bytes as a drawing's grayscale clamps member, through the
// reader the drawing uses. It must finish and answer either the clamps it
// found (not both 0) or the defaults 0 and 255.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

#include "ClampHolder.h"
#include "QORString.h"

namespace {
// One member file per process, rewritten for every input.
const std::string& member_dir() {
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz-clamps-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = member_dir() + "/draw.lut";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    // The damage report goes to the C++ error stream; libFuzzer's own lines do not.
    static std::streambuf* const quiet = std::cerr.rdbuf(nullptr);
    (void)quiet;
    unsigned char low = 1, high = 1;
    const bool found = read_grayscale_clamps(QORString((member_dir() + "/draw.gra").c_str()), &low, &high);
    if (found && low == 0 && high == 0) __builtin_trap();
    if (!found && (low != 0 || high != 255)) __builtin_trap();
    return 0;
}
