/*
 * Stores a picture as rows of runs, each run a length and a region number, together with a colour
 * map that describes the regions. Layers are built either from finished rows or from a stream; in
 * the second case the rows all point into the single array runs_, which must live as long as they
 * do. The stream constructor checks that the runs fill the rows exactly, then has
 * recompute_extents derive each region's bounds from them. Ownership of the colour map is tracked
 * by owns_map_ and can be handed over.
 */
#include "RegionLayer.h"

#include <algorithm>
#include <climits>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "CodeIntArray.h"
#include "DrawRegionLColourMap.h"
#include "ElementTraits.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(RegionLayer, "QORObject", 98)

namespace {
constexpr int kMaxSize = 0xffff;
constexpr int kAbsentColour = 255;
}  // namespace

// Borrows the runs: whoever owns the array must keep it alive as long as the row.
RegionRow::RegionRow(int width, const RegionRun* first, int count) : width_(width), first_(first), count_(count) {}

// Owns the runs. first_ has to be taken before the move, which leaves the parameter empty.
RegionRow::RegionRow(int width, std::unique_ptr<RegionRun[]> runs, int count)
    : width_(width), first_(runs.get()), count_(count), owned_(std::move(runs)) {}

// Returns the position just past the last run and, if given a counter, adds this row's run count
// to it. The constructor below uses it for the count alone.
const RegionRun* RegionRow::advance(int* counter) const {
    if (counter) *counter += count_;
    return first_ + count_;
}

// Writes length before region for each run, the pair order the stream constructor expects.
void RegionRow::encode(CodeIntArrayBuilder& out) const {
    for (int i = 0; i < count_; ++i) {
        out.add(first_[i].length);
        out.add(first_[i].region);
    }
}

RegionLayer::RegionLayer(int width, std::vector<std::unique_ptr<RegionRow>> rows, DrawRegionLColourMap* map,
                         bool owns_map)
    : width_(width), rows_(std::move(rows)), map_(map), owns_map_(owns_map) {
    for (const auto& r : rows_) r->advance(&run_count_);
}

RegionLayer::RegionLayer(QORIStream& in) : QORObject(in) {
    int width = 0;
    int rows = 0;
    in >> width >> rows;
    int n = 0;
    std::unique_ptr<std::uint16_t[]> values;
    if (in.error() == 0) values = code_int_array_read(in, &n);
    QORObject* ob = in.error() == 0 ? in.read_object(DrawRegionLColourMap::descriptor()) : nullptr;
    // A back reference means the map was read earlier and belongs to another holder. It is copied,
    // so that this layer can own its map in every case. An object of the wrong type is deleted
    // only if this read created it.
    const bool shared = in.last_read_was_back_reference();
    auto* map = dynamic_cast<DrawRegionLColourMap*>(ob);
    if (map && shared) map = new DrawRegionLColourMap(*map);
    else if (!map && ob && !shared) delete ob;
    // The map is set before any of the error returns, so even a failed read leaves map_ non-null.
    map_ = map ? map : new DrawRegionLColourMap(0);
    owns_map_ = true;
    if (in.error() != 0) return;
    // An unknown coding gives no values (it was reported).
    if (!values) n = 0;
    // Zero width with rows is refused because such rows would take no runs at all; zero rows are
    // fine at any width in range.
    if (width < 0 || width > kMaxSize || rows < 0 || rows > kMaxSize || (rows > 0 && width == 0)) {
        collection_read_error(in);
        return;
    }

    // Every row must end exactly at the width, and the runs must last out
    // the rows; anything else would send readers of the rows past their ends.
    const int pairs = n / 2;
    runs_.reset(new RegionRun[static_cast<std::size_t>(std::max(pairs, 1))]);
    // Values come in pairs, length then region: 4, 7, 6, 2 gives a run of 4 in region 7 and a run
    // of 6 in region 2.
    for (int i = 0; i < pairs; ++i) runs_[i] = RegionRun{values[2 * i], values[2 * i + 1]};
    values.reset();
    std::vector<std::unique_ptr<RegionRow>> built;
    built.reserve(static_cast<std::size_t>(rows));
    int at = 0;
    // Takes runs until their lengths reach the width. At width 10, lengths 4 and 6 close a row,
    // while 4 and 7 make 11 and fail the read. Rows are gathered in a local list, so a failure
    // leaves rows_ untouched.
    for (int y = 0; y < rows; ++y) {
        const int start = at;
        long sum = 0;
        while (sum < width) {
            if (at >= pairs) {
                collection_read_error(in);
                return;
            }
            sum += runs_[at++].length;
        }
        if (sum > width) {
            collection_read_error(in);
            return;
        }
        built.push_back(std::make_unique<RegionRow>(width, runs_.get() + start, at - start));
    }
    width_ = width;
    rows_ = std::move(built);
    // Counts the runs used by rows; pairs left over after the last row are not included.
    run_count_ = at;
    recompute_extents();
}

RegionLayer::~RegionLayer() {
    if (owns_map_) delete map_;
}

void RegionLayer::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << width_ << row_count();
    CodeIntArrayBuilder runs;
    for (const auto& r : rows_) r->encode(runs);
    runs.store(out);
    out << static_cast<const QORObject*>(map_);
}

// Passes ownership to the caller, but the layer goes on using the map, so the caller must keep it
// alive as long as the layer.
DrawRegionLColourMap* RegionLayer::give_up_colour_map() {
    owns_map_ = false;
    return map_;
}

// Built on first use and kept. The table holds pointers into the rows' runs, so it must not be
// used after the layer is gone.
const RegionRowTable& RegionLayer::row_table() const {
    if (!table_) {
        auto t = std::make_unique<RegionRowTable>();
        t->width = width_;
        t->row_count = row_count();
        for (const auto& r : rows_) {
            t->first.push_back(r->first());
            t->counts.push_back(r->count());
        }
        table_ = std::move(t);
    }
    return *table_;
}

// Derives the bounds of each region from the runs in one pass and stores them in the colour map. A
// region in rows 2 to 4 and columns 4 to 8 gets first row 2, end row 5, left 4 and right 9: both
// ends lie one past the last cell.
void RegionLayer::recompute_extents() {
    struct Box {
        int first_row = INT_MAX, end_row = INT_MIN, left = INT_MAX, right = INT_MIN;
    };
    const int highest = map_->next_region() - 1;
    if (highest < 0) return;
    std::vector<Box> boxes(static_cast<std::size_t>(highest) + 1);
    for (int y = 0; y < row_count(); ++y) {
        const RegionRow& r = *rows_[static_cast<std::size_t>(y)];
        int x = 0;
        for (int i = 0; i < r.count(); ++i) {
            const RegionRun& run = r.first()[i];
            // Numbers the map doesn't know are skipped, but x still moves on below, or later runs
            // in the row would be misplaced.
            if (run.region <= highest) {
                Box& b = boxes[run.region];
                if (b.first_row == INT_MAX) b.first_row = y;
                b.end_row = y + 1;
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x + run.length);
            }
            x += run.length;
        }
    }
    for (int number = 0; number <= highest; ++number) {
        const Box& b = boxes[static_cast<std::size_t>(number)];
        // first_row still at its start value means no run named this region; it gets the absent
        // colour and its bounds are left alone.
        if (b.first_row == INT_MAX) map_->set_colour(number, kAbsentColour);
        else map_->set_bounds(number, IntRect(b.end_row, b.first_row, b.left, b.right));
    }
}
