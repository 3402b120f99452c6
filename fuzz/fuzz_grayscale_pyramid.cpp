// Reads arbitrary bytes as a drawing's ".gra" member: the size part of the
// outer stream's version, its index table and the level streams it points at,
// whole and cut to a region. The reads must finish; every level a pyramid
// answers must be the size its place gives and decode within its rows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "GrayscalePyramid.h"
#include "QORStreamErrManager.h"

#include "fuzz_scratch_folder.h"

namespace {
// One file named with the member's extension, rewritten for each input, in a
// folder of the process's own that goes at exit.
const std::string& file_path() {
    static const fuzz_scratch::Folder dir("gra");
    static const std::string path = dir.path + "/draw.gra";
    return path;
}

void check(GrayscalePyramid& p) {
    for (int k = 0; k < p.level_count() && k < 4; ++k) {
        QORStreamErrManager errors;
        const int got = p.load_level(k, &errors);
        if (got < 0) continue;
        const GrayscaleLayer* l = p.level(got);
        if (!l) __builtin_trap();
        for (int y = 0; y < l->height(); ++y) {
            const auto row = l->decoded_row(y);
            if (static_cast<int>(row.size()) != l->width()) __builtin_trap();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    fuzz_scratch::put(file_path(), data, size);
    const QORString path(file_path().c_str());
    {
        QORStreamErrManager errors;
        GrayscalePyramid whole(path, nullptr, nullptr, nullptr, 0, &errors, 0, 255);
        check(whole);
        whole.load_stored_levels();
    }
    QORStreamErrManager errors;
    const IntRect region(5, -3, -2, 7);
    GrayscalePyramid cut(path, nullptr, nullptr, &region, 1, &errors, 0, 200);
    check(cut);
    return 0;
}
