// Reads arbitrary bytes as a drawing's grayscale clamps member, through the
// reader the drawing uses. It must finish and answer either the clamps it
// found (not both 0) or the defaults 0 and 255.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "ClampHolder.h"
#include "QORString.h"

#include "fuzz_scratch_folder.h"

namespace {
// One member file per process, rewritten for every input, removed at exit.
const std::string& member_dir() {
    static const fuzz_scratch::Folder dir("clamps");
    return dir.path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_scratch::put(member_dir() + "/draw.lut", data, size);
    // The damage report goes to the C++ error stream; libFuzzer's own lines do not.
    static std::streambuf* const quiet = std::cerr.rdbuf(nullptr);
    (void)quiet;
    unsigned char low = 1, high = 1;
    const bool found = read_grayscale_clamps(QORString((member_dir() + "/draw.gra").c_str()), &low, &high);
    if (found && low == 0 && high == 0) __builtin_trap();
    if (!found && (low != 0 || high != 255)) __builtin_trap();
    return 0;
}
