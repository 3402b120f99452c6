// The per-row accumulators that turn the edge cells of a fill outline set into
// per-pixel coverage: EOFillLine (even-odd) and ZeroFillLine (non-zero
// winding), both combining sub-outlines by exclusive or, union or intersection,
// each optionally inverted. One line serves a scanner for all its rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "CoverageMasks.h"
#include "QORPixelRow.h"
#include "SmallArray.h"

class AAImager;

struct SubFillSpec {
    int composition = 0;  // 0 exclusive or, 1 union, 2 intersection
    bool invert = false;
};

class FillLine {
public:
    FillLine(AAImager& imager, int width, const std::vector<SubFillSpec>& subs);
    virtual ~FillLine() = default;
    // Starts a row over columns left..right (clipped to the image).
    virtual void clear_span(int left, int right) = 0;
    // w is the winding change (+1 or -1); the even-odd line ignores it.
    virtual void add_cell(int sub, int x, const EdgeCell& cell, uint8_t edge_byte, int w) = 0;
    virtual void render(RGBAPixel16 colour) = 0;

protected:
    // Combined over the sub-fills by their compositions and inversions.
    uint8_t combine_bytes(const uint8_t* bytes) const;
    CoverageMask combine_masks(const CoverageMask* masks) const;
    void deposit(int x, CoverageMask m, const RGBAPixel16& colour);
    // Columns x0..x1-1 at the whole sub-rows m (row_expansion of a byte).
    void deposit_run(int x0, int x1, CoverageMask m, const RGBAPixel16& colour);
    // A cell of a bad kind: the mask errors of its sub-rows and, inside the
    // span, of its mask, as the cell's path reports them; it covers nothing, so
    // it is not kept. Apart, so that add_cell's path makes no call.
    [[gnu::noinline, gnu::cold]] void report_bad_cell(int x, const EdgeCell& cell) const;
    // The row's deposits, the marks taken off: the runs between marked
    // columns at the whole sub-rows p, and each marked column x's
    // mask_of(x, p), which takes p past the column.
    template <class MaskOf>
    void render_columns(const RGBAPixel16& colour, CoverageMask p, MaskOf&& mask_of);
    // The fill's own columns span_left..span_right, clipped to the image.
    void set_span(int span_left, int span_right);
    // Marks column x of the span as crossed this row; whether it was before.
    // Inline: every edge cell of the row comes through it.
    bool touch(int x) {
        const unsigned i = static_cast<unsigned>(x - base_);
        uint64_t& word = touched_[i >> 6];
        const uint64_t old = word;
        // The bit tested and set where it lies, not built: one register fewer.
        word = old | uint64_t{1} << (i & 63);
        // The word's index taken mod 64 by the shift itself: exact up to 64 words.
        groups_ |= uint64_t{1} << ((i >> 6) & 63);
        return (old >> (i & 63) & 1) != 0;
    }
    // f(x) for each marked column, left to right, the marks taken off.
    template <class F>
    void take_touched(F&& f) {
        // A row's start finds the marks its render took off: no words to read.
        uint64_t groups = groups_;
        if (groups == 0) return;
        groups_ = 0;
        // Held in locals: f's deposits would make the members be read again for every word.
        uint64_t* const words = touched_.data();
        const size_t n = touched_.size();
        const int base = base_;
        // Only the marked words where the span has up to 64 (every word past
        // that): a loop over every word, and its test of each, mispredict
        // where few columns are crossed. One loop, so that f is inlined once.
        const bool wide = n > 64;
        size_t w = wide ? 0 : static_cast<size_t>(__builtin_ctzll(groups));
        for (;;) {
            if (uint64_t bits = words[w]) {
                words[w] = 0;
                for (; bits != 0; bits &= bits - 1) f(base + static_cast<int>(64 * w) + __builtin_ctzll(bits));
            }
            if (wide) {
                if (++w == n) return;
            } else {
                groups &= groups - 1;
                if (groups == 0) return;
                w = static_cast<size_t>(__builtin_ctzll(groups));
            }
        }
    }

    AAImager& imager_;
    int width_;
    std::vector<SubFillSpec> subs_;
    int left_ = 0, right_ = -1;
    int base_ = 0, span_width_ = 0;
    bool simple_ = false;  // one sub-fill, not inverted
    size_t sub_count_ = 0;  // subs_.size(), kept: add_cell checks every cell's sub-fill against it

private:
    std::vector<uint64_t> touched_;  // a bit per column of the span
    // Bit g: some word whose index is g mod 64 has a mark.
    uint64_t groups_ = 0;
};

class EOFillLine : public FillLine {
public:
    EOFillLine(AAImager& imager, int width, const std::vector<SubFillSpec>& subs, int span_left, int span_right);
    void clear_span(int left, int right) override;
    void add_cell(int sub, int x, const EdgeCell& cell, uint8_t edge_byte, int w) override;
    void render(RGBAPixel16 colour) override;

private:
    // Sub-fill s at column x - base_: index s * span_width_ + (x - base_).
    size_t at(int s, int x) const { return static_cast<size_t>(s) * span_width_ + static_cast<size_t>(x - base_); }
    // A column's cells of the row taken in by exclusive or, zero where none
    // lies: the samples right of them and the whole sub-rows they cross
    // (expanded as the cells come, so that the render reads no table), side
    // by side, so that a cell reads and writes one line rather than two.
    struct Column {
        CoverageMask mask = 0;
        CoverageMask rows = 0;
    };
    std::vector<Column> columns_;
    // Per sub-fill, within the line for the few a fill has: every row reads them.
    SmallArray<uint8_t, 8> parity_;
};

class ZeroFillLine : public FillLine {
public:
    ZeroFillLine(AAImager& imager, int width, const std::vector<SubFillSpec>& subs, int span_left, int span_right);
    void clear_span(int left, int right) override;
    void add_cell(int sub, int x, const EdgeCell& cell, uint8_t edge_byte, int w) override;
    void render(RGBAPixel16 colour) override;

private:
    // A crossing: the samples right of its cell, in every sub-row (those it
    // crosses, whose counts it changes, are byte's).
    struct Node {
        CoverageMask mask;
        uint8_t byte;
        int w;
        int sub;
        int next;
    };
    // 32-bit counters: a pile of same-direction crossings must never wrap to 0.
    struct Counts {
        // Aligned: the count updates add to them straight from memory.
        alignas(16) int32_t running[8];
        int32_t diff[8][9];  // column 8: a change that reaches only the running counter
    };
    uint8_t nonzero_byte(int s) const;
    // For a simple fill, the mask of a column with several crossings (first
    // n0), its counts (held, the render's registers) taken past it; false,
    // nothing changed, for more than seven crossings or a change other than
    // +1 or -1, which the general sweep takes.
    template <class Held>
    bool sliced_mask(const Node& n0, Held& held, CoverageMask& m);
    // The mask of a column with crossings n0 on, by a difference sweep per
    // crossed sub-row of each sub-fill; p becomes the combined byte past it.
    CoverageMask sweep_pixel(const Node& n0, uint8_t& p);
    // n (next -1) as column x's first node, or else after it. Most crossed
    // pixels have one node: it sits in its column, with no list to follow.
    void add_node(int x, Node n) {
        Node& first = firsts_[static_cast<size_t>(x - base_)];
        if (!touch(x)) {
            first = n;
            return;
        }
        // Only a column's further nodes need room: the check stays off the
        // path of its first, and the growing is reached by a jump with plain
        // values (a call, or a node in add_cell's frame, would have add_cell
        // save registers on every cell).
        if (node_count_ == node_room_) return add_further_growing(first, n.mask, n.byte, n.w, n.sub);
        add_further(first, n);
    }
    void add_further(Node& first, Node n) {
        n.next = first.next;
        nodes_[node_count_] = n;
        first.next = static_cast<int>(node_count_++);
    }
    // Given the first node, not the column: x need not be kept to the end.
    [[gnu::noinline, gnu::cold]] void add_further_growing(Node& first, CoverageMask mask, uint8_t byte, int w, int sub);
    std::vector<Node> firsts_;  // per column of the span; valid where touched this row
    std::vector<Node> nodes_;   // the row's further nodes, the first node_count_ in use
    size_t node_count_ = 0;
    size_t node_room_ = 0;  // nodes_.size(), kept: add_cell would divide by the node's size
    std::vector<Counts> counts_;
    std::vector<uint8_t> sub_bytes_;
    std::vector<CoverageMask> sub_masks_;
    std::vector<uint8_t> sub_touched_;  // per sub-fill, the sub-rows crossed in the pixel being read
};
