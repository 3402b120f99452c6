// The renderer's target for the spans of one layer: which rows to visit, the
// clip columns, and the callback that receives each span.
#pragma once
#include <cstdint>

class DrawSpanSink {
public:
    static constexpr std::uint16_t kNoRow = 0x8000;
    using LineSpan = void (*)(void* user, DrawSpanSink& sink, int row, int x0, int x1);
    // Fill layers report each span with its region and the region's colour.
    using FillSpan = void (*)(void* user, DrawSpanSink& sink, int row, int x0, int x1, int region, int colour);

    DrawSpanSink(LineSpan line_span, void* user) : line_span(line_span), user(user) {}
    DrawSpanSink(FillSpan fill_span, void* user) : fill_span(fill_span), user(user) {}
    virtual ~DrawSpanSink() = default;

    // Row numbers, kNoRow when there is none.
    virtual std::uint16_t first_row() = 0;
    virtual std::uint16_t next_row() = 0;
    // First clip column and one past the last.
    virtual int clip_min_x() const = 0;
    virtual int clip_max_x() const = 0;

    LineSpan line_span = nullptr;
    FillSpan fill_span = nullptr;
    void* user;
};
