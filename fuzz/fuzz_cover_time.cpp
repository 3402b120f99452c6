// Reads arbitrary text as a time typed into the cover sheet, in each of its
// units and at several frame rates, and writes the frames back as text.
// Neither may crash, overflow or read past the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CoverSheetTimes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const int kRates[] = {24, 25, 0, -3, 999, 1};
    for (int unit = -1; unit <= 3; ++unit) {
        for (int rate : kRates) {
            const int frames = parse_cover_time(text.c_str(), unit, rate);
            const QORString shown = format_cover_time(frames, unit, rate);
            // What is shown reads back (within a frame for seconds).
            const int again = parse_cover_time(shown.c_str(), unit, rate);
            if (unit == 0 && shown.length() <= kCoverTimeTextLength && again != frames) __builtin_trap();
        }
    }
    return 0;
}
