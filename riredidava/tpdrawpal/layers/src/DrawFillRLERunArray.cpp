/*
 * Keeps a layer as rows of runs, each a pixel count and a region number, next to a colour map that
 * holds colours and bounds by region number. A row's chain is replaced as a whole by set_pairs();
 * single lookups go through a cursor kept in the row, while scans that compare rows use a separate
 * forward walker. On top of this sit searches, masks, edges, a colour suggestion and output to a
 * span sink. The neighbour map and a RegionLayer copy are kept between calls, and renumber() drops
 * both because they name region numbers.
 */
#include "DrawFillRLERunArray.h"

#include "RegionLayer.h"
#include "Settings.h"

#include <algorithm>
#include <climits>

#include "BlockAllocator.h"
#include "ChangeRecorder.h"
#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "ColourIndexSet.h"
#include "DrawBeautyFillRLERunArray.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawSpanSink.h"
#include "ElementTraits.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "RegionNumberSet.h"
#include "RegionRenumbering.h"

QOR_DEFINE_CLASS(DrawFillRLERunArray, "DrawRLERunArray", 55)

// Nodes come from one process-wide locked pool, like the one-bit nodes.
struct FillRunNode : PooledNode<FillRunNode, 512> {
    FillRunNode* next = nullptr;
    std::uint16_t length = 0;
    std::uint16_t region = 0;
};

namespace {
using Spans = std::vector<std::pair<int, int>>;

void free_chain(FillRunNode* n) {
    while (n) {
        FillRunNode* next = n->next;
        delete n;
        n = next;
    }
}

// Clamps to 1..65535, so a row has at least one pixel and its run lengths and positions fit in 16
// bits: -3 gives 1 and 70000 gives 65535.
int row_width_of(int width) { return width <= 0 ? 1 : std::min(width, 0xffff); }

// Turns the stored marker for no region into -1, so callers can test with r < 0.
int signed_region(int r) { return r == DrawFillRLERunRow::kNoRegion ? -1 : r; }

// Sorted, merged spans.
Spans normalised(Spans s) {
    std::sort(s.begin(), s.end());
    Spans out;
    for (const auto& sp : s) {
        if (!out.empty() && sp.first <= out.back().second + 1) out.back().second = std::max(out.back().second, sp.second);
        else out.push_back(sp);
    }
    return out;
}
}  // namespace

// Walks a row's runs left to right for non-decreasing positions.
class FillRowWalk {
public:
    // Points straight into the row's chain, so the row must not be rewritten while the walk is in
    // use. The row's own cursor is left alone.
    explicit FillRowWalk(const DrawFillRLERunRow& row) : node_(row.head_) {
        if (node_) end_ = node_->length;
    }
    // The region at p (-1 for none, and past the row), its run's first pixel
    // and one past its last.
    int at(int p, int& start, int& end) {
        // The walk cannot go back: a p smaller than an earlier one would get the current run's
        // answer. With runs of 3 and 4 pixels, p = 3 leaves the first run and gives start 3, end
        // 7.
        while (node_ && p >= end_) {
            node_ = node_->next;
            start_ = end_;
            if (node_) end_ += node_->length;
        }
        if (!node_) {
            start = start_;
            end = INT_MAX;
            return -1;
        }
        start = start_;
        end = end_;
        return signed_region(node_->region);
    }
    int at(int p) {
        int s, e;
        return at(p, s, e);
    }

private:
    const FillRunNode* node_;
    int start_ = 0;
    int end_ = 0;
};

// ---- rows

DrawFillRLERunRow::DrawFillRLERunRow(int width, int region) : width_(row_width_of(width)) {
    set_pairs({{static_cast<std::uint16_t>(width_), static_cast<std::uint16_t>(region)}});
}

// Reads length and region pairs until they cover the width. No run count is stored, so the width
// must be the one the row was written with. On a stream error the runs read so far are kept and
// set_pairs() pads the rest with no region.
DrawFillRLERunRow::DrawFillRLERunRow(QORIStream& in, int width) : width_(row_width_of(width)) {
    Pairs p;
    long sum = 0;
    while (sum < width_) {
        int length = 0, region = 0;
        in >> length >> region;
        if (in.error() != 0) break;
        length &= 0xffff;
        if (sum + length > width_) length = static_cast<int>(width_ - sum);
        p.emplace_back(static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(region));
        sum += length;
    }
    set_pairs(p);
}

DrawFillRLERunRow::DrawFillRLERunRow(const Pairs& pairs, int width) : width_(row_width_of(width)) { set_pairs(pairs); }

DrawFillRLERunRow::~DrawFillRLERunRow() { free_chain(head_); }

// Builds the new chain before freeing the old one, then drops the cursor, which could point at a
// freed node. Touching runs of the same region are not merged here; remap() does that.
void DrawFillRLERunRow::set_pairs(const Pairs& pairs) {
    // Lengths are taken until they reach the width; empty runs are dropped and
    // a short list is padded, so the row is always exactly as wide as the layer.
    FillRunNode* head = nullptr;
    FillRunNode* tail = nullptr;
    int sum = 0;
    auto append = [&](int length, int region) {
        auto* n = new FillRunNode;
        n->length = static_cast<std::uint16_t>(length);
        n->region = static_cast<std::uint16_t>(region);
        if (tail) tail->next = n;
        else head = n;
        tail = n;
        sum += length;
    };
    for (const auto& [length, region] : pairs) {
        if (sum >= width_) break;
        // With width 10, the list (4,r1),(0,r2),(9,r3) gives runs of 4 and 6 pixels; (4,r1) alone
        // is followed by 6 pixels of no region.
        const int l = std::min<int>(length, width_ - sum);
        if (l > 0) append(l, region);
    }
    if (sum < width_) append(width_ - sum, kNoRegion);
    free_chain(head_);
    head_ = head;
    cursor_.invalidate();
}

std::uint32_t DrawFillRLERunRow::length() const {
    std::uint32_t sum = 0;
    for (const FillRunNode* n = head_; n; n = n->next) sum += n->length;
    return sum;
}

// Going right, the search carries on from the run found last time; going left of it, it restarts
// at the head, as the links run one way only. x is clamped to the row, so callers that need to see
// a miss must test the range first, as region_at() does.
const RLERunCursor& DrawFillRLERunRow::seek(int x) {
    x = std::clamp(x, 0, width_ - 1);
    const FillRunNode* n;
    int first;
    if (!cursor_.valid() || x < cursor_.first_x) {
        n = head_;
        first = 0;
    } else {
        n = static_cast<const FillRunNode*>(cursor_.node);
        first = cursor_.first_x;
    }
    // For runs of 3, 4 and 5 pixels, seek(8) moves first from 0 to 3 to 7 and stops there, since
    // that run ends at 7 + 5 - 1 = 11.
    while (n->next && first + n->length - 1 < x) {
        first += n->length;
        n = n->next;
    }
    cursor_.node = const_cast<FillRunNode*>(n);
    cursor_.value = n->region;
    cursor_.first_x = static_cast<std::uint16_t>(first);
    cursor_.last_x = static_cast<std::uint16_t>(first + n->length - 1);
    return cursor_;
}

int DrawFillRLERunRow::region_at(int x) {
    if (x < 0 || x >= width_) return -1;
    return signed_region(seek(x).value);
}

DrawFillRLERunRow::Pairs DrawFillRLERunRow::to_pairs() const {
    Pairs p;
    for (const FillRunNode* n = head_; n; n = n->next) p.emplace_back(n->length, n->region);
    return p;
}

// The marker for no region bypasses the table. Neighbours that get the same new number become one
// run: (3,r5),(4,r7), both mapped to 2, end as (7,r2).
void DrawFillRLERunRow::remap(const RegionRenumbering& table) {
    Pairs p;
    for (const FillRunNode* n = head_; n; n = n->next) {
        const auto r = n->region == kNoRegion ? n->region : static_cast<std::uint16_t>(table.lookup(n->region));
        if (!p.empty() && p.back().second == r) p.back().first = static_cast<std::uint16_t>(p.back().first + n->length);
        else p.emplace_back(n->length, r);
    }
    set_pairs(p);
}

void DrawFillRLERunRow::emit_fills(DrawSpanSink& sink, int y, const DrawRegionLColourMap& colours) const {
    if (!sink.fill_span) return;
    const int x_min = std::max(sink.clip_min_x(), 0);
    const int x_max = std::min(sink.clip_max_x(), width_);
    int x = 0;
    for (const FillRunNode* n = head_; n && x < x_max; x += n->length, n = n->next) {
        if (n->region == kNoRegion) continue;
        const int x0 = std::max(x, x_min), x1 = std::min(x + n->length, x_max) - 1;
        if (x0 <= x1) sink.fill_span(sink.user, sink, y, x0, x1, n->region, colours.colour_of(n->region));
    }
}

// Walks the row's runs and the mask's spans side by side, which works because both ascend. A null
// filter lets all regions through.
void DrawFillRLERunRow::emit_fills_masked(const DrawOneBitRLERunRow& mask, DrawSpanSink& sink, int y,
                                          const DrawRegionLColourMap& colours, const RegionNumberSet* filter) const {
    if (!sink.fill_span) return;
    const int x_min = std::max(sink.clip_min_x(), 0);
    const int x_max = std::min(sink.clip_max_x(), width_);
    const Spans lines = mask.line_spans();
    std::size_t li = 0;
    int x = 0;
    for (const FillRunNode* n = head_; n && x < x_max && li < lines.size(); x += n->length, n = n->next) {
        if (n->region == kNoRegion || (filter && !filter->contains(n->region))) continue;
        const int r0 = std::max(x, x_min), r1 = std::min(x + n->length, x_max) - 1;
        while (li < lines.size() && lines[li].second < r0) ++li;
        // li stays on the first span that can still matter and j looks ahead from it, because one
        // span may cover several runs: span 2..8 over runs 0..4 and 5..9 is sent as 2..4 and 5..8.
        for (std::size_t j = li; j < lines.size() && lines[j].first <= r1; ++j) {
            const int x0 = std::max(r0, lines[j].first), x1 = std::min(r1, lines[j].second);
            if (x0 <= x1) sink.fill_span(sink.user, sink, y, x0, x1, n->region, colours.colour_of(n->region));
        }
    }
}

// Distance is 0 when x lies inside a run, otherwise the steps from x to its nearer end. On a tie
// the left run stays: with x = 10, runs ending at 7 and starting at 13 are both 3 away and the
// first wins. Without a hit both results are -1.
std::pair<int, int> DrawFillRLERunRow::nearest(int x, int x0, int x1) {
    int best = -1, best_d = -1;
    if (x0 > x1 || x1 < 0 || x0 >= width_) return {best, best_d};
    seek(x0);
    const FillRunNode* n = static_cast<const FillRunNode*>(cursor_.node);
    int start = cursor_.first_x;
    for (; n && start <= x1; start += n->length, n = n->next) {
        const int end = start + n->length - 1;
        // Runs further right are only further away, so the search can stop here.
        if (best >= 0 && start > x && start - x >= best_d) break;
        if (n->region == kNoRegion) continue;
        const int d = x < start ? start - x : (x > end ? x - end : 0);
        if (best < 0 || d < best_d) {
            best = n->region;
            best_d = d;
        }
    }
    return {best, best_d};
}

// Adds to the pixels already set in the target. x0 and x1 are inclusive columns of this row, and
// shift is subtracted to get target columns, so shift 10 puts pixel 12 at 2.
void DrawFillRLERunRow::mark_regions(const RegionNumberSet& set, int x0, int x1, DrawOneBitRLERunRow& target,
                                     int shift) const {
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    Spans s = target.line_spans();
    const std::size_t before = s.size();
    int x = 0;
    for (const FillRunNode* n = head_; n && x <= x1; x += n->length, n = n->next) {
        if (n->region == kNoRegion || !set.contains(n->region)) continue;
        const int a = std::max(x, x0), b = std::min(x + n->length - 1, x1);
        if (a <= b) s.emplace_back(a - shift, b - shift);
    }
    if (s.size() != before) target.set_spans(std::move(s));
}

// x is the column of this row under the mask's column 0. One walk serves all spans because
// line_spans() gives them left to right without overlap.
void DrawFillRLERunRow::collect_under(int x, const DrawOneBitRLERunRow& mask, RegionNumberSet& into) const {
    FillRowWalk w(*this);
    for (auto [s, e] : mask.line_spans()) {
        s = std::max(s + x, 0);
        e = std::min(e + x, width_ - 1);
        for (int p = s; p <= e;) {
            int start, end;
            const int r = w.at(p, start, end);
            if (r >= 0) into.add(r);
            p = end;
        }
    }
}

void DrawFillRLERunRow::storer(QOROStream& out) const {
    for (const FillRunNode* n = head_; n; n = n->next) out << static_cast<int>(n->length) << static_cast<int>(n->region);
}

// ---- layers

int DrawFillRLERunArray::row_width() const { return row_width_of(inq_width()); }

IntRect DrawFillRLERunArray::clipped(const IntRect& r) const {
    IntRect c = r;
    c.normalise();
    return c.intersected(IntRect(inq_height(), 0, 0, inq_width()));
}

// Sizes are masked to 16 bits, so 65536 wraps to 0 and is then raised to 1. All pixels start as
// region 0, and the map gets an entry with the layer's bounds to go with it.
DrawFillRLERunArray::DrawFillRLERunArray(int width, int height)
    : DrawRLERunArray(std::max(width & 0xffff, 1), std::max(height & 0xffff, 1)),
      colour_map_(std::make_unique<DrawRegionLColourMap>(0)),
      neighbour_map_(std::make_unique<DrawRegionLColourMap>(0)) {
    colour_map_->add_new(IntRect(inq_height(), 0, 0, inq_width()), 0);
    for (int y = 0; y < inq_height(); ++y) rows_.push_back(std::make_unique<DrawFillRLERunRow>(row_width(), 0));
}

// A row missing from the list is built from no pairs, which set_pairs() turns into a full row of
// no region; surplus rows are ignored. A null map is replaced by a fresh one, so colour_map_ can
// be used without a test.
DrawFillRLERunArray::DrawFillRLERunArray(int width, int height, const std::vector<DrawFillRLERunRow::Pairs>& rows,
                                         std::unique_ptr<DrawRegionLColourMap> map)
    : DrawRLERunArray(width, height),
      colour_map_(map ? std::move(map) : std::make_unique<DrawRegionLColourMap>(0)),
      neighbour_map_(std::make_unique<DrawRegionLColourMap>(0)) {
    static const DrawFillRLERunRow::Pairs none;
    for (int y = 0; y < inq_height(); ++y)
        rows_.push_back(std::make_unique<DrawFillRLERunRow>(y < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(y)] : none,
                                                            row_width()));
}

// Cuts the mask's set pixels into runs of equal value; unset pixels, and those the values do not
// cover, get no region. Mask runs 2 and 5 over the values 7 7 9 9 9 from x = 2 give
// (2,none),(2,r7),(3,r9).
DrawFillRLERunArray::DrawFillRLERunArray(const DrawBeautyFillRLERunArray& values, const DrawOneBitRLERunArray& mask)
    : DrawRLERunArray(mask.inq_width(), mask.inq_height()),
      colour_map_(std::make_unique<DrawRegionLColourMap>(0)),
      neighbour_map_(std::make_unique<DrawRegionLColourMap>(0)) {
    const int h = inq_height(), w = row_width();
    for (int y = 0; y < h; ++y) {
        const std::int16_t* vals = y < values.height() ? values.row_values(y) : nullptr;
        auto value_at = [&](int x) -> int {
            return vals && x < values.width() ? static_cast<std::uint16_t>(vals[x]) : kNoRegion;
        };
        DrawFillRLERunRow::Pairs pairs;
        int x = 0, v = 0;
        // Mask lengths alternate between unset and set, which v follows. They begin with unset, so
        // a row that starts set has a first length of 0.
        for (std::uint16_t len : mask.line_row(y)->run_lengths()) {
            if (v == 0 && len > 0) {
                pairs.emplace_back(len, static_cast<std::uint16_t>(kNoRegion));
            } else if (v == 1) {
                for (int p = x; p < x + len;) {
                    const int r = value_at(p);
                    int e = p + 1;
                    while (e < x + len && value_at(e) == r) ++e;
                    pairs.emplace_back(static_cast<std::uint16_t>(e - p), static_cast<std::uint16_t>(r));
                    if (r != kNoRegion) colour_map_->extend_bounds(r, IntRect(y + 1, y, p, e));
                    p = e;
                }
            }
            x += len;
            v ^= 1;
        }
        rows_.push_back(std::make_unique<DrawFillRLERunRow>(pairs, w));
    }
    // Has to come before compact(), while n is still the value read from the input.
    for (int n : colour_map_->numbers()) colour_map_->set_colour(n, n);
    compact();
}

// Reads in the order storer() writes: base part, colour map, rows. After a stream error the object
// still gets a map and a full set of rows, those not read having no region.
DrawFillRLERunArray::DrawFillRLERunArray(QORIStream& in)
    : DrawRLERunArray(in), neighbour_map_(std::make_unique<DrawRegionLColourMap>(0)) {
    if (in.error() == 0) {
        // Before version 72 the map is read in line; from 72 on it is an object of its own, which
        // may be a back reference.
        if (in.version() < 72) {
            colour_map_ = std::make_unique<DrawRegionLColourMap>(in);
        } else {
            QORObject* ob = in.read_object(DrawRegionLColourMap::descriptor());
            // A map first met here is taken over, one met earlier is copied, and an object of
            // another class is deleted only if this read created it.
            auto* map = dynamic_cast<DrawRegionLColourMap*>(ob);
            // A back reference belongs to whoever read it first.
            if (map && in.last_read_was_back_reference()) colour_map_ = std::make_unique<DrawRegionLColourMap>(*map);
            else if (map) colour_map_.reset(map);
            else if (ob && !in.last_read_was_back_reference()) delete ob;
        }
    }
    if (!colour_map_) colour_map_ = std::make_unique<DrawRegionLColourMap>(0);
    const int h = inq_height();
    rows_.reserve(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        if (in.error() != 0) rows_.push_back(std::make_unique<DrawFillRLERunRow>(row_width(), kNoRegion));
        else rows_.push_back(std::make_unique<DrawFillRLERunRow>(in, row_width()));
    }
}

DrawFillRLERunArray::~DrawFillRLERunArray() = default;

// Writes the map as an object, the form expected from version 72 on. The rows follow without a
// count, since the reader has the height from the base part.
void DrawFillRLERunArray::storer(QOROStream& out) const {
    DrawRLERunArray::storer(out);
    out << static_cast<const QORObject*>(colour_map_.get());
    for (const auto& r : rows_) r->storer(out);
}

DrawRLERunRow* DrawFillRLERunArray::row(int y) const { return fill_row(y); }

// Gives null outside the layer, which callers use to skip rows. The row stays owned here, and
// edits made through the pointer do not refresh the kept neighbour map or region layer.
DrawFillRLERunRow* DrawFillRLERunArray::fill_row(int y) const {
    if (y < 0 || y >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(y)].get();
}

std::unique_ptr<DrawRegionLColourMap> DrawFillRLERunArray::take_colour_map() {
    auto m = std::move(colour_map_);
    colour_map_ = std::make_unique<DrawRegionLColourMap>(0);
    return m;
}

int DrawFillRLERunArray::region_at(int x, int y) const {
    DrawFillRLERunRow* r = fill_row(y);
    return r ? r->region_at(x) : -1;
}

// Searches the row of p, then rows i above and below, by squared distance. A hit 3 away in the own
// row counts 9; one row off and 2 across counts 1 + 4 = 5 and wins. The search ends once i squared
// is not below the best. Rows up to radius - 1 away are tried, and radius 0 looks at p alone.
int DrawFillRLERunArray::nearest_region(const IntVector2& p, int radius) const {
    const int x = p.x, y = p.y;
    const int x0 = std::max(x - radius, 0);
    const int x1 = std::min(row_width() - 1, x + radius);
    const int h = inq_height();
    auto search = [&](int row) -> std::pair<int, int> {
        if (row < 0 || row >= h) return {-1, -1};
        return rows_[static_cast<std::size_t>(row)]->nearest(x, x0, x1);
    };
    auto [best, d] = search(y);
    long long best_sq = best >= 0 ? static_cast<long long>(d) * d : LLONG_MAX;
    if (radius <= 0) return best;
    const long long r_sq = static_cast<long long>(radius) * radius;
    for (int i = 1; i < radius; ++i) {
        const long long ii = static_cast<long long>(i) * i;
        if (best >= 0 && ii >= best_sq) return best;
        auto above = search(y - i), below = search(y + i);
        auto pick = above;
        if (pick.first < 0 || (below.first >= 0 && below.second < pick.second)) pick = below;
        if (pick.first < 0) continue;
        const long long dist = ii + static_cast<long long>(pick.second) * pick.second;
        // The columns searched form a box, so hits in its corners are dropped here by the test
        // against the circle.
        if (dist < best_sq && dist <= r_sq) {
            best = pick.first;
            best_sq = dist;
        }
    }
    return best;
}

// Built on first use and kept. Having no regions is the only sign that it needs building, so
// clearing it is enough to force a new scan.
DrawRegionLColourMap& DrawFillRLERunArray::neighbour_map() {
    if (!neighbour_map_->has_regions()) find_neighbours(IntRect(inq_height(), 0, 0, inq_width()), *neighbour_map_, true);
    return *neighbour_map_;
}

// Links touching regions in both directions by comparing each row with the one below. This
// includes the row just under the area; the layer's bottom row is compared with itself, which adds
// nothing.
void DrawFillRLERunArray::find_neighbours(const IntRect& area, DrawRegionLColourMap& target, bool diagonals) const {
    const IntRect r = clipped(area);
    if (r.is_empty()) return;
    const int h = inq_height();
    auto link = [&](int p, int q) {
        if (p == q || p < 0 || q < 0) return;
        target.add_link(p, q);
        target.add_link(q, p);
    };
    for (int y = r.max_y() - 1; y >= r.min_y(); --y) {
        FillRowWalk cur(*rows_[static_cast<std::size_t>(y)]);
        FillRowWalk low(*rows_[static_cast<std::size_t>(y + 1 < h ? y + 1 : y)]);
        int pc = cur.at(r.min_x()), pb = low.at(r.min_x());
        for (int x = r.min_x(); x < r.max_x();) {
            int cs, ce, bs, be;
            const int c = cur.at(x, cs, ce), b = low.at(x, bs, be);
            link(pc, c);
            link(c, b);
            // A diagonal pair can be new only when both rows change at x; if just one does, the
            // diagonal pixel shares its region with a pixel already linked. With 1 2 above 3 4,
            // this adds 3-2 and 1-4.
            if (diagonals && cs == x && bs == x) {
                link(pb, c);
                link(pc, b);
            }
            pc = c;
            pb = b;
            x = std::min(ce, be);
        }
    }
}

// Adds up, per colour, the border that region k shares with its neighbours and picks the largest
// sum. Colours in override_map come before the layer's own. The flag is false when no neighbour
// counted.
std::pair<bool, int> DrawFillRLERunArray::suggest_colour(int k, const DrawRegionLColourMap* override_map) const {
    const IntRect kb = clipped(colour_map_->bounds_of(k));
    const long long k_area = static_cast<long long>(colour_map_->bounds_of(k).width()) * colour_map_->bounds_of(k).height();
    std::vector<std::pair<int, long long>> weights;  // colour, weight, in the order first met
    auto weigh = [&](int region, long long w) {
        if (region < 0 || w <= 0) return;
        const int colour = override_map && override_map->exists(region) ? override_map->colour_of(region)
                                                                          : colour_map_->colour_of(region);
        // Colour 0 gets no vote, which also leaves out k itself as long as its colour is 0.
        if (colour == 0) return;
        const IntRect nb = colour_map_->bounds_of(region);
        // Compares bounding boxes, not pixel counts: a neighbour with a smaller box than k has no
        // say.
        if (static_cast<long long>(nb.width()) * nb.height() < k_area) return;
        for (auto& [c, sum] : weights)
            if (c == colour) {
                sum += w;
                return;
            }
        weights.emplace_back(colour, w);
    };
    const int h = inq_height(), w = row_width();
    for (int y = kb.min_y(); y < kb.max_y(); ++y) {
        FillRowWalk here(*rows_[static_cast<std::size_t>(y)]);
        int prev_region = -1;
        for (int x = 0; x < kb.max_x();) {
            int s, e;
            const int r = here.at(x, s, e);
            if (e == INT_MAX) break;
            if (r == k && e > kb.min_x()) {
                const int xs = s, xe = e - 1;
                // A side neighbour touches the run along one pixel and weighs 1, while the rows
                // above and below weigh by the columns they overlap.
                if (xs > 0) weigh(prev_region, 1);
                if (xe < w - 1) weigh(region_at(xe + 1, y), 1);
                for (int ny : {y - 1, y + 1}) {
                    if (ny < 0 || ny >= h) continue;
                    FillRowWalk other(*rows_[static_cast<std::size_t>(ny)]);
                    for (int p = xs; p <= xe;) {
                        int os, oe;
                        const int orr = other.at(p, os, oe);
                        const int stop = std::min(oe - 1, xe);
                        weigh(orr, stop - p + 1);
                        p = stop + 1;
                    }
                }
            }
            prev_region = r;
            x = e;
        }
    }
    auto choose = [&](bool skip_transparent) {
        int chosen = -1;
        long long most = -1;
        for (const auto& [c, sum] : weights) {
            if (skip_transparent && c == 1) continue;
            // With >= the colour met later wins a tie: 5 with weight 4, then 7 with weight 4,
            // gives 7.
            if (sum >= most) {
                most = sum;
                chosen = c;
            }
        }
        return chosen;
    };
    int colour = choose(false);
    if (colour < 0) return {false, 0};
    // Colour 1 is returned only if it is the sole candidate: weights of 10 for colour 1 and 3 for
    // colour 5 give 5.
    if (colour == 1 && weights.size() > 1) colour = choose(true);
    return {true, colour};
}

// With crop the mask has the size of the area asked for, even where that leaves the layer: for an
// area starting at x = -2, layer pixel 0 lands at mask pixel 2. Without crop it has the layer's
// size and coordinates.
std::unique_ptr<DrawOneBitRLERunArray> DrawFillRLERunArray::region_mask(const RegionNumberSet& set, const IntRect& area,
                                                                        bool crop) const {
    IntRect norm = area;
    norm.normalise();
    auto mask = crop ? std::make_unique<DrawOneBitRLERunArray>(norm.width(), norm.height(), 0)
                     : std::make_unique<DrawOneBitRLERunArray>(inq_width(), inq_height(), 0);
    const IntRect r = clipped(area);
    if (r.is_empty()) return mask;
    for (int y = r.min_y(); y < r.max_y(); ++y) {
        DrawOneBitRLERunRow* target = mask->line_row(crop ? y - norm.min_y() : y);
        if (target) rows_[static_cast<std::size_t>(y)]->mark_regions(set, r.min_x(), r.max_x() - 1, *target, crop ? norm.min_x() : 0);
    }
    return mask;
}

// Marks the left or upper pixel of two that differ in colour. Region numbers are not compared, so
// touching regions of one colour have no edge between them.
std::unique_ptr<DrawOneBitRLERunArray> DrawFillRLERunArray::colour_edge_mask(const IntRect& area, bool crop) const {
    IntRect norm = area;
    norm.normalise();
    auto mask = crop ? std::make_unique<DrawOneBitRLERunArray>(norm.width(), norm.height(), 0)
                     : std::make_unique<DrawOneBitRLERunArray>(inq_width(), inq_height(), 0);
    const IntRect r = clipped(area);
    if (r.is_empty()) return mask;
    const int h = inq_height(), w = row_width();
    // Goes one column past the area where the layer has one, as a pixel is judged when x stands
    // just after it.
    const int last = std::min(r.max_x(), w - 1);
    const int dx = crop ? norm.min_x() : 0, dy = crop ? norm.min_y() : 0;
    for (int y = r.max_y() - 1; y >= r.min_y(); --y) {
        FillRowWalk cur(*rows_[static_cast<std::size_t>(y)]);
        FillRowWalk low(*rows_[static_cast<std::size_t>(y + 1 < h ? y + 1 : y)]);
        int pc = colour_of(cur.at(r.min_x())), pb = colour_of(low.at(r.min_x()));
        Spans marks;
        for (int x = r.min_x(); x <= last;) {
            int cs, ce, bs, be;
            const int c = colour_of(cur.at(x, cs, ce)), b = colour_of(low.at(x, bs, be));
            const int e = std::min(ce, be) - 1;
            // Decides about pixel x - 1: it is marked if the colour changes between x - 1 and x,
            // or if it goes on but differs from the row below at both columns. With 5 5 5 8 8 over
            // an equal row, x = 3 marks pixel 2.
            const bool left = x > r.min_x() && !(pc == c && (pc == pb || b == pc));
            // Covers x to e - 1 only; pixel e is left to the test of the next step.
            const bool bottom = x < e && x <= r.max_x() - 1 && b != c;
            if (left || bottom) {
                const int from = left ? x - 1 : x;
                const int to = std::min(bottom ? e - 1 : x - 1, r.max_x() - 1);
                if (from <= to) marks.emplace_back(from - dx, to - dx);
            }
            pc = c;
            pb = b;
            x = std::max(x, std::min(e, r.max_x() - 1)) + 1;
        }
        if (DrawOneBitRLERunRow* target = mask->line_row(y - dy); target && !marks.empty()) target->set_spans(std::move(marks));
    }
    return mask;
}

// Marks the last pixel of each run that ends before the right edge, then pixels whose region
// differs from the one below. Run ends are marked without comparing regions, so touching runs of
// one region get a mark between them. Rows go from the bottom up because each needs the finished
// marks of the row below.
std::unique_ptr<DrawOneBitRLERunArray> DrawFillRLERunArray::region_edge_mask() const {
    auto mask = std::make_unique<DrawOneBitRLERunArray>(inq_width(), inq_height(), 0);
    const int h = inq_height(), w = row_width();
    Spans below_marks;
    for (int y = h - 1; y >= 0; --y) {
        Spans marks;
        const DrawFillRLERunRow& row = *rows_[static_cast<std::size_t>(y)];
        int x = 0;
        for (const FillRunNode* n = row.head_; n; x += n->length, n = n->next)
            if (x + n->length < w) marks.emplace_back(x + n->length - 1, x + n->length - 1);
        if (y + 1 < h) {
            // Where the region differs from the one below, the pixels whose
            // pixel below is not marked.
            FillRowWalk cur(row), low(*rows_[static_cast<std::size_t>(y + 1)]);
            std::size_t bi = 0;
            for (int p = 0; p < w;) {
                int cs, ce, bs, be;
                const int c = cur.at(p, cs, ce), b = low.at(p, bs, be);
                const int e = std::min({ce, be, w}) - 1;
                if (c != b) {
                    int q = p;
                    while (bi < below_marks.size() && below_marks[bi].second < q) ++bi;
                    // Steps through the gaps between the marks below: for a stretch 2..9 with 4..5
                    // marked below, it adds 2..3, moves q to 6 and adds 6..9.
                    for (std::size_t j = bi; q <= e; ++j) {
                        const int gap_end = j < below_marks.size() ? std::min(below_marks[j].first - 1, e) : e;
                        if (q <= gap_end) marks.emplace_back(q, gap_end);
                        if (j >= below_marks.size()) break;
                        q = std::max(q, below_marks[j].second + 1);
                    }
                }
                p = e + 1;
            }
        }
        // The scan for the next row up needs sorted spans without overlap, while marks holds run
        // ends first and gaps after them.
        below_marks = normalised(marks);
        if (!below_marks.empty()) mask->line_row(y)->set_spans(below_marks);
    }
    return mask;
}

// pos is the layer pixel under the mask's top left pixel. Mask rows that fall above or below the
// layer get a null row and are skipped.
std::unique_ptr<RegionNumberSet> DrawFillRLERunArray::regions_under_mask(const IntVector2& pos,
                                                                         const DrawOneBitRLERunArray& mask) const {
    auto set = std::make_unique<RegionNumberSet>();
    for (int i = 0; i < mask.inq_height(); ++i) {
        const DrawFillRLERunRow* r = fill_row(pos.y + i);
        const DrawOneBitRLERunRow* m = mask.line_row(i);
        if (r && m) r->collect_under(pos.x, *m, *set);
    }
    return set;
}

void DrawFillRLERunArray::emit_fills(DrawSpanSink& sink) const {
    const int h = inq_height();
    for (std::uint16_t y = sink.first_row(); y != DrawSpanSink::kNoRow; y = sink.next_row()) {
        if (y >= h) break;
        rows_[y]->emit_fills(sink, y, *colour_map_);
    }
}

void DrawFillRLERunArray::emit_fills_masked(const DrawOneBitRLERunArray& mask, DrawSpanSink& sink,
                                            const RegionNumberSet* filter) const {
    const int h = inq_height();
    for (std::uint16_t y = sink.first_row(); y != DrawSpanSink::kNoRow; y = sink.next_row()) {
        if (y >= h) break;
        if (const DrawOneBitRLERunRow* m = mask.line_row(y)) rows_[y]->emit_fills_masked(*m, sink, y, *colour_map_, filter);
    }
}

// The table is worked out from the colour map before renumber() changes that map.
void DrawFillRLERunArray::compact(ChangeRecorder*) {
    neighbour_map_->clear();
    auto numbers = colour_map_->compaction_map();
    const RegionRenumbering links(1);
    renumber(*numbers, links);
}

// Map and rows must get the same number table in one call, as a row still using an old number
// would look up the wrong entry.
void DrawFillRLERunArray::renumber(const RegionRenumbering& numbers, const RegionRenumbering& links) {
    neighbour_map_->clear();
    // A kept region layer would still name the old numbers.
    region_layer_.reset();
    colour_map_->renumber(numbers, links);
    for (auto& r : rows_) r->remap(numbers);
}

namespace {
std::vector<DrawFillRLERunRow::Pairs> pairs_of(const RegionLayer& layer) {
    std::vector<DrawFillRLERunRow::Pairs> rows(static_cast<std::size_t>(layer.row_count()));
    for (int y = 0; y < layer.row_count(); ++y) {
        const RegionRow& r = layer.row(y);
        for (int i = 0; i < r.count(); ++i) rows[static_cast<std::size_t>(y)].emplace_back(r.first()[i].length, r.first()[i].region);
    }
    return rows;
}

// Takes the map over only if the layer owns it and otherwise copies it. A null result makes the
// constructor create a fresh map.
std::unique_ptr<DrawRegionLColourMap> map_of(RegionLayer& layer, bool take) {
    if (take && layer.owns_colour_map()) return std::unique_ptr<DrawRegionLColourMap>(layer.give_up_colour_map());
    return layer.colour_map() ? std::make_unique<DrawRegionLColourMap>(*layer.colour_map()) : nullptr;
}
}  // namespace

DrawFillRLERunArray::DrawFillRLERunArray(RegionLayer& layer, bool take_map)
    : DrawFillRLERunArray(layer.width(), layer.row_count(), pairs_of(layer), map_of(layer, take_map)) {}

// Copies the runs, so later changes to the rows do not show in the result. The colour map is
// passed as a plain pointer and stays owned here.
std::unique_ptr<RegionLayer> DrawFillRLERunArray::to_region_layer() const {
    std::vector<std::unique_ptr<RegionRow>> rows;
    rows.reserve(rows_.size());
    for (const auto& r : rows_) {
        const DrawFillRLERunRow::Pairs pairs = r->to_pairs();
        std::unique_ptr<RegionRun[]> runs(new RegionRun[std::max<std::size_t>(pairs.size(), 1)]);
        for (std::size_t i = 0; i < pairs.size(); ++i) runs[i] = RegionRun{pairs[i].first, pairs[i].second};
        rows.push_back(std::make_unique<RegionRow>(row_width(), std::move(runs), static_cast<int>(pairs.size())));
    }
    return std::make_unique<RegionLayer>(row_width(), std::move(rows), colour_map_.get(), false);
}

// Built on first use and then kept, so it can lag behind rows changed since. The reference holds
// only until the kept layer is replaced or dropped.
RegionLayer& DrawFillRLERunArray::region_layer() {
    if (!region_layer_) region_layer_ = to_region_layer();
    return *region_layer_;
}

// While the task name is InkPaint, each call drops the kept layer and rebuilds it from the current
// rows, which ends references to the earlier one.
const RegionRowTable& DrawFillRLERunArray::region_rows() {
    if (task_name() == "InkPaint") region_layer_.reset();
    return region_layer().row_table();
}

// Takes ownership; passing null makes the next region_layer() build from the rows.
void DrawFillRLERunArray::set_region_layer(std::unique_ptr<RegionLayer> layer) { region_layer_ = std::move(layer); }
