/*
 * Gathers packed colours under small numbers while layers are built, then turns the list into the
 * table that run words index. Word 0 holds the count of words, so colour numbers start at 1 and 0
 * can stand for no colour. Colours enter through append until finalise, which in a shaded pool
 * widens each one to a block of 256 strengths; after that only colour one of a shaded pool can
 * still be replaced.
 */
#include "ColourTablePool.h"

#include <algorithm>
#include <cmath>

#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\riredidava\\rendered_drawing\\src\\ColourTablePool";
constexpr std::size_t kInitialWords = 65535;

std::uint32_t byte_of(double v) {
    const double r = std::floor(v * 255.0 + 0.5);
    return r <= 0 ? 0u : r >= 255 ? 255u : static_cast<std::uint32_t>(r);
}
}  // namespace

ColourTablePool::ColourTablePool(bool shaded) : shaded_(shaded) {
    table_.reserve(kInitialWords);
    table_.push_back(1);
}

// Searches numbers 1 up to but not including the limit.
int ColourTablePool::find(std::uint32_t colour, int limit) const {
    const int n = std::min(limit, count());
    for (int i = 1; i < n; ++i)
        if (table_[static_cast<std::size_t>(i)] == colour) return i;
    return 0;
}

int ColourTablePool::append(std::uint32_t colour) {
    if (finalised_) return 0;
    const int n = count();
    // Numbers past what a run word can carry would alias other colours, and a
    // shaded table of more blocks would not fit a line word's index bits.
    if (n > (shaded_ ? kMaxLineColour : kMaxPaintColour)) {
        if (!full_reported_)
            program_error_stream(kSource, __LINE__) << "Colour table full: further colours are drawn transparent.\n";
        full_reported_ = true;
        return 0;
    }
    table_.push_back(colour);
    table_[0] = static_cast<std::uint32_t>(n + 1);
    return n;
}

// Colour is multiplied by alpha before rounding, red in the lowest byte: (1, 0.5, 0, 0.5) packs to
// 0x80004080.
std::uint32_t ColourTablePool::pack(double r, double g, double b, double a) {
    const double alpha = std::isfinite(a) ? std::clamp(a, 0.0, 1.0) : 0.0;
    const auto component = [&](double c) { return byte_of((std::isfinite(c) ? std::clamp(c, 0.0, 1.0) : 0.0) * alpha); };
    return component(r) | (component(g) << 8) | (component(b) << 16) | (byte_of(alpha) << 24);
}

// Scales all four bytes by k/255, rounded to nearest: byte 200 at k 128 gives (51200 + 255) / 510
// = 100.
std::uint32_t ColourTablePool::shade(std::uint32_t colour, int k) {
    std::uint32_t out = 0;
    for (int i = 0; i < 32; i += 8) {
        const std::uint32_t v = (colour >> i) & 0xFFu;
        out |= ((v * static_cast<std::uint32_t>(k) * 2 + 255) / 510) << i;
    }
    return out;
}

const std::vector<std::uint32_t>& ColourTablePool::finalise() {
    if (finalised_) return table_;
    const int n = count();
    if (shaded_) {
        // Sized for every block before any is written.
        std::vector<std::uint32_t> shaded(static_cast<std::size_t>(n) * 256, 0);
        for (int c = n - 1; c >= 1; --c) {
            const std::uint32_t colour = table_[static_cast<std::size_t>(c)];
            std::uint32_t* block = shaded.data() + static_cast<std::size_t>(c) * 256;
            block[0] = 0;
            for (int k = 1; k < 255; ++k) block[k] = shade(colour, k);
            block[255] = colour;
        }
        shaded[0] = static_cast<std::uint32_t>(n) * 256;
        table_.swap(shaded);
    }
    table_.shrink_to_fit();
    finalised_ = true;
    return table_;
}

bool ColourTablePool::set_colour_one(std::uint32_t colour) {
    // Block 1 fills words 256 to 511, so a table of 511 words or fewer has no colour one.
    if (!shaded_ || !finalised_ || table_.size() <= 511 || count() <= 255) return false;
    table_[256] = 0;
    for (int k = 1; k < 255; ++k) table_[256 + static_cast<std::size_t>(k)] = shade(colour, k);
    table_[511] = colour;
    return true;
}
