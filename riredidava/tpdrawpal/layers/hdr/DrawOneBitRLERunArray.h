// One-bit run-length layers: a drawing's line layer and the renderer's mask.
// Runs alternate between background (0) and line (1), starting with
// background; a row that begins with line pixels has a zero-length first run.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "DrawRLERunArray.h"

class ChangeRecorder;
class DrawSpanSink;
class QORIStream;
class QOROStream;

// Combine functions: (new value, old value) -> result, each 0 or 1.
using RLECombine = std::uint16_t (*)(std::uint16_t a, std::uint16_t b);
std::uint16_t rle_replace(std::uint16_t a, std::uint16_t b);
std::uint16_t rle_and(std::uint16_t a, std::uint16_t b);
std::uint16_t rle_or(std::uint16_t a, std::uint16_t b);
std::uint16_t rle_and_not(std::uint16_t a, std::uint16_t b);

struct OneBitRunNode;

class DrawOneBitRLERunRow : public DrawRLERunRow {
public:
    // One run of width pixels (0 counts as 1) of the value.
    DrawOneBitRLERunRow(int width, int value);
    // Lengths until they reach the width; the last is shortened to fit. A
    // stream that fails first leaves the rest background.
    DrawOneBitRLERunRow(QORIStream& in, int width);
    // Pixels x0 .. x1 of the source, re-based to 0; pixels outside the source
    // are background.
    DrawOneBitRLERunRow(const DrawOneBitRLERunRow& source, int x0, int x1);
    // combine(a(x), b(x)) over a's width; b's missing pixels count as 0.
    DrawOneBitRLERunRow(const DrawOneBitRLERunRow& a, const DrawOneBitRLERunRow& b, RLECombine combine);
    ~DrawOneBitRLERunRow() override;

    std::uint32_t length() const override;
    int kind_low() const override { return 0; }
    int kind_high() const override { return 1; }
    const RLERunCursor& seek(int x) override;

    int width() const { return width_; }
    int pixel(int x);
    // Pixels x0 .. x1 (clipped to the row) become combine(value, old).
    void paint_span(int x0, int x1, int value, RLECombine combine);
    // Pixel x + i becomes combine(source(i), old(x + i)); source pixels that
    // fall outside the row are skipped.
    void combine_at(int x, const DrawOneBitRLERunRow& source, RLECombine combine);
    void emit_spans(DrawSpanSink& sink, int y) const;
    void storer(QOROStream& out) const;

    // Line pixels exactly over the spans [x0, x1] (in any order, may overlap),
    // clipped to the row.
    void set_spans(std::vector<std::pair<int, int>> spans);
    // The line runs as [x0, x1] spans, left to right.
    std::vector<std::pair<int, int>> line_spans() const;

    // The run lengths, first (possibly zero) run first.
    std::vector<std::uint16_t> run_lengths() const;

private:
    friend class OneBitRowWalk;
    // Replaces the runs by the (value, length) segments, merging equal ones.
    void rebuild(const std::vector<std::pair<int, int>>& segments);
    void set_runs(OneBitRunNode* head);

    OneBitRunNode* head_ = nullptr;
    int width_;
};

class DrawOneBitRLERunArray : public DrawRLERunArray {
    QOR_DECLARE_CLASS(DrawOneBitRLERunArray)
public:
    DrawOneBitRLERunArray(int width, int height, int value);
    DrawOneBitRLERunArray(const DrawOneBitRLERunArray&) = delete;
    DrawOneBitRLERunArray& operator=(const DrawOneBitRLERunArray&) = delete;
    // A stream that fails, or a size that is not 16-bit, leaves the rest of
    // the layer background with the stream's error set.
    explicit DrawOneBitRLERunArray(QORIStream& in);
    // r's pixels of the source, re-based to r's minimum corner.
    DrawOneBitRLERunArray(const DrawOneBitRLERunArray& source, const IntRect& r);
    // The source dilated by a disc of the radius.
    DrawOneBitRLERunArray(const DrawOneBitRLERunArray& source, double radius);
    // a's size; rows b lacks count as background.
    DrawOneBitRLERunArray(const DrawOneBitRLERunArray& a, const DrawOneBitRLERunArray& b, RLECombine combine);
    ~DrawOneBitRLERunArray() override;

    void storer(QOROStream& out) const override;
    DrawRLERunRow* row(int y) const override;
    DrawOneBitRLERunRow* line_row(int y) const;

    void emit_spans(DrawSpanSink& sink) const;
    // Combines the source into this layer with its top-left pixel at pos,
    // clipped to the layer; a recorder first receives the undo of the area.
    void paste(const IntVector2& pos, const DrawOneBitRLERunArray& source, RLECombine combine,
               ChangeRecorder* recorder = nullptr);
    // Row y - r.min.y of the source goes into row y from x = r.min.x, for the
    // rows of r inside the layer.
    void replace_rect(const IntRect& r, const DrawOneBitRLERunArray& source);

private:
    void make_rows(int value);
    int row_width() const;
    std::vector<std::unique_ptr<DrawOneBitRLERunRow>> rows_;
};
