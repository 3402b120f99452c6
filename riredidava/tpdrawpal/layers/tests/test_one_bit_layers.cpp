/*
 * Checks a one-bit layer, whose rows are run lengths that start with background, against pictures
 * drawn as strings and against dense pixel arrays. Two helpers turn strings of '#' and '.' into a
 * layer and back, so expected results can be read by eye. A logging sink hands the layer rows and
 * clip limits and gathers the spans it emits. The random test makes the same edits to a layer and
 * to a dense array and compares the two after each step. The stream tests write a body, sometimes
 * a malformed one, and look at what the reader makes of it.
 */
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "DrawOneBitRLERunArray.h"
#include "DrawSpanSink.h"
#include "OneBitRectChange.h"
#include "StreamRoundTrip.h"
#include "layer_model.h"

namespace {

// The first string sets the width, so there must be at least one string. Pixels are painted one at
// a time with inclusive ends, which leaves paint_span to join neighbours: "###......." takes three
// calls and ends as the lengths 0, 3, 7.
std::unique_ptr<DrawOneBitRLERunArray> layer_from(const std::vector<std::string>& rows) {
    auto l = std::make_unique<DrawOneBitRLERunArray>(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 0);
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
            if (rows[y][x] == '#') l->line_row(y)->paint_span(x, x, 1, rle_replace);
    return l;
}

// Compares pixels, not run lengths. Two ways of splitting a row into runs would give the same
// string, which is why tests check rows_well_formed beside it.
std::vector<std::string> picture(const DrawOneBitRLERunArray& l) {
    std::vector<std::string> out;
    for (const auto& r : dense_of(l)) {
        std::string s;
        for (int v : r) s += v ? '#' : '.';
        out.push_back(s);
    }
    return out;
}

// A sink over rows first..last with the given clip, logging spans.
class LogSink : public DrawSpanSink {
public:
    // The base first gets a null user, and the body then points it at this sink. on_span is static
    // and finds its list through that pointer, so it must be set before spans are emitted.
    LogSink(int first, int last, int x_min, int x_max)
        : DrawSpanSink(&LogSink::on_span, nullptr), first_(first), last_(last), x_min_(x_min), x_max_(x_max) {
        user = this;
    }
    // Asking for the first row puts at_ back to the start, so a walk can begin again. next_row
    // counts up from there and answers kNoRow once past last_. It knows nothing of the layer's
    // height and may offer rows the layer does not have.
    std::uint16_t first_row() override { return at_ = static_cast<std::uint16_t>(first_); }
    std::uint16_t next_row() override { return ++at_ > last_ ? kNoRow : at_; }
    int clip_min_x() const override { return x_min_; }
    int clip_max_x() const override { return x_max_; }
    static void on_span(void* u, DrawSpanSink&, int row, int x0, int x1) {
        static_cast<LogSink*>(u)->spans.push_back({row, x0, x1});
    }
    std::vector<std::vector<int>> spans;

private:
    int first_, last_, x_min_, x_max_;
    std::uint16_t at_ = 0;
};

// The rectangle constructors normalise; inflating does not.
IntRect inside_out(IntRect r) {
    // Taking 5 from the y edges of a rectangle only 2 high makes them cross, which gives the
    // reader test its negative height.
    r.inflate_by_vector(IntVector2(0, -5));
    return r;
}

}  // namespace

TEST(OneBitLayer, RowsAreStoredAsAlternatingLengthsLeadingWithBackground) {
    // A painted run at the left edge needs a zero background length before it, so "###......." is
    // 0, 3, 7, while a blank row is the single length 10. The lengths add up to the width, and no
    // zero length closes a row.
    struct Case {
        std::string row;
        std::vector<std::uint16_t> lengths;
    } cases[] = {
        {"###.......", {0, 3, 7}},
        {"..........", {10}},
        {"##########", {0, 10}},
        {"..##..#..#", {2, 2, 2, 1, 2, 1}},
    };
    for (const auto& c : cases) {
        const auto l_owned = layer_from({c.row});
    auto& l = *l_owned;
        EXPECT_EQ(l.line_row(0)->run_lengths(), c.lengths) << c.row;
        EXPECT_TRUE(rows_well_formed(l));
        // What is written is what a reader gets back.
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<DrawOneBitRLERunArray>(binary, &l);
            ASSERT_TRUE(back.object) << c.row;
            EXPECT_EQ(back.error, 0);
            EXPECT_EQ(picture(*back.object), std::vector<std::string>{c.row});
            // The picture shows the size of the layer but not where it lies, so the bounds are
            // compared as well.
            EXPECT_EQ(back.object->inq_bounds(), l.inq_bounds());
        }
    }
}

TEST(OneBitLayer, NewLayersHoldOneRunOfTheValue) {
    // A row filled with 1 still leads with an empty background run, hence 0, 4 and not a lone 4.
    DrawOneBitRLERunArray line(4, 2, 1);
    EXPECT_EQ(line.line_row(1)->run_lengths(), (std::vector<std::uint16_t>{0, 4}));
    DrawOneBitRLERunArray blank(0, 3, 0);  // width 0 builds rows of width 1
    EXPECT_EQ(blank.inq_width(), 0);
    EXPECT_EQ(blank.line_row(2)->run_lengths(), (std::vector<std::uint16_t>{1}));
    // 0x10005 keeps its low 16 bits, 0x0005, so the width becomes 5.
    DrawOneBitRLERunArray cut(0x10005, 2, 0);  // sizes are 16-bit
    EXPECT_EQ(cut.inq_width(), 5);
    // Rows 0 and 1 exist, so 2 and -1 are the nearest misses at either end, and both answer null.
    EXPECT_EQ(line.row(2), nullptr);
    EXPECT_EQ(line.row(-1), nullptr);
}

TEST(OneBitLayer, ReaderTakesLengthsUntilTheWidthAndFailsOnBadBodies) {
    // Bodies are plain lengths with no row marks, so a row ends where its sum reaches the width.
    // In the first case 3 + 20 passes 10, the 20 is cut to 7, and 5, 5 become the next row. In the
    // second the paint run of 0 joins the background runs 2 and 3 into 5. A zero adds nothing to
    // the sum, so a body of zeros runs out before the row is full.
    struct Case {
        const char* name;
        IntRect bounds;
        std::vector<int> body;
        bool fails;
        std::vector<std::string> rows;
    } cases[] = {
        {"over-long run shortened, rest is next row", rect_wh(10, 2), {3, 20, 5, 5}, false,
         {"...#######", ".....#####"}},
        {"empty inner runs merge", rect_wh(10, 1), {2, 0, 3, 5}, false, {".....#####"}},
        {"lengths are cut to 16 bits", rect_wh(4, 1), {0x10001, 3}, false, {".###"}},
        {"width 0 reads rows of width 1", rect_wh(0, 2), {1, 0, 1}, false, {".", "#"}},
        {"truncated mid-row", rect_wh(10, 3), {3, 4}, true, {"...####...", "..........", ".........."}},
        {"no rows at all", rect_wh(5, 2), {}, true, {".....", "....."}},
        {"zeros never end a row", rect_wh(5, 1), {0, 0, 0, 0}, true, {"....."}},
        {"width past 16 bits", rect_wh(70000, 1), {70000}, true, {}},
        {"negative height", inside_out(rect_wh(3, 2)), {3}, true, {}},
    };
    for (const auto& c : cases) {
        RawOneBitLayer raw(c.bounds, c.body);
        for (bool binary : {false, true}) {
            auto back = roundtrip::round_trip<DrawOneBitRLERunArray>(binary, &raw);
            EXPECT_EQ(back.error != 0, c.fails) << c.name;
            // A failed read may give no object at all, and then the error is the whole result.
            if (!back.object) continue;
            EXPECT_TRUE(rows_well_formed(*back.object)) << c.name;
            // A failing case with no expected rows accepts an object as long as its rows are well
            // formed. The cut-off case does name its rows: 3 and 4 are kept, and the rest of the
            // layer is background.
            if (!c.fails || !c.rows.empty()) {
                EXPECT_EQ(picture(*back.object), c.rows) << c.name;
            }
        }
    }
}

TEST(OneBitLayer, SeekFindsTheRunAtAnyOrderOfQueries) {
    const auto l_owned = layer_from({"##..###.#."});
    auto& l = *l_owned;
    DrawOneBitRLERunRow& r = *l.line_row(0);
    const int want[] = {1, 1, 0, 0, 1, 1, 1, 0, 1, 0};
    std::mt19937 rng(3);
    // Random positions make the search go backwards as well as forwards from the run found last.
    // The fixed seed repeats the same queries on each run of the test.
    for (int i = 0; i < 200; ++i) {
        const int x = static_cast<int>(rng() % 10);
        const RLERunCursor& c = r.seek(x);
        ASSERT_EQ(c.value, want[x]) << x;
        EXPECT_LE(c.first_x, x);
        EXPECT_GE(c.last_x, x);
    }
    // Positions 4 to 6 are painted, so the run is reported with an inclusive last position.
    EXPECT_EQ(r.seek(4).first_x, 4);
    EXPECT_EQ(r.seek(4).last_x, 6);
}

// The dense model is the plain answer: one int per pixel, changed by simple loops. The layer must
// give the same pixels after each edit, and its rows must stay well formed, since wrong runs could
// still show the right picture.
TEST(OneBitLayer, EditsMatchADensePixelModel) {
    std::mt19937 rng(7);
    const RLECombine fns[] = {rle_replace, rle_and, rle_or, rle_and_not};
    // The incoming value goes first and the pixel already there second. The order matters for
    // rle_replace and rle_and_not, so the cases below must keep it.
    auto dense_combine = [](RLECombine f, int a, int b) { return static_cast<int>(f(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b))); };
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + static_cast<int>(rng() % 24), h = 1 + static_cast<int>(rng() % 6);
        DrawOneBitRLERunArray l(w, h, static_cast<int>(rng() % 2));
        Dense model = dense_of(l);
        for (int step = 0; step < 60; ++step) {
            const RLECombine f = fns[rng() % 4];
            const int y = static_cast<int>(rng() % h);
            switch (rng() % 4) {
            case 0: {  // paint a span
                int x0 = static_cast<int>(rng() % w), x1 = static_cast<int>(rng() % w);
                // The two ends are drawn independently, while the span and the model loop run from
                // the lower to the higher one, both included.
                if (x0 > x1) std::swap(x0, x1);
                const int v = static_cast<int>(rng() % 2);
                l.line_row(y)->paint_span(x0, x1, v, f);
                for (int x = x0; x <= x1; ++x) model[y][x] = dense_combine(f, v, model[y][x]);
                break;
            }
            case 1: {  // combine a random row in at an offset that may hang out either side
                const int sw = 1 + static_cast<int>(rng() % 12);
                DrawOneBitRLERunArray src(sw, 1, 0);
                std::vector<int> sv(sw);
                for (int x = 0; x < sw; ++x)
                    if (rng() % 2) {
                        src.line_row(0)->paint_span(x, x, 1, rle_replace);
                        sv[x] = 1;
                    }
                // Offsets run from -6 to w + 1, so a source of 1 to 12 pixels may hang over an
                // edge or miss the row altogether.
                const int at = static_cast<int>(rng() % (w + 8)) - 6;
                l.line_row(y)->combine_at(at, *src.line_row(0), f);
                // Pixels not under the source keep their value, even for rle_and, so the loop
                // walks the source and not the whole row.
                for (int i = 0; i < sw; ++i)
                    if (at + i >= 0 && at + i < w) model[y][at + i] = dense_combine(f, sv[i], model[y][at + i]);
                break;
            }
            case 2: {  // paste a random layer anywhere, clipped on all sides
                const int sw = 1 + static_cast<int>(rng() % 8), sh = 1 + static_cast<int>(rng() % 4);
                DrawOneBitRLERunArray src(sw, sh, 0);
                Dense sd(sh, std::vector<int>(sw));
                for (int sy = 0; sy < sh; ++sy)
                    for (int x = 0; x < sw; ++x)
                        if (rng() % 2) {
                            src.line_row(sy)->paint_span(x, x, 1, rle_replace);
                            sd[sy][x] = 1;
                        }
                // The corner runs from -4 to w + 1 across and from -3 to h down, so a paste may be
                // cut on any side or fall wholly outside.
                const IntVector2 at(static_cast<int>(rng() % (w + 6)) - 4, static_cast<int>(rng() % (h + 4)) - 3);
                l.paste(at, src, f);
                for (int sy = 0; sy < sh; ++sy)
                    for (int x = 0; x < sw; ++x) {
                        const int ty = at.y + sy, tx = at.x + x;
                        if (ty >= 0 && ty < h && tx >= 0 && tx < w) model[ty][tx] = dense_combine(f, sd[sy][x], model[ty][tx]);
                    }
                break;
            }
            default: {  // combination of the layer with a crop of itself, shifted by one
                // The rectangle takes the lower y edge, the upper y edge, then the left and right
                // x. Columns 1 to w give a crop as wide as the layer, in which pixel x shows the
                // layer's x + 1 and the last column lies outside and reads 0.
                DrawOneBitRLERunArray shifted(l, IntRect(h, 0, 1, w + 1));
                DrawOneBitRLERunArray c(l, shifted, f);
                // The combination is a new layer and leaves l as it was, so the result is worked
                // out in a copy and the model stays good for the next step.
                Dense m2 = model;
                for (int yy = 0; yy < h; ++yy)
                    for (int x = 0; x < w; ++x)
                        m2[yy][x] = dense_combine(f, model[yy][x], x + 1 < w ? model[yy][x + 1] : 0);
                ASSERT_EQ(dense_of(c), m2);
                ASSERT_TRUE(rows_well_formed(c));
                break;
            }
            }
            // Well-formed rows are checked before the pixels, and the round and step in the
            // message show which edit went wrong.
            ASSERT_TRUE(rows_well_formed(l)) << round << "/" << step;
            ASSERT_EQ(dense_of(l), model) << round << "/" << step;
        }
        // A crop of any rectangle, even one hanging out of the layer, sees the same pixels.
        const int x0 = static_cast<int>(rng() % (w + 4)) - 2, y0 = static_cast<int>(rng() % (h + 2)) - 1;
        // The height is 1 to h and the width 1 to w, so the rectangle is not empty, though it may
        // lie completely beside the layer.
        const IntRect r(y0 + 1 + static_cast<int>(rng() % h), y0, x0, x0 + 1 + static_cast<int>(rng() % w));
        DrawOneBitRLERunArray crop(l, r);
        ASSERT_TRUE(rows_well_formed(crop));
        const Dense cd = dense_of(crop);
        for (int yy = 0; yy < r.height(); ++yy)
            for (int x = 0; x < r.width(); ++x) {
                const int sy = r.min_y() + yy, sx = r.min_x() + x;
                // Outside the layer a crop reads 0, even when the layer was first filled with 1.
                const int want = (sy >= 0 && sy < h && sx >= 0 && sx < w) ? model[sy][sx] : 0;
                ASSERT_EQ(cd[yy][x], want) << x << "," << yy;
            }
    }
}

TEST(OneBitLayer, CropStartsALineRunWithAnEmptyBackgroundRun) {
    const auto l_owned = layer_from({"..####..##"});
    auto& l = *l_owned;
    // Columns 3 to 8 show "###..#". The cut falls inside a painted run, so a zero background
    // length has to be put in front: 0, 3, 2, 1.
    DrawOneBitRLERunArray crop(l, IntRect(1, 0, 3, 9));
    EXPECT_EQ(crop.line_row(0)->run_lengths(), (std::vector<std::uint16_t>{0, 3, 2, 1}));
}

TEST(OneBitLayer, DilationPaintsTheDiscRows) {
    // On a row dy away the disc reaches sqrt(r*r - dy*dy) to each side. For radius 2 that is 2 on
    // the middle row, about 1.73 one row away, which paints 2 pixels a side, and 0 two rows away,
    // which paints a single pixel.
    struct Case {
        double radius;
        std::vector<std::string> want;
    } cases[] = {
        {0.0, {".......", ".......", "...#...", ".......", "......."}},
        {1.0, {".......", "...#...", "..###..", "...#...", "......."}},
        {2.0, {"...#...", ".#####.", ".#####.", ".#####.", "...#..."}},  // d = sqrt(3) on rows 1 away
    };
    for (const auto& c : cases) {
        const auto l_owned = layer_from({".......", ".......", "...#...", ".......", "......."});
    auto& l = *l_owned;
        DrawOneBitRLERunArray d(l, c.radius);
        EXPECT_EQ(picture(d), c.want) << c.radius;
    }
    // A disc that reaches past every edge stays inside the layer.
    const auto corner_owned = layer_from({"#..", "..."});
    auto& corner = *corner_owned;
    // From the corner pixel the reach is 3 on its own row and about 2.83 on the next, past the
    // right edge of a layer 3 wide.
    DrawOneBitRLERunArray big(corner, 3.0);
    EXPECT_EQ(picture(big), (std::vector<std::string>{"###", "###"}));
    EXPECT_TRUE(rows_well_formed(big));
}

TEST(OneBitLayer, SpansAreClippedToTheSinkAndItsRows) {
    const auto l_owned = layer_from({"..........", ".####..###", "##........"});
    auto& l = *l_owned;
    // The sink's x_max is exclusive, while span ends are inclusive. Row 1 is painted at 1 to 4 and
    // 7 to 9, so the clip 3 to 8 leaves 3 to 4 and 7 to 7. The last two cases offer rows below the
    // layer, which give no spans.
    struct Case {
        int first, last, x_min, x_max;
        std::vector<std::vector<int>> spans;
    } cases[] = {
        {0, 0, 0, 10, {}},
        {0, 2, 0, 10, {{1, 1, 4}, {1, 7, 9}, {2, 0, 1}}},
        {1, 1, 3, 8, {{1, 3, 4}, {1, 7, 7}}},
        {1, 5, 5, 7, {}},
        {2, 9, 1, 10, {{2, 1, 1}}},
    };
    for (const auto& c : cases) {
        LogSink sink(c.first, c.last, c.x_min, c.x_max);
        l.emit_spans(sink);
        EXPECT_EQ(sink.spans, c.spans) << c.first << " " << c.x_min;
    }
}

TEST(OneBitLayer, PasteSkipsRowsAboveAndUndoSwapsTheArea) {
    const auto target_owned = layer_from({"....", "....", "#..."});
    auto& target = *target_owned;
    const auto source_owned = layer_from({"##", "##", ".#"});
    auto& source = *source_owned;
    ChangeManager manager(10);
    ChangeRecorder recorder(manager);
    // Source row 0 lands on row -1 and is dropped. Row 1, "##", lands on row 0 at columns 1 and 2,
    // and row 2, ".#", paints column 2 of row 1.
    target.paste(IntVector2(1, -1), source, rle_or, &recorder);
    // The recorded change has to be committed before the manager has something to undo. The result
    // is true when there was a change to hand over.
    ASSERT_TRUE(recorder.commit_unnamed());
    const std::vector<std::string> pasted{".##.", "..#.", "#..."};
    EXPECT_EQ(picture(target), pasted);
    manager.undo();
    EXPECT_EQ(picture(target), (std::vector<std::string>{"....", "....", "#..."}));
    manager.redo();
    EXPECT_EQ(picture(target), pasted);

    // A paste wholly outside the layer changes and records nothing.
    target.paste(IntVector2(9, 0), source, rle_or, &recorder);
    EXPECT_FALSE(recorder.commit_unnamed());
    EXPECT_EQ(picture(target), pasted);
}

TEST(OneBitLayer, ReadRowsNeverPassTheWidthOfAWideLayer) {
    // Summed in 16 bits, 65534 + 3 would wrap below the width and read on.
    RawOneBitLayer raw(rect_wh(65535, 2), {65534, 3, 65535});
    auto back = roundtrip::round_trip<DrawOneBitRLERunArray>(true, &raw);
    ASSERT_TRUE(back.object);
    EXPECT_EQ(back.error, 0);
    EXPECT_EQ(back.object->line_row(0)->run_lengths(), (std::vector<std::uint16_t>{65534, 1}));
    EXPECT_EQ(back.object->line_row(1)->run_lengths(), (std::vector<std::uint16_t>{65535}));
}

TEST(OneBitLayer, CombinationTreatsRowsTheOtherLayerLacksAsBackground) {
    const auto a_owned = layer_from({"##..", ".##.", "####"});
    auto& a = *a_owned;
    const auto b_owned = layer_from({"#.", ".#"});  // narrower and shorter
    auto& b = *b_owned;
    // The result has the size of the first layer. Where b has no pixels a background 0 is combined
    // in, so rle_or keeps the third row of a.
    DrawOneBitRLERunArray both(a, b, rle_or);
    EXPECT_EQ(picture(both), (std::vector<std::string>{"##..", ".##.", "####"}));
    // With the operands swapped the result is 2 by 2, and the part of a beyond that is ignored.
    DrawOneBitRLERunArray masked(b, a, rle_and);
    EXPECT_EQ(picture(masked), (std::vector<std::string>{"#.", ".#"}));
    // The same missing pixels now clear the result: columns 2 and 3 and the whole third row go
    // blank.
    DrawOneBitRLERunArray cut(a, b, rle_and);
    EXPECT_EQ(picture(cut), (std::vector<std::string>{"#...", ".#..", "...."}));
    EXPECT_TRUE(rows_well_formed(cut));
}
