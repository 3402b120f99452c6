// What each coverage byte of a literal run adds to a reducing row's sums in
// one colour: premultiplied red, green, blue and alpha in four 16-bit fields
// of one word, so that up to 257 pixels add without carries. The last few
// colours' tables are kept, as runs mostly repeat a colour.
#pragma once
#include <array>
#include <cstdint>

#include "RenderColour.h"

class CoverageSumTable {
public:
    static constexpr int kMaxPixels = 257;
    // The table for straight colour c with coverage through clamps (or none).
    const std::uint64_t* get(const RenderColour& c, const std::uint8_t* clamps);
    static std::uint32_t red(std::uint64_t v) { return static_cast<std::uint32_t>(v & 0xffff); }
    static std::uint32_t green(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 16 & 0xffff); }
    static std::uint32_t blue(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 32 & 0xffff); }
    static std::uint32_t alpha(std::uint64_t v) { return static_cast<std::uint32_t>(v >> 48); }

private:
    struct Entry {
        RenderColour colour;
        const std::uint8_t* clamps = nullptr;
        bool valid = false;
        std::array<std::uint64_t, 256> values;
    };
    std::array<Entry, 4> entries_;
    int next_ = 0;
};
