/*
 * Stores a layer of 0 and 1 pixels as rows of alternating run lengths and draws, combines, grows
 * and pastes on those runs. Edits to a row produce (value, length) segments, usually from a
 * forward walk over the old runs, and rebuild() turns them into a new chain and swaps it in.
 * Single lookups use a cursor kept in the row, which set_runs() invalidates. Pasting with a
 * recorder first copies the affected rectangle into a OneBitRectChange, whose swap() exchanges
 * that copy with the layer's pixels, for undo and redo alike.
 */
#include "DrawOneBitRLERunArray.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "BlockAllocator.h"
#include "ChangeRecorder.h"
#include "DrawSpanSink.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ElementTraits.h"
#include "OneBitRectChange.h"
#include "ProgressMonitor.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(DrawOneBitRLERunArray, "DrawRLERunArray", 55)

std::uint16_t rle_replace(std::uint16_t a, std::uint16_t) { return a; }
// In paint_span() and combine_at(), a is the incoming pixel and b the one already in the row; when
// two rows are combined, a and b come from those rows in that order.
std::uint16_t rle_and(std::uint16_t a, std::uint16_t b) { return a == 1 && b == 1; }
std::uint16_t rle_or(std::uint16_t a, std::uint16_t b) { return a == 1 || b == 1; }
// Clears from b what is set in a: (1, 1) gives 0 and (0, 1) gives 1.
std::uint16_t rle_and_not(std::uint16_t a, std::uint16_t b) { return a != 1 && b == 1; }

// Nodes come from one process-wide locked pool: layers are also built and
// dropped by the render worker.
struct OneBitRunNode : PooledNode<OneBitRunNode, 512> {
    OneBitRunNode* next = nullptr;
    // The node holds no value: runs alternate starting with 0, so a row that begins with 1 needs
    // an empty first run. Lengths 0, 5, 4 mean five set pixels, then four unset.
    std::uint16_t length = 0;
};

namespace {
using Segments = std::vector<std::pair<int, int>>;  // (value, length)

void free_chain(OneBitRunNode* n) {
    while (n) {
        OneBitRunNode* next = n->next;
        delete n;
        n = next;
    }
}

int row_width_of(int width) { return width <= 0 ? 1 : std::min(width, 0xffff); }
}  // namespace

// Walks a row's pixels left to right: the value at p and where its run ends.
class OneBitRowWalk {
public:
    explicit OneBitRowWalk(const DrawOneBitRLERunRow& row) : node_(row.head_) {
        if (node_) end_ = node_->length;
    }
    // For non-decreasing p; past the row's end the value is 0 for ever.
    int at(int p, int& end) {
        // An empty first run is passed at once, because p = 0 already equals end_ = 0, and the
        // value flips to 1.
        while (node_ && p >= end_) {
            node_ = node_->next;
            value_ ^= 1;
            if (node_) end_ += node_->length;
        }
        if (!node_) {
            end = INT_MAX;
            return 0;
        }
        end = end_;
        return value_;
    }

private:
    const OneBitRunNode* node_;
    int value_ = 0;
    int end_ = 0;
};

// ---- rows

DrawOneBitRLERunRow::DrawOneBitRLERunRow(int width, int value) : width_(row_width_of(width)) {
    rebuild({{value ? 1 : 0, width_}});
}

DrawOneBitRLERunRow::DrawOneBitRLERunRow(QORIStream& in, int width) : width_(row_width_of(width)) {
    Segments s;
    long sum = 0;
    int value = 0;
    while (sum < width_) {
        int length = 0;
        in >> length;
        if (in.error() != 0) break;
        length &= 0xffff;
        // The running sum is kept wide so that it cannot wrap past the width.
        if (sum + length > width_) length = static_cast<int>(width_ - sum);
        // The value flips after an empty run too, which keeps the alternation in step: lengths 3,
        // 0, 4 give two unset stretches around nothing, which rebuild() merges into one run of 7.
        s.emplace_back(value, length);
        sum += length;
        value ^= 1;
    }
    if (sum < width_) s.emplace_back(0, static_cast<int>(width_ - sum));
    rebuild(s);
}

// Copies x0 to x1 inclusive; columns outside the source read as 0. With x0 = -2, x1 = 3 and a
// source that starts with four set pixels, the row becomes two unset and four set.
DrawOneBitRLERunRow::DrawOneBitRLERunRow(const DrawOneBitRLERunRow& source, int x0, int x1)
    : width_(row_width_of(x1 - x0 + 1)) {
    Segments s;
    OneBitRowWalk w(source);
    int p = 0;
    while (p < width_) {
        const int sx = x0 + p;
        int end = 0;
        int v = 0;
        if (sx < 0) {
            end = -x0;
        } else if (sx >= source.width_) {
            end = width_;
        } else {
            v = w.at(sx, end);
            end -= x0;
        }
        end = std::min(end, width_);
        s.emplace_back(v, end - p);
        p = end;
    }
    rebuild(s);
}

// The result is as wide as a; where b is shorter, its pixels count as 0.
DrawOneBitRLERunRow::DrawOneBitRLERunRow(const DrawOneBitRLERunRow& a, const DrawOneBitRLERunRow& b,
                                         RLECombine combine)
    : width_(a.width_) {
    Segments s;
    OneBitRowWalk wa(a), wb(b);
    int p = 0;
    while (p < width_) {
        int ea = 0, eb = 0;
        const int va = wa.at(p, ea);
        const int vb = p < b.width_ ? wb.at(p, eb) : 0;
        if (p >= b.width_) eb = INT_MAX;
        const int end = std::min({ea, eb, width_});
        s.emplace_back(combine(static_cast<std::uint16_t>(va), static_cast<std::uint16_t>(vb)) ? 1 : 0, end - p);
        p = end;
    }
    rebuild(s);
}

DrawOneBitRLERunRow::~DrawOneBitRLERunRow() { free_chain(head_); }

// Takes ownership of the chain. The cursor has to go, since it may point at a node just freed.
void DrawOneBitRLERunRow::set_runs(OneBitRunNode* head) {
    free_chain(head_);
    head_ = head;
    cursor_.invalidate();
}

// The lengths must add up to width_, since only a list without any pixels is filled up here.
// (1,3),(1,2),(0,4) gives the runs 0, 5, 4.
void DrawOneBitRLERunRow::rebuild(const Segments& segments) {
    // Equal neighbours merge and empty segments vanish, so only the first run
    // can be empty and values alternate.
    OneBitRunNode* head = nullptr;
    OneBitRunNode* tail = nullptr;
    int tail_value = 0;
    auto append = [&](int length) {
        auto* n = new OneBitRunNode;
        n->length = static_cast<std::uint16_t>(length);
        if (tail) tail->next = n;
        else head = n;
        tail = n;
    };
    for (const auto& [value, length] : segments) {
        if (length <= 0) continue;
        const int v = value ? 1 : 0;
        if (!tail) {
            if (v == 1) append(0);
            append(length);
            tail_value = v;
        } else if (v == tail_value) {
            tail->length = static_cast<std::uint16_t>(tail->length + length);
        } else {
            append(length);
            tail_value = v;
        }
    }
    if (!head) append(width_);
    set_runs(head);
}

// Replaces the whole row. Spans have inclusive ends and may overlap or come unsorted: in a row of
// 10, (5,7),(2,5) is sorted, the later span is cut to start at 6, and the runs come out as 2, 6,
// 2.
void DrawOneBitRLERunRow::set_spans(std::vector<std::pair<int, int>> spans) {
    std::sort(spans.begin(), spans.end());
    Segments s;
    int p = 0;
    for (auto [x0, x1] : spans) {
        x0 = std::max(x0, p);
        x1 = std::min(x1, width_ - 1);
        if (x0 > x1) continue;
        s.emplace_back(0, x0 - p);
        s.emplace_back(1, x1 - x0 + 1);
        p = x1 + 1;
    }
    s.emplace_back(0, width_ - p);
    rebuild(s);
}

std::vector<std::pair<int, int>> DrawOneBitRLERunRow::line_spans() const {
    std::vector<std::pair<int, int>> out;
    int x = 0, v = 0;
    for (const OneBitRunNode* n = head_; n; n = n->next, v ^= 1) {
        if (v == 1 && n->length > 0) out.emplace_back(x, x + n->length - 1);
        x += n->length;
    }
    return out;
}

std::uint32_t DrawOneBitRLERunRow::length() const {
    std::uint32_t sum = 0;
    for (const OneBitRunNode* n = head_; n; n = n->next) sum += n->length;
    return sum;
}

std::vector<std::uint16_t> DrawOneBitRLERunRow::run_lengths() const {
    std::vector<std::uint16_t> out;
    for (const OneBitRunNode* n = head_; n; n = n->next) out.push_back(n->length);
    return out;
}

// The cursor carries the value because the nodes do not store it, and a search resumed from the
// middle could not tell 0 from 1 otherwise. x is clamped, so pixel() outside the row gives the
// nearest end pixel.
const RLERunCursor& DrawOneBitRLERunRow::seek(int x) {
    x = std::clamp(x, 0, width_ - 1);
    const OneBitRunNode* n;
    int value, first;
    if (!cursor_.valid() || x < cursor_.first_x) {
        n = head_;
        value = 0;
        first = 0;
        if (n && n->length == 0 && n->next) {
            n = n->next;
            value = 1;
        }
    } else {
        n = static_cast<const OneBitRunNode*>(cursor_.node);
        value = cursor_.value;
        first = cursor_.first_x;
    }
    while (n->next && first + n->length - 1 < x) {
        first += n->length;
        n = n->next;
        value ^= 1;
    }
    cursor_.node = const_cast<OneBitRunNode*>(n);
    cursor_.value = static_cast<std::uint16_t>(value);
    cursor_.first_x = static_cast<std::uint16_t>(first);
    cursor_.last_x = static_cast<std::uint16_t>(first + n->length - 1);
    return cursor_;
}

int DrawOneBitRLERunRow::pixel(int x) { return seek(x).value; }

// Both ends are inclusive. To set pixels, value must be exactly 1 for the rules that test for 1.
// Painting 3 to 5 with rle_or into a blank row of 10 gives the runs 3, 3, 4.
void DrawOneBitRLERunRow::paint_span(int x0, int x1, int value, RLECombine combine) {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    if (x0 > x1) return;
    Segments s;
    OneBitRowWalk w(*this);
    int p = 0;
    while (p < width_) {
        int end = 0;
        int v = w.at(p, end);
        if (p < x0) {
            end = std::min(end, x0);
        } else if (p <= x1) {
            end = std::min(end, x1 + 1);
            v = combine(static_cast<std::uint16_t>(value), static_cast<std::uint16_t>(v)) ? 1 : 0;
        }
        end = std::min(end, width_);
        s.emplace_back(v, end - p);
        p = end;
    }
    rebuild(s);
    // rebuild() dropped the cursor; this puts it on the run holding x1.
    seek(x1);
}

// x is the column of this row where the source's column 0 falls, and may be negative. Pixels the
// source does not reach keep their value, even under rle_and or rle_replace.
void DrawOneBitRLERunRow::combine_at(int x, const DrawOneBitRLERunRow& source, RLECombine combine) {
    const long src_end = static_cast<long>(x) + source.width_;
    if (src_end <= 0 || x >= width_) return;
    Segments s;
    OneBitRowWalk w(*this), ws(source);
    int p = 0;
    while (p < width_) {
        int end = 0;
        int v = w.at(p, end);
        if (p < x) {
            end = std::min(end, x);
        } else if (p < src_end) {
            int es = 0;
            const int sv = ws.at(p - x, es);
            // The source walker's end is in source columns, so x is added back. With x = -2 and a
            // source 5 wide, src_end is 3 and only columns 0 to 2 are combined.
            end = static_cast<int>(std::min<long>({static_cast<long>(end), static_cast<long>(es) + x, src_end}));
            v = combine(static_cast<std::uint16_t>(sv), static_cast<std::uint16_t>(v)) ? 1 : 0;
        }
        end = std::min(end, width_);
        s.emplace_back(v, end - p);
        p = end;
    }
    rebuild(s);
}

void DrawOneBitRLERunRow::emit_spans(DrawSpanSink& sink, int y) const {
    if (!sink.line_span) return;
    const int x_min = sink.clip_min_x();
    const int x_max = sink.clip_max_x();
    const OneBitRunNode* n = head_;
    int value = 0;
    if (n && n->length == 0) {
        n = n->next;
        value = 1;
    }
    for (int x = 0; n && x <= x_max - 1; n = n->next, value ^= 1) {
        const int x1 = std::min(x_max - 1, x + n->length - 1);
        if (value == 1 && x1 >= x_min && x1 >= std::max(x, x_min)) sink.line_span(sink.user, sink, y, std::max(x, x_min), x1);
        x = x1 + 1;
    }
}

// An empty first run is written as well; without it the reader would take the first length as
// unset pixels and invert the row.
void DrawOneBitRLERunRow::storer(QOROStream& out) const {
    for (const OneBitRunNode* n = head_; n; n = n->next) out << static_cast<int>(n->length);
}

// ---- layers

int DrawOneBitRLERunArray::row_width() const { return row_width_of(inq_width()); }

void DrawOneBitRLERunArray::make_rows(int value) {
    rows_.clear();
    const int h = inq_height();
    rows_.reserve(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) rows_.push_back(std::make_unique<DrawOneBitRLERunRow>(row_width(), value));
}

DrawOneBitRLERunArray::DrawOneBitRLERunArray(int width, int height, int value) : DrawRLERunArray(width, height) {
    make_rows(value);
}

DrawOneBitRLERunArray::DrawOneBitRLERunArray(QORIStream& in) : DrawRLERunArray(in) {
    const int h = inq_height();
    rows_.reserve(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        // After a failure the rest stays background without touching the stream.
        if (in.error() != 0) rows_.push_back(std::make_unique<DrawOneBitRLERunRow>(row_width(), 0));
        else rows_.push_back(std::make_unique<DrawOneBitRLERunRow>(in, row_width()));
    }
}

// The result has the size of r with its top left pixel at 0, 0; parts of r outside the source
// become 0.
DrawOneBitRLERunArray::DrawOneBitRLERunArray(const DrawOneBitRLERunArray& source, const IntRect& r)
    : DrawRLERunArray(r.width(), r.height()) {
    const int h = inq_height();
    rows_.reserve(static_cast<std::size_t>(h));
    for (int i = 0; i < h; ++i) {
        const DrawOneBitRLERunRow* s = source.line_row(r.min_y() + i);
        if (s) rows_.push_back(std::make_unique<DrawOneBitRLERunRow>(*s, r.min_x(), r.min_x() + row_width() - 1));
        else rows_.push_back(std::make_unique<DrawOneBitRLERunRow>(row_width(), 0));
    }
}

// Grows the set pixels by a round brush: each run is painted again k rows up and down, widened by
// the circle's half width at that height. Reading the source while painting into new rows keeps
// grown pixels from growing again.
DrawOneBitRLERunArray::DrawOneBitRLERunArray(const DrawOneBitRLERunArray& source, double radius)
    : DrawRLERunArray(source.inq_width(), source.inq_height()) {
    make_rows(0);
    const int h = inq_height();
    const int w = row_width();
    // The negated test also turns NaN into 0.
    if (!(radius >= 0.0)) radius = 0.0;
    const int k_max = static_cast<int>(std::min(std::floor(radius + 0.5), 65535.0));
    auto paint = [&](int y, double a, double b, double d) {
        // a and b are the centres of the run's first and last pixels. For pixel 5 alone and radius
        // 1, its own row gets 4 to 6, from floor(4.5) and ceil(6.5) - 1, and the rows next to it
        // get pixel 5.
        const double lo = std::max(std::floor(a - d), 0.0);
        const double hi = std::min(std::ceil(b + d) - 1.0, static_cast<double>(w - 1));
        if (lo <= hi) rows_[static_cast<std::size_t>(y)]->paint_span(static_cast<int>(lo), static_cast<int>(hi), 1, rle_or);
    };
    for (int i = 0; i < h && i < static_cast<int>(source.rows_.size()); ++i) {
        for (const auto& [s, e] : [&] {
                 std::vector<std::pair<int, int>> runs;
                 int x = 0, v = 0;
                 for (std::uint16_t len : source.rows_[static_cast<std::size_t>(i)]->run_lengths()) {
                     if (v == 1 && len > 0) runs.emplace_back(x, x + len);
                     x += len;
                     v ^= 1;
                 }
                 return runs;
             }()) {
            const double a = s + 0.5, b = e - 0.5;
            paint(i, a, b, radius);
            for (int k = 1; k <= k_max; ++k) {
                // k_max is rounded, so k can exceed the radius: radius 1.5 with k = 2 gives 2.25 -
                // 4, and the limit at 0 avoids a negative root and paints the run at its own
                // width.
                const double d = std::sqrt(std::max(radius * radius - static_cast<double>(k) * k, 0.0));
                if (i - k >= 0) paint(i - k, a, b, d);
                if (i + k < h) paint(i + k, a, b, d);
            }
        }
    }
}

// Sized like a. Rows that b lacks are combined as all 0, so rle_and clears them.
DrawOneBitRLERunArray::DrawOneBitRLERunArray(const DrawOneBitRLERunArray& a, const DrawOneBitRLERunArray& b,
                                             RLECombine combine)
    : DrawRLERunArray(a.inq_width(), a.inq_height()) {
    const int h = inq_height();
    rows_.reserve(static_cast<std::size_t>(h));
    const DrawOneBitRLERunRow blank(row_width(), 0);
    for (int i = 0; i < h; ++i) {
        const DrawOneBitRLERunRow* rb = b.line_row(i);
        rows_.push_back(std::make_unique<DrawOneBitRLERunRow>(*a.rows_[static_cast<std::size_t>(i)], rb ? *rb : blank, combine));
    }
}

DrawOneBitRLERunArray::~DrawOneBitRLERunArray() = default;

void DrawOneBitRLERunArray::storer(QOROStream& out) const {
    DrawRLERunArray::storer(out);
    for (const auto& r : rows_) r->storer(out);
}

DrawRLERunRow* DrawOneBitRLERunArray::row(int y) const { return line_row(y); }

DrawOneBitRLERunRow* DrawOneBitRLERunArray::line_row(int y) const {
    if (y < 0 || y >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(y)].get();
}

void DrawOneBitRLERunArray::emit_spans(DrawSpanSink& sink) const {
    for (std::uint16_t y = sink.first_row(); y != DrawSpanSink::kNoRow; y = sink.next_row()) {
        if (y < bounds_.min_y() || y >= bounds_.max_y()) break;
        // A nonzero poll stops the output between rows, and the remaining rows are not sent.
        if (ProgressMonitor* m = current_progress_monitor(); m && m->poll(0)) break;
        if (const DrawOneBitRLERunRow* r = line_row(y)) r->emit_spans(sink, y);
    }
}

// The undo copy must be taken before the first row changes, and the recorder is handed the change
// once the paste is done. Nothing is recorded when the source misses the layer entirely.
void DrawOneBitRLERunArray::paste(const IntVector2& pos, const DrawOneBitRLERunArray& source, RLECombine combine,
                                  ChangeRecorder* recorder) {
    IntRect area(pos.y + source.inq_height(), pos.y, pos.x, pos.x + source.inq_width());
    area.intersect(IntRect(inq_height(), 0, 0, inq_width()));
    if (area.is_empty()) return;
    std::unique_ptr<OneBitRectChange> change;
    if (recorder) change = std::make_unique<OneBitRectChange>(*this, area);
    for (int i = 0; i < static_cast<int>(source.rows_.size()); ++i) {
        if (DrawOneBitRLERunRow* r = line_row(pos.y + i)) r->combine_at(pos.x, *source.rows_[static_cast<std::size_t>(i)], combine);
    }
    if (recorder) recorder->add_change(change.release());
}

// The source's top left pixel goes to the top left of r, which matches the layout the rectangle
// constructor produces.
void DrawOneBitRLERunArray::replace_rect(const IntRect& r, const DrawOneBitRLERunArray& source) {
    for (int y = r.min_y(); y < r.max_y(); ++y) {
        DrawOneBitRLERunRow* target = line_row(y);
        const DrawOneBitRLERunRow* s = source.line_row(y - r.min_y());
        if (target && s) target->combine_at(r.min_x(), *s, rle_replace);
    }
}

// ---- undo

OneBitRectChange::OneBitRectChange(DrawOneBitRLERunArray& target, const IntRect& r)
    : target_(target), rect_(r), held_(std::make_unique<DrawOneBitRLERunArray>(target, r)) {}

OneBitRectChange::~OneBitRectChange() = default;

// The present pixels are copied before the held ones are written over them, so each call reverses
// the one before. The target must outlive the change.
void OneBitRectChange::swap() {
    auto fresh = std::make_unique<DrawOneBitRLERunArray>(target_, rect_);
    target_.replace_rect(rect_, *held_);
    held_ = std::move(fresh);
}
