// The colour table that the run-length layers of drawing images index: packed
// premultiplied colours (red in the low byte, alpha in the high one), entry 0
// reserved. A shaded pool, shared by the line layers, becomes 256 shades per
// colour when finalised, so that a tone byte picks its shade directly.
#pragma once
#include <cstdint>
#include <vector>

class ColourTablePool {
public:
    // Colour numbers a line word can hold (11 bits) and a paint word (16 bits).
    static constexpr int kMaxLineColour = 2047;
    static constexpr int kMaxPaintColour = 65535;

    explicit ColourTablePool(bool shaded);
    ColourTablePool(const ColourTablePool&) = delete;
    ColourTablePool& operator=(const ColourTablePool&) = delete;

    bool shaded() const { return shaded_; }
    bool finalised() const { return finalised_; }
    // Entries in use, entry 0 included (word 0 of the table).
    int count() const { return static_cast<int>(table_[0] & 0x7FFFFFFFu); }
    std::uint32_t entry(int i) const { return table_[static_cast<std::size_t>(i)]; }
    // The first entry in [1, limit) equal to colour, or 0.
    int find(std::uint32_t colour, int limit) const;
    // The new entry's number; 0 (reported) once the pool holds as many colours
    // as its words can name, or after finalisation.
    int append(std::uint32_t colour);

    void retain() { ++users_; }
    // True when the last user let go; that user deletes the pool.
    bool release() { return --users_ <= 0; }
    int users() const { return users_; }

    // The final table, word 0 its length in words; made once.
    const std::vector<std::uint32_t>& finalise();
    const std::vector<std::uint32_t>& table() const { return table_; }
    // Colour number 1 becomes the shades of colour; only on a finalised shaded
    // pool that has it.
    bool set_colour_one(std::uint32_t colour);

    // Colour packed premultiplied: alpha round(a x 255), each component
    // round(c x a x 255), halves up.
    static std::uint32_t pack(double r, double g, double b, double a);
    // Each byte of colour times k / 255, halves up.
    static std::uint32_t shade(std::uint32_t colour, int k);

private:
    std::vector<std::uint32_t> table_;
    bool finalised_ = false;
    bool shaded_;
    bool full_reported_ = false;
    int users_ = 1;
};
