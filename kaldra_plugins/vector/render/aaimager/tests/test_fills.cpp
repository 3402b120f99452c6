#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "AAImager.h"
#include "AAScanners.h"
#include "CapturedStderr.h"
#include "EdgeClip.h"
#include "ImagerTestSupport.h"

using namespace imager_test;

namespace {

TEST(AAFills, SquareCoversItsPixelsFully) {
    for (bool nz : {false, true}) {
        Frame f = render(8, 8, true, true, [&](ImagerDriver& d) { d.add_primitive(polygon(rect(2, 2, 6, 6), nz)); });
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool in = x >= 2 && x <= 5 && y >= 2 && y <= 5;
                EXPECT_EQ(f.at(x, y).alpha, in ? 65535 : 0) << x << "," << y << " non-zero " << nz;
            }
    }
}

// Steps a fill core row by row from its first row.
struct CoreStepper : ImagePrimitive {
    CoreStepper(FillCore& c, int first) : core(c), first(first) {}
    FillCore& core;
    int first;
    int kind() const override { return kExternalScanner; }
    int first_row() const override { return first; }
    bool step_self() override { return core.step(RGBAPixel16()); }
};

// Records the sub-row bytes the edges hand to the line.
class RecordingLine : public FillLine {
public:
    RecordingLine(AAImager& im) : FillLine(im, im.width(), {SubFillSpec()}) {}
    void clear_span(int, int) override {}
    void add_cell(int, int, const EdgeCell& cell, uint8_t byte, int) override {
        bytes.push_back(static_cast<uint8_t>(subline_mask(cell) & byte));
        edge_bytes.push_back(byte);
    }
    void render(RGBAPixel16) override {}
    std::vector<uint8_t> bytes, edge_bytes;
};

TEST(AAFills, ShortEdgesCarryTheirSubRows) {
    struct Case {
        double y0, y1;
        uint8_t byte;
    } cases[] = {{2.10, 2.90, 0x7E}, {2.05, 2.95, 0xFF}, {2.40, 2.45, 0x08}, {2.40, 2.42, 0x00}};
    for (const Case& c : cases) {
        std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 8));
        ImagerSettings s2(8, 8, 1, 1.0, 1);
        AAImager at2(&s2);
        FillCore core2(at2, 3, c.y0, 3.5, c.y1);
        auto line2 = std::make_unique<RecordingLine>(at2);
        RecordingLine* rec2 = line2.get();
        core2.set_line(std::move(line2));
        core2.add_piece(3.0, c.y0, 3.5, c.y1, 0);
        at2.add_primitive(new CoreStepper(core2, 2));
        for (int y = 0; y < 3; ++y) at2.render_row(*row);
        // Shorter than the sub-row rounding: no cells at all.
        EXPECT_EQ(rec2->edge_bytes.empty(), c.byte == 0) << c.y0;
        for (uint8_t b : rec2->edge_bytes) EXPECT_EQ(b, c.byte) << c.y0 << " to " << c.y1;
    }
}

// An edge leaves each row at the very point (in 1/256 pixel) where it enters
// the next: the top of a row's first cell against the bottom of the row
// above's last, for steep, shallow, leftward and rightward edges.
TEST(AAFills, EdgeEntersEachRowWhereItLeftTheRowAbove) {
    struct CellLog : FillLine {
        explicit CellLog(AAImager& im) : FillLine(im, im.width(), {SubFillSpec()}) {}
        void clear_span(int, int) override { rows.emplace_back(); }
        void add_cell(int, int x, const EdgeCell& cell, uint8_t, int) override { rows.back().push_back({x, cell}); }
        void render(RGBAPixel16) override {}
        std::vector<std::vector<std::pair<int, EdgeCell>>> rows;
    };
    const double edges[][4] = {{3.3, 0.2, 40.7, 30.9}, {44.1, 0.6, 2.35, 29.2}, {10.45, 0.3, 13.9, 31.4}, {30.2, 1.1, 29.05, 30.3}};
    for (const auto& e : edges) {
        ImagerSettings s(48, 32, 1, 1.0, 1);
        AAImager im(&s);
        FillCore core(im, std::min(e[0], e[2]), e[1], std::max(e[0], e[2]), e[3]);
        auto log = std::make_unique<CellLog>(im);
        CellLog* cells = log.get();
        core.set_line(std::move(log));
        core.add_piece(e[0], e[1], e[2], e[3], 0);
        im.add_primitive(new CoreStepper(core, 0));
        std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 48));
        for (int y = 0; y < 32; ++y) im.render_row(*row);
        int checked = 0;
        for (size_t r = 2; r + 1 < cells->rows.size(); ++r) {
            const auto &above = cells->rows[r - 1], &here = cells->rows[r];
            if (above.empty() || here.empty()) continue;
            const int left_above = 256 * above.back().first + above.back().second.exit;
            const int entered = 256 * here.front().first + here.front().second.entry;
            EXPECT_EQ(entered, left_above) << e[0] << "," << e[1] << " row " << r;
            ++checked;
        }
        EXPECT_GT(checked, 20) << e[0] << "," << e[1];
    }
}

// Edges may come while the rows are being walked: one whose first row has
// passed starts nowhere, and one still to come starts at its row, before or
// after those already waiting, as if it had been there from the start.
TEST(AAFills, EdgesAddedDuringTheWalkStartAtTheirRows) {
    struct CellLog : FillLine {
        explicit CellLog(AAImager& im) : FillLine(im, im.width(), {SubFillSpec()}) {}
        void clear_span(int, int) override { rows.emplace_back(); }
        void add_cell(int, int x, const EdgeCell& cell, uint8_t, int) override {
            rows.back().push_back({x, cell.kind, cell.entry, cell.exit});
        }
        void render(RGBAPixel16) override {}
        std::vector<std::vector<std::array<int, 4>>> rows;
    };
    const double from_start[][4] = {{3.3, 0.2, 40.7, 30.9}, {20.5, 20.2, 30.1, 29.4}};
    const double passed[4] = {10.2, 4.3, 12.7, 25.1}, coming[4] = {36.6, 15.4, 33.2, 28.8};
    const int added_at = 10;
    auto walk = [&](bool late) {
        ImagerSettings s(48, 32, 1, 1.0, 1);
        AAImager im(&s);
        FillCore core(im, 0, 0, 47, 31);
        auto log = std::make_unique<CellLog>(im);
        CellLog* cells = log.get();
        core.set_line(std::move(log));
        for (const auto& e : from_start) core.add_piece(e[0], e[1], e[2], e[3], 0);
        if (!late) core.add_piece(coming[0], coming[1], coming[2], coming[3], 0);
        im.add_primitive(new CoreStepper(core, 0));
        std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 48));
        for (int y = 0; y < 32; ++y) {
            if (late && y == added_at) {
                core.add_piece(passed[0], passed[1], passed[2], passed[3], 0);
                core.add_piece(coming[0], coming[1], coming[2], coming[3], 0);
            }
            im.render_row(*row);
        }
        return cells->rows;
    };
    const auto late = walk(true), early = walk(false);
    ASSERT_EQ(late.size(), early.size());
    for (size_t r = added_at; r < late.size(); ++r) EXPECT_EQ(late[r], early[r]) << "row " << r;
}

TEST(AAFills, RulesAndCompositions) {
    const std::vector<Vector2> a = rect(1, 1, 5, 5), b = rect(3, 3, 7, 7);
    struct Case {
        const char* name;
        std::vector<Sub> subs;
        bool non_zero;
        double overlap, only_a, only_b;
    } cases[] = {
        {"one outline even-odd", {{a}, {b}}, false, 0, 1, 1},
        {"one outline non-zero", {{a}, {b}}, true, 1, 1, 1},
        {"union", {{a}, {b, 1}}, false, 1, 1, 1},
        {"intersection", {{a}, {b, 2}}, false, 1, 0, 0},
        {"cut out", {{a}, {b, 2, true}}, false, 0, 1, 0},
        {"cut out non-zero", {{a}, {b, 2, true}}, true, 0, 1, 0},
        {"inverted first", {{a, 0, true}}, false, 0, 0, 1},
    };
    for (const Case& c : cases) {
        // "One outline" cases put both squares in one sub-outline.
        FillOutlinePrimitive* p;
        if (std::string(c.name).rfind("one outline", 0) == 0) {
            p = outline_set({{a}}, c.non_zero);
            std::vector<Vector2> closed = b;
            closed.push_back(b.front());
            p->subs[0].pieces.push_back(closed);
            p->finish();
        } else {
            p = outline_set(c.subs, c.non_zero);
        }
        for (bool aa : {true, false}) {
            FillOutlinePrimitive* q = new FillOutlinePrimitive();
            q->subs = p->subs;
            q->non_zero = p->non_zero;
            q->finish();
            Frame f = render(8, 8, aa, true, [&](ImagerDriver& d) { d.add_primitive(q); });
            EXPECT_EQ(f.alpha(3, 3), c.overlap) << c.name << " aa " << aa;
            EXPECT_EQ(f.alpha(1, 1), c.only_a) << c.name << " aa " << aa;
            EXPECT_EQ(f.alpha(6, 6), c.only_b) << c.name << " aa " << aa;
        }
        delete p;
    }
}

TEST(AAFills, BadCompositionIsReportedAndLeftOut) {
    std::string err = stderr_of([] {
        Frame f = render(8, 8, true, true, [](ImagerDriver& d) {
            d.add_primitive(outline_set({{rect(1, 1, 5, 5)}, {rect(3, 3, 7, 7), 9}}, false));
        });
        EXPECT_EQ(f.alpha(1, 1), 1.0);
        EXPECT_EQ(f.alpha(6, 6), 0.0);
    });
    EXPECT_NE(err.find("invalid fill composition type\n"), std::string::npos);
}

// A row stepped by f: once, or every row where more is set.
struct RowStep : ImagePrimitive {
    std::function<void()> f;
    bool more = false;
    int kind() const override { return kExternalScanner; }
    int first_row() const override { return 0; }
    bool step_self() override {
        f();
        return more;
    }
};

// One 16-bit row of the given width from a fill line of either rule over the
// span [lo, hi], its cells added by feed; what the row's render wrote to
// stderr goes to err.
std::vector<uint16_t> line_row(int width, bool nz, int lo, int hi, const std::function<void(FillLine&)>& feed,
                               std::string* err = nullptr) {
    ImagerSettings s(width, 1, 1, 1.0, 1);
    AAImager im(&s);
    const std::vector<SubFillSpec> subs{SubFillSpec()};
    std::unique_ptr<FillLine> line;
    if (nz)
        line = std::make_unique<ZeroFillLine>(im, width, subs, lo, hi);
    else
        line = std::make_unique<EOFillLine>(im, width, subs, lo, hi);
    auto* step = new RowStep;
    step->f = [&] {
        line->clear_span(lo, hi);
        feed(*line);
        line->render(RGBAPixel16(65535, 0, 0, 65535));
    };
    im.add_primitive(step);
    std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, width));
    row->set_premultiplied(false);
    row->clear();
    if (err)
        *err = stderr_of([&] { im.render_row(*row); });
    else
        im.render_row(*row);
    const uint16_t* p = reinterpret_cast<const uint16_t*>(row->pixel(0));
    return std::vector<uint16_t>(p, p + 4 * width);
}

// A cell of a bad kind reports a mask error for its sub-rows and, inside the
// span, one for its mask, and changes no pixel, on both lines.
TEST(AAFills, BadCellKindIsReportedAndCoversNothing) {
    for (bool nz : {false, true}) {
        std::vector<uint16_t> rows[2];
        size_t errors[2] = {0, 0};
        for (int bad = 0; bad < 2; ++bad) {
            std::string err;
            rows[bad] = line_row(8, nz, 0, 7, [&](FillLine& line) {
                line.add_cell(0, 2, EdgeCell{1, 128, 128}, 0xFF, 1);
                if (bad)
                    for (int x : {-1, 4, 9}) line.add_cell(0, x, EdgeCell{9, 128, 128}, 0xFF, 1);
                line.add_cell(0, 6, EdgeCell{1, 64, 64}, 0xFF, -1);
            }, &err);
            for (size_t at = err.find("Mask error\n"); at != std::string::npos; at = err.find("Mask error\n", at + 1)) ++errors[bad];
        }
        EXPECT_EQ(errors[0], 0u) << nz;
        EXPECT_EQ(errors[1], 3u) << nz;  // left of the span: sub-rows; inside: sub-rows and mask; past the width: none
        EXPECT_EQ(rows[0], rows[1]) << nz;
    }
}

// Crossings right of a line's own span (narrower than the image), and past
// the image, change no pixel: only those left of it set the counts the span
// starts from. Both lines, with the span's columns crossed once and twice.
TEST(AAFills, CrossingsRightOfTheSpanChangeNothing) {
    const EdgeCell half{1, 128, 128};
    for (bool nz : {false, true})
        for (int twice = 0; twice < 2; ++twice) {
            std::vector<uint16_t> rows[2];
            for (int right = 0; right < 2; ++right)
                rows[right] = line_row(10, nz, 2, 5, [&](FillLine& line) {
                    line.add_cell(0, 0, half, 0xFF, 1);
                    for (int i = 0; i <= twice; ++i) line.add_cell(0, 3, half, 0x0F, 1);
                    if (right)
                        for (int x : {6, 12}) line.add_cell(0, x, half, 0xFF, -1);  // would undo column 0's
                });
            EXPECT_NE(rows[0][4 * 2 + 3], 0u) << nz << twice;  // the span is covered from the left
            EXPECT_EQ(rows[0], rows[1]) << nz << twice;
        }
}

// A line finds every crossed column of a wide span by its words of marks:
// runs covered between crossings within the first words, across word
// boundaries and far along the span, both rules, every pixel of the row as
// the runs say, on two rows of one line (the first row's marks taken off).
// Spans of 64 words (the last word's marks found by their own) and past it.
TEST(AAFills, CrossingsAlongAWideSpanAreAllFound) {
    const std::vector<std::pair<int, int>> runs = {{3, 70}, {130, 131}, {4090, 4100}, {4160, 4163}, {8200, 8300}, {8990, 9000}};
    const EdgeCell full{1, 0, 0};
    for (const int width : {9000, 4096, 4097}) {
        for (bool nz : {false, true}) {
            ImagerSettings s(width, 2, 1, 1.0, 1);
            AAImager im(&s);
            const std::vector<SubFillSpec> subs{SubFillSpec()};
            std::unique_ptr<FillLine> line;
            if (nz)
                line = std::make_unique<ZeroFillLine>(im, width, subs, 0, width - 1);
            else
                line = std::make_unique<EOFillLine>(im, width, subs, 0, width - 1);
            auto* step = new RowStep;
            step->more = true;
            step->f = [&] {
                line->clear_span(0, width - 1);
                for (const auto& r : runs) {
                    line->add_cell(0, r.first, full, 0xFF, 1);
                    if (r.second < width) line->add_cell(0, r.second, full, 0xFF, -1);
                }
                line->render(RGBAPixel16(65535, 0, 0, 65535));
            };
            im.add_primitive(step);
            for (int y = 0; y < 2; ++y) {
                std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, width));
                row->set_premultiplied(false);
                row->clear();
                im.render_row(*row);
                const uint16_t* p = reinterpret_cast<const uint16_t*>(row->pixel(0));
                for (int x = 0; x < width; ++x) {
                    bool in = false;
                    for (const auto& r : runs) in = in || (x >= r.first && x < r.second);
                    ASSERT_EQ(p[4 * x + 3], in ? 65535 : 0) << "x " << x << " row " << y << " non-zero " << nz
                                                       << " width " << width;
                }
            }
        }
    }
}

// Columns crossed once or several times, after counts built up left of the
// span, through the one-outline line and through a line of two outlines (the
// second empty, by union), which takes the general path (the sweep, for the
// non-zero rule): the same samples covered, by either rule. Each sample is
// read on its own row, by a translucent one-sample fragment laid in front of
// the line's.
TEST(AAFills, ColumnsOfSeveralCrossingsCoverTheGeneralPathsSamples) {
    struct RowStep : ImagePrimitive {
        std::function<void(int)> f;
        int row = 0;
        int kind() const override { return kExternalScanner; }
        int first_row() const override { return 0; }
        bool step_self() override {
            f(row++);
            return true;
        }
    };
    struct Crossing {
        int x;
        EdgeCell cell;
        uint8_t byte;
        int w;
    };
    const EdgeCell full{1, 0, 0};  // covers the whole pixel right of its left side
    auto repeat = [](std::vector<Crossing>& v, int n, const Crossing& c) { v.insert(v.end(), size_t(n), c); };
    std::vector<std::vector<Crossing>> cases;
    // Counts of 8 and -8 left of the span, beyond what seven crossings undo;
    // 7, just undone; and eight crossings in one column, doubling a count of 8.
    const struct {
        int left, crossings, w;
    } edges[] = {{8, 7, -1}, {-8, 7, 1}, {7, 7, -1}, {8, 8, 1}};
    for (const auto& e : edges) {
        std::vector<Crossing> v;
        repeat(v, e.left < 0 ? -e.left : e.left, {-1, full, 0xFF, e.left < 0 ? -1 : 1});
        repeat(v, e.crossings, {3, full, 0xFF, e.w});
        cases.push_back(v);
    }
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> kind(0, 6), pos(0, 256), dir(0, 1);
    for (int round = 0; round < 40; ++round) {
        // Left of the span: up to nine each way, the counts reaching past 7.
        std::vector<Crossing> v;
        repeat(v, round % 10, {-1, full, 0xFF, 1});
        repeat(v, round / 10 % 3, {-1, full, 0x0F, -1});
        // Columns 1 to 6 crossed 1 to 9 times (past seven the sweep itself takes them).
        for (int x = 1; x < 7; ++x)
            for (int i = 0; i <= (round + x) % 9; ++i)
                v.push_back({x, EdgeCell{kind(rng), pos(rng), pos(rng)}, static_cast<uint8_t>(rng()), dir(rng) ? 1 : -1});
        cases.push_back(v);
    }
    for (bool nz : {true, false}) {
        for (size_t at = 0; at < cases.size(); ++at) {
            const std::vector<Crossing>& cells = cases[at];
            std::vector<uint16_t> rows[2];
            for (int general = 0; general < 2; ++general) {
                ImagerSettings s(8, 65, 1, 1.0, 1);
                AAImager im(&s);
                std::vector<SubFillSpec> subs(general ? 2 : 1);
                if (general) subs[1].composition = 1;
                std::unique_ptr<FillLine> line;
                if (nz)
                    line = std::make_unique<ZeroFillLine>(im, 8, subs, 0, 7);
                else
                    line = std::make_unique<EOFillLine>(im, 8, subs, 0, 7);
                auto* step = new RowStep;
                step->f = [&](int r) {
                    line->clear_span(0, 7);
                    for (const Crossing& c : cells) line->add_cell(0, c.x, c.cell, c.byte, c.w);
                    line->render(RGBAPixel16(65535, 0, 0, 40000));
                    if (r < 64)
                        for (int x = 0; x < 8; ++x) im.deposit_partial(x, CoverageMask{1} << r, RGBAPixel16(0, 0, 65535, 30000));
                };
                im.add_primitive(step);
                std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 8));
                for (int r = 0; r < 65; ++r) {
                    row->set_premultiplied(false);
                    row->clear();
                    im.render_row(*row);
                    const uint16_t* p = reinterpret_cast<const uint16_t*>(row->pixel(0));
                    rows[general].insert(rows[general].end(), p, p + 4 * 8);
                }
            }
            ASSERT_EQ(rows[0], rows[1]) << "case " << at << " non-zero " << nz;
        }
    }
}

TEST(AAFills, ManySameDirectionCrossingsLeaveNoHole) {
    for (int copies : {256, 300}) {
        Frame f = render(8, 8, true, true, [&](ImagerDriver& d) {
            FillOutlinePrimitive* p = polygon(rect(1, 1, 7, 7), true);
            for (int i = 1; i < copies; ++i) p->subs[0].pieces.push_back(p->subs[0].pieces[0]);
            p->finish();
            d.add_primitive(p);
        });
        EXPECT_EQ(f.alpha(4, 4), 1.0) << copies;
        EXPECT_NEAR(f.alpha(1, 4), 1.0, 1e-9) << copies;
    }
}

// The cut of pieces inside the box (taken whole at once) against the general
// cut: inside, on each side, just over each side, across, and not finite.
TEST(AAFills, PieceInsideTheClipBoxIsCutAsInGeneral) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const ClipBox box{-16, -16, 40, 30};
    const double pieces[][4] = {{1, 2, 30, 20},      {-16, -16, 40, 30}, {-16, 5, -16, 9},   {40, 5, 40, 9},
                                {3, -16, 9, -16},    {3, 30, 9, 30},     {-16.5, 5, 3, 9},   {3, 5, 40.5, 9},
                                {3, -16.5, 9, 4},    {3, 4, 9, 30.5},    {-50, -50, 90, 90}, {nan, 2, 3, 4},
                                {1, 2, 3, inf},      {1, 2, 1, 2}};
    using Out = std::vector<std::array<double, 4>>;
    for (const auto& p : pieces) {
        Out fast, general;
        clip_piece(box, p[0], p[1], p[2], p[3], [&](double a, double b, double c, double d) { fast.push_back({a, b, c, d}); });
        clip_piece_across(box, p[0], p[1], p[2], p[3],
                          [&](double a, double b, double c, double d) { general.push_back({a, b, c, d}); });
        EXPECT_EQ(fast, general) << p[0] << "," << p[1] << " to " << p[2] << "," << p[3];
    }
}

TEST(AAFills, HostileCoordinatesAreCulledOrHeld) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<Vector2> points;
        double centre;
    } cases[] = {
        {{Vector2(1, 1), Vector2(nan, 3), Vector2(1, 6)}, 0},
        {{Vector2(1, 1), Vector2(inf, 3), Vector2(1, 6)}, 0},
        {{Vector2(-1e30, -1e30), Vector2(1e30, -1e30), Vector2(0, 1e30)}, 1},
        {{Vector2(-1e30, 4), Vector2(1e30, 4), Vector2(1e30, 1e9), Vector2(-1e30, 1e9)}, 1},
    };
    for (const Case& c : cases)
        for (bool aa : {true, false})
            for (bool nz : {false, true}) {
                Frame f = render(8, 8, aa, false, [&](ImagerDriver& d) { d.add_primitive(polygon(c.points, nz)); });
                EXPECT_NEAR(f.alpha(4, 5), c.centre, 1e-9) << aa << nz;
                EXPECT_NEAR(f.alpha(0, 7), c.centre, 1e-9) << aa << nz;
            }
    // A quad with a huge corner renders without trouble; one with a NaN corner not at all.
    for (bool aa : {true, false}) {
        Frame f = render(8, 8, aa, true, [](ImagerDriver& d) {
            d.add_primitive(flat_quad({Vector2(1, 1), Vector2(1e30, 1), Vector2(1e30, 3), Vector2(1, 3)}));
            d.add_primitive(flat_quad({Vector2(0, 5), Vector2(std::nan(""), 5), Vector2(4, 7), Vector2(0, 7)}));
        });
        EXPECT_EQ(f.alpha(5, 2), 1.0) << aa;
        EXPECT_EQ(f.alpha(1, 6), 0.0) << aa;
    }
}

// Where every winding number is 0 or k, the non-zero rule must give what the
// even-odd rule gives for the outline once: random star outlines (some
// reaching past the left side) once, repeated in one direction (several
// crossings per pixel), and cancelled by a reversed copy, compared pixel for
// pixel over partly covered pixels too; alone, and under translucent slanted
// teeth covering part of every pixel, where the samples' places count, not
// only their number.
TEST(AAFills, NonZeroMatchesEvenOddOfRepeatedOutlines) {
    struct Case {
        const char* name;
        int forward, backward;  // copies each way; the even-odd reference has forward - backward (0 or 1)
    } cases[] = {{"once", 1, 0}, {"twice", 2, 0}, {"thrice less one", 3, 1}, {"cancelled", 1, 1}, {"many", 5, 0}};
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> u(0, 1);
    const int w = 40, h = 30;
    for (int round = 0; round < 24; ++round) {
        const double cx = u(rng) * w - (round % 4 == 0 ? 10 : 0), cy = u(rng) * h, r = 3 + u(rng) * 14;
        const std::vector<Vector2> star = random_star(rng, cx, cy, r, 3 + static_cast<int>(u(rng) * 10));
        std::vector<Vector2> closed = star, reversed(star.rbegin(), star.rend());
        closed.push_back(star.front());
        reversed.push_back(reversed.front());
        for (const Case& c : cases) {
            auto make_nz = [&] {
                auto* nz = new FillOutlinePrimitive(star, ColourValue(1, 1, 1), OpacityValue(1.0), true);
                nz->subs[0].pieces.clear();
                for (int i = 0; i < c.forward; ++i) nz->subs[0].pieces.push_back(closed);
                for (int i = 0; i < c.backward; ++i) nz->subs[0].pieces.push_back(reversed);
                nz->finish();
                return nz;
            };
            const bool shown = c.forward != c.backward;
            for (bool comb : {false, true}) {
                auto add_comb = [&](ImagerDriver& d) {
                    if (!comb) return;
                    // Slanted teeth, their sides crossing each pixel's sample columns row by row.
                    for (int x = -1; x < w; ++x)
                        d.add_primitive(polygon({Vector2(x + 0.1, 0), Vector2(x + 0.5, 0), Vector2(x + 1.4, h), Vector2(x + 1.0, h)},
                                                false, ColourValue(1, 0, 0), OpacityValue(0.5)));
                };
                Frame got = render(w, h, true, true, [&](ImagerDriver& d) {
                    d.add_primitive(make_nz());
                    add_comb(d);
                });
                Frame want = render(w, h, true, true, [&](ImagerDriver& d) {
                    if (shown) d.add_primitive(polygon(star, false));
                    add_comb(d);
                });
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(got.at(x, y), want.at(x, y)) << c.name << " round " << round << " comb " << comb << " at " << x << "," << y;
            }
        }
    }
}

TEST(AAFills, OutlineAboveTheImageRendersAsIfUnclipped) {
    const std::vector<Vector2> tri = {Vector2(1.3, -7.7), Vector2(14.2, 3.1), Vector2(4.6, 12.9)};
    std::vector<Vector2> shifted;
    for (const Vector2& p : tri) shifted.push_back(Vector2(p.x, p.y + 10));
    for (bool nz : {false, true}) {
        Frame clipped = render(16, 16, true, true, [&](ImagerDriver& d) { d.add_primitive(polygon(tri, nz)); });
        Frame whole = render(16, 26, true, true, [&](ImagerDriver& d) { d.add_primitive(polygon(shifted, nz)); });
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) EXPECT_NEAR(clipped.alpha(x, y), whole.alpha(x, y + 10), 2.0 / 64) << x << "," << y;
    }
}

}  // namespace
