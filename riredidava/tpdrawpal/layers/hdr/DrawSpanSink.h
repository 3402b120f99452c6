// The renderer's target for the spans of one layer: which rows to visit, the
// clip columns, and the callback that receives each span.
#pragma once
#include <cstdint>

class RegionSet;

class DrawSpanSink {
public:
    static constexpr std::uint16_t kNoRow = 0x8000;
    using LineSpan = void (*)(void* user, DrawSpanSink& sink, int row, int x0, int x1);
    // Fill layers report each span with its region and the region's colour.
    using FillSpan = void (*)(void* user, DrawSpanSink& sink, int row, int x0, int x1, int region, int colour);

    DrawSpanSink(LineSpan line_span, void* user) : line_span(line_span), user(user) {}
    // Grey tones report each span with the region under it, the region's
    // colour and its linked set: a constant run with its tone mapped through
    // the sink's tone table, a literal run with its first tone byte and the
    // table.
    using ToneSpan = void (*)(void* user, DrawSpanSink& sink, int row, int x0, int x1, int tone, int region,
                              int colour, const RegionSet& links);
    using ToneLiteralSpan = void (*)(void* user, DrawSpanSink& sink, int row, int x0, int x1,
                                     const unsigned char* tones, const unsigned char* table, int region, int colour,
                                     const RegionSet& links);

    DrawSpanSink(FillSpan fill_span, void* user) : fill_span(fill_span), user(user) {}
    // table: 256 entries, or null for tones as they are.
    DrawSpanSink(ToneSpan tone_span, ToneLiteralSpan literal_span, const unsigned char* table, void* user)
        : tone_span(tone_span), tone_literal_span(literal_span), tone_table(table), user(user) {}
    virtual ~DrawSpanSink() = default;

    // Row numbers, kNoRow when there is none.
    virtual std::uint16_t first_row() = 0;
    virtual std::uint16_t next_row() = 0;
    // First clip column and one past the last.
    virtual int clip_min_x() const = 0;
    virtual int clip_max_x() const = 0;

    LineSpan line_span = nullptr;
    FillSpan fill_span = nullptr;
    ToneSpan tone_span = nullptr;
    ToneLiteralSpan tone_literal_span = nullptr;
    const unsigned char* tone_table = nullptr;
    void* user;
};
