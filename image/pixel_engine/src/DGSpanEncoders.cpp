// The convert engines that encode the run-length span formats. Each builds the
// whole new block first and only then gives it to the destination, so that a
// failure (too many colours, a row too wide for 16-bit spans, no memory) keeps
// the destination's old block.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "DGPixelEngine.h"
#include "DGRunLength.h"
#include "DGSpan.h"

namespace dg_span {

namespace {

// Hands the encoded words (little-endian, as every block) to the destination
// as a block of `size` bytes, zero after the words. A block the destination
// owned is freed, unless the source reads the same memory: it then stays with
// the source.
template <class Word>
void install(DGImage& source, DGImageRecord& d, const std::vector<Word>& words, size_t size) {
    const size_t used = words.size() * sizeof(Word);
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size));
    if (!block) throw std::bad_alloc();
    std::memcpy(block, words.data(), used);
    std::memset(block + used, 0, size - used);
    if (d.owns_data) {
        DGImageRecord& s = source.record();
        if (d.data && d.data == s.data) s.owns_data = 1;
        else std::free(d.data);
    }
    d.data = d.cursor = block;
    d.owns_data = 1;
    d.size_bytes = static_cast<int64_t>(size);
}

// The colour table's index search: colour word -> index, open addressing over
// twice as many slots as a table can hold, so a probe ends quickly.
class ColourIndex {
public:
    ColourIndex() : keys_(kSlots), values_(kSlots, 0) {}
    // The index of the colour, added as the next one when new; 0 when the table
    // is full.
    uint32_t find_or_add(uint32_t colour, std::vector<uint32_t>& colours) {
        size_t slot = (colour * 2654435761u) >> (32 - kBits);
        while (values_[slot] != 0) {
            if (keys_[slot] == colour) return values_[slot];
            slot = (slot + 1) & (kSlots - 1);
        }
        if (colours.size() >= kMostColours) return 0;
        colours.push_back(colour);
        keys_[slot] = colour;
        values_[slot] = static_cast<uint16_t>(colours.size());
        return values_[slot];
    }

private:
    static constexpr int kBits = 17;
    static constexpr size_t kSlots = size_t(1) << kBits;
    std::vector<uint32_t> keys_;
    std::vector<uint16_t> values_;
};

// 1000 -> 1015: runs of one colour word per row, indices into a colour table
// after the rows.
bool encode_fills(DGImage& source, const DGImageRecord& s, DGImageRecord& d) {
    const int W = s.width, H = s.height;
    if (!s.data || W < 0 || H < 0) return false;
    constexpr size_t kMostWords = std::numeric_limits<uint32_t>::max() / 4;
    std::vector<uint32_t> words(static_cast<size_t>(H) + 1);
    std::vector<uint32_t> colours;
    ColourIndex index;
    for (int j = 0; j < H; ++j) {
        const uint8_t* p = s.data + static_cast<intptr_t>(j) * s.bytes_per_row;
        words[static_cast<size_t>(j)] = static_cast<uint32_t>(words.size() * 4);
        for (int x = 0; x < W;) {
            const uint32_t c = dg_runs::load32(p + 4 * static_cast<intptr_t>(x));
            int n = 1;
            while (x + n < W && n < int(kLongestRun) && dg_runs::load32(p + 4 * static_cast<intptr_t>(x + n)) == c)
                ++n;
            uint32_t i = 0;
            if ((c >> 24) != 0 && (i = index.find_or_add(c, colours)) == 0) return false;
            words.push_back(i | (static_cast<uint32_t>(n) << 16));
            x += n;
        }
        if (words.size() > kMostWords) return false;  // offsets are 32-bit
    }
    words[static_cast<size_t>(H)] = static_cast<uint32_t>(words.size() * 4);
    words.push_back(static_cast<uint32_t>(colours.size() + 1));
    words.insert(words.end(), colours.begin(), colours.end());
    install(source, d, words, words.size() * 4);
    return true;
}

// 1004 -> 1024: gaps and spans of visible grey levels, packed two to a word.
bool encode_spans(DGImage& source, const DGImageRecord& s, DGImageRecord& d) {
    const int W = s.width, H = s.height;
    if (!s.data || W < 0 || H < 0 || W > kWidestRow) return false;
    std::vector<uint16_t> out{0, 1};
    bool collecting = false;
    uint32_t gap = 0, count = 0;
    size_t length_at = 0;
    const auto visible = [](uint8_t v) { return v < kFirstTransparent; };
    const auto open_span = [&] {
        length_at = out.size();
        out.push_back(0);
        count = 0;
    };
    const auto close_span = [&] { out[length_at] = static_cast<uint16_t>(count); };
    for (int j = 0; j < H; ++j) {
        const uint8_t* p = s.data + static_cast<intptr_t>(j) * s.bytes_per_row;
        for (int x = 0; x < W; ++x) {
            const uint8_t v = p[x];
            if (visible(v)) {
                if (!collecting) {
                    out.push_back(static_cast<uint16_t>(gap));
                    open_span();
                    collecting = true;
                }
                if (count % 2 == 0) out.push_back(v);
                else out.back() = static_cast<uint16_t>(out.back() | (v << 8));
                ++count;
            } else if (collecting) {
                close_span();
                collecting = false;
                gap = 1;
            } else if (++gap == kLongestGap) {
                out.push_back(static_cast<uint16_t>(kLongestGap));
                out.push_back(0);
                gap = 0;
            }
        }
        // No span crosses a row end: one running on into the next row is
        // closed and a new one opened after a gap of 0.
        if (collecting && j + 1 < H && W > 0 && visible(p[s.bytes_per_row])) {
            close_span();
            out.push_back(0);
            open_span();
        }
    }
    if (collecting) {
        close_span();
        out.push_back(static_cast<uint16_t>(kEnd));
    } else {
        out.push_back(static_cast<uint16_t>(kEnd));
        out.push_back(static_cast<uint16_t>(kEnd));
    }
    install(source, d, out, out.size() * 2 + 2);
    return true;
}

using Encoder = bool (*)(DGImage&, const DGImageRecord&, DGImageRecord&);

template <int Type, Encoder Encode>
class EncodingEngine final : public DGPixelEngine<Type> {
public:
    explicit EncodingEngine(DGImage& image) : DGPixelEngine<Type>(image) {}

    void convert(DGImageRecord& d) override {
        try {
            if (!Encode(this->image(), this->record_, d)) this->not_handled_ = 1;
        } catch (...) {
            this->not_handled_ = 1;
        }
    }
};

}  // namespace

DGOpEngine* make_fill_encoder(DGImage& source) { return new (std::nothrow) EncodingEngine<DG_RGBA8, encode_fills>(source); }
DGOpEngine* make_span_encoder(DGImage& source) { return new (std::nothrow) EncodingEngine<DG_GREY8, encode_spans>(source); }

}  // namespace dg_span
