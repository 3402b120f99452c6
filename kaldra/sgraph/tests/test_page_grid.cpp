/*
 * Checks the division of a node graph into printed sheets, and the glyph that draws it. The grid
 * asks its client for the node area and scene name; compute() turns the area into columns and
 * rows, and page centres, captions and lookups follow from that. The tests change the client's
 * fields and call compute() again whenever the area has changed. The glyph test then draws through
 * a recording painter and compares the recorded calls with lines worked out from the same page
 * size.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "PageGrid.h"
#include "PageGridGlyph.h"
#include "QORDate.h"
#include "RecordingPainter.h"
#include "Settings.h"
#include "SgraphTestSupport.h"

namespace {

constexpr double W = PageGrid::kPageWidth;
constexpr double H = PageGrid::kPageHeight;

// A client whose answers a test sets directly. The grid keeps a pointer to it, so it is declared
// before the grid in each test.
struct Area : PageGridClient {
    BoundRect area;
    QORString name;
    BoundRect node_area() const override { return area; }
    QORString scene_name() const override { return name; }
};

BoundRect rect(double x0, double y0, double x1, double y1) { return BoundRect(QORRectangle(Vector2{x0, y0}, Vector2{x1, y1})); }

// 1998-03-05 14:05:09 local time.
std::time_t fixed_time() {
    std::tm tm{};
    // Years count from 1900 and months from 0, so 98 and 2 mean March 1998.
    tm.tm_year = 98;
    tm.tm_mon = 2;
    tm.tm_mday = 5;
    tm.tm_hour = 14;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    // A negative value lets mktime work out whether daylight saving time applies.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

TEST(PageGrid, PagesAroundTheNodeArea) {
    EXPECT_DOUBLE_EQ(W, 515.000008);
    EXPECT_DOUBLE_EQ(H, 722.00004);
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        BoundRect area;
        // columns_left counts from the leftmost column through the origin column: 1 when the grid
        // starts at the origin column, 2 when it starts one to its left, 0 when it starts one to
        // its right. rows_up counts upwards in the same way.
        int columns, rows, columns_left, rows_up;
    };
    // The origin page spans x from -257.5 to 257.5 and y from 60 down to about -662. An area
    // reaching x = 258.5 therefore needs a second column, while one from 515 to 535 lies wholly in
    // the next column and needs only that one.
    const Case cases[] = {
        {"a node at the origin", rect(-20, -10, 20, 10), 1, 1, 1, 1},
        {"just past the right edge", rect(-20, -10, W / 2 + 1, 10), 2, 1, 1, 1},
        {"just past the left edge", rect(-W / 2 - 1, -10, 20, 10), 2, 1, 2, 1},
        {"below the first row", rect(-20, 60 - H - 1, 20, 10), 1, 2, 1, 1},
        {"above the first row", rect(-20, -10, 20, 61), 1, 2, 1, 2},
        {"right of the origin column", rect(W, -10, W + 20, 10), 1, 1, 0, 1},
        {"three pages wide", rect(-W / 2 + 1, -10, 2 * W, 10), 3, 1, 1, 1},
        // The left edge on a page border opens the page beyond it.
        {"on the left border", rect(-W / 2, -10, 20, 10), 2, 1, 2, 1},
        // Positions from a hostile file: bounded counts, at once.
        {"a node at -1e30", rect(-1e30, -10, 20, 10), PageGrid::kMaxPagesAlong, 1, PageGrid::kMaxPagesAlong, 1},
        {"a node at +1e30", rect(-20, -10, 20, 1e30), 1, PageGrid::kMaxPagesAlong, 1, PageGrid::kMaxPagesAlong},
        {"infinite extent", rect(-inf, -inf, inf, inf), PageGrid::kMaxPagesAlong, PageGrid::kMaxPagesAlong,
         PageGrid::kMaxPagesAlong, PageGrid::kMaxPagesAlong},
        {"not a number", rect(nan, nan, nan, nan), 1, 1, 1, 1},
    };
    for (const Case& k : cases) {
        Area a;
        a.area = k.area;
        PageGrid grid(&a);
        // The time limit matters for the huge extents: 1e30 divided by a page width is about 2e27
        // pages, which can be neither counted one by one nor held in an int, so the count has to
        // be bounded beforehand.
        const auto start = std::chrono::steady_clock::now();
        grid.compute();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100)) << k.what;
        EXPECT_EQ(grid.columns(), k.columns) << k.what;
        EXPECT_EQ(grid.rows(), k.rows) << k.what;
        EXPECT_EQ(grid.columns_left(), k.columns_left) << k.what;
        EXPECT_EQ(grid.rows_up(), k.rows_up) << k.what;
        EXPECT_LE(grid.page_count(), PageGrid::kMaxPagesAlong * PageGrid::kMaxPagesAlong) << k.what;
    }
}

TEST(PageGrid, CentresRectangleAndPageLookup) {
    Area a;
    PageGrid grid(&a);
    // An empty graph leaves the grid as it was made.
    grid.compute();
    EXPECT_EQ(grid.page_count(), 1);
    EXPECT_EQ(grid.origin_y(), 0.0);

    a.area = rect(-20, -10, 20, 10);
    grid.compute();
    // The top edge of the first row is fixed at y = 60, so its centre lies half a page lower, at
    // about -301.
    EXPECT_DOUBLE_EQ(grid.origin_y(), 60 - H / 2);
    EXPECT_DOUBLE_EQ(grid.page_centre(1).x, 0.0);
    EXPECT_DOUBLE_EQ(grid.page_centre(1).y, 60 - H / 2);
    // The caption sits in the middle of the margin strip below the sheet.
    EXPECT_DOUBLE_EQ(grid.caption_position(1).y, 60 - H - PageGrid::kMargin / 2);

    // Two columns, two rows: pages numbered row by row from the top left.
    a.area = rect(-20, 60 - H - 1, W / 2 + 1, 10);
    grid.compute();
    ASSERT_EQ(grid.page_count(), 4);
    // Pages count from 1 but rows and columns from 0: with two columns, page 3 gives (3 - 1) / 2 =
    // 1 and (3 - 1) % 2 = 0.
    EXPECT_EQ(grid.row_of(3), 1);
    EXPECT_EQ(grid.column_of(3), 0);
    EXPECT_DOUBLE_EQ(grid.page_centre(2).x, W);
    EXPECT_DOUBLE_EQ(grid.page_centre(3).y, 60 - H / 2 - H);
    const QORRectangle r = grid.grid_rect();
    EXPECT_DOUBLE_EQ(r.min_x(), -W / 2);
    EXPECT_DOUBLE_EQ(r.max_x(), 1.5 * W);
    EXPECT_DOUBLE_EQ(r.max_y(), 60.0);
    // The rectangle takes in one margin below the last row, where that row's captions go.
    EXPECT_DOUBLE_EQ(r.min_y(), 60 - 2 * H - PageGrid::kMargin);

    // The first rectangle holds the centre of page 2 and finds it. The second lies on page 1 but
    // away from its centre, so the answer is 0, which is no page's number.
    EXPECT_EQ(grid.page_at(QORRectangle(Vector2{W - 5, 60 - H / 2 - 5}, Vector2{W + 5, 60 - H / 2 + 5})), 2);
    EXPECT_EQ(grid.page_at(QORRectangle(Vector2{100, 0}, Vector2{110, 10})), 0);
}

TEST(PageGrid, CaptionsAndColumnLetters) {
    Area a;
    a.area = rect(-20, 60 - H - 1, 20, 10);
    PageGrid grid(&a);
    grid.set_clock(fixed_time);
    grid.compute();
    std::tm tm{};
    const std::time_t t = fixed_time();
    localtime_r(&t, &tm);
    QORDate d;
    QORTime time;
    d.set_from_local_time(&tm);
    time.set_from_local_time(&tm);
    const std::string stamp = std::string(d.format(2).c_str()) + " : " + time.format(1).c_str();
    EXPECT_EQ(std::string(grid.caption(1).c_str()), "Sheet 1A : Untitled : " + stamp);
    a.name = "shot12";
    // The sheet name is the row number and then the column letter, so the second row of a single
    // column is 2A. The new scene name shows without another compute().
    EXPECT_EQ(std::string(grid.caption(2).c_str()), "Sheet 2A : shot12 : " + stamp);
    defaults_set_entry("*.PrintFullPath", "true");
    EXPECT_EQ(std::string(grid.caption(1).c_str()),
              "             1A:shot12:" + std::string(d.format(2).c_str()) + ":" + time.format(1).c_str());
    // The entry is removed so that later tests get the usual caption. The check before it is an
    // EXPECT, which does not return on failure, so this line is still reached.
    defaults_remove_entry("*.PrintFullPath");

    // Letters work like a count in base 26 without a zero: 53 = 2 * 26 + 1 gives BA, and 26 + 26 *
    // 26 = 702 is the last two-letter name. Numbers below 1 give an empty string.
    const std::pair<int, const char*> letters[] = {{1, "A"},   {26, "Z"},   {27, "AA"}, {28, "AB"},
                                                   {52, "AZ"}, {53, "BA"},  {702, "ZZ"}, {703, "AAA"},
                                                   {0, ""},    {-3, ""}};
    for (const auto& [k, text] : letters) EXPECT_EQ(std::string(PageGrid::column_letter(k).c_str()), text) << k;
}

TEST(PageGridGlyph, GridLinesCropMarksAndNoInteraction) {
    sgtest::Edited s;
    Area a;
    a.area = rect(-20, -10, 20, 10);
    PageGrid grid(&a);
    grid.compute();
    auto* g = new PageGridGlyph(&grid, &s.manager);
    s.canvas.add_graphic(g);
    RecordingPainter& p = s.canvas.painter();

    // The vertical lines lie on the page edges, at positive and negative x alike.
    for (double x0 : {100.0, -3 * W + 100.0}) {
        s.canvas.set_origin(x0, -200);
        const QORRectangle v = s.canvas.inq_world_rect();
        // Emptied before each drawing, so that the first recorded call belongs to this one.
        p.calls.clear();
        g->draw_on(p);
        EXPECT_EQ(p.calls.front(), RecordingPainter::line("colour", {0, 0, 1}));
        int vertical = 0;
        // Page edges lie at W / 2 plus whole multiples of W, and ceil finds the first one inside
        // the view on either side of zero. A left edge at 100 gives ceil(-0.31) = 0 and a line at
        // 257.5; one at -1445 gives ceil(-3.31) = -3 and a line at -1287.5.
        for (double x = std::ceil((v.min_x() - W / 2) / W) * W + W / 2; x <= v.max_x(); x += W) ++vertical;
        int moves = 0;
        // Each grid line begins with one move, so counting the calls that start with that word
        // counts the lines.
        for (const std::string& c : p.calls) moves += c.rfind("move", 0) == 0;
        const double top = grid.origin_y() + H / 2;
        int horizontal = 0;
        for (double y = std::ceil((v.min_y() - top) / H) * H + top; y <= v.max_y(); y += H) ++horizontal;
        EXPECT_EQ(moves, vertical + horizontal) << x0;
    }

    // Printing a sheet: a cross at each corner and the caption centred.
    s.manager.set_sheet_label(true);
    p.calls.clear();
    // The area is one sheet wide and reaches 40 units below it, leaving room for the caption.
    p.set_drawing_area(QORRectangle(Vector2{-W / 2, 60 - H - 40}, Vector2{W / 2, 60}));
    g->draw_on(p);
    EXPECT_EQ(p.calls.front(), RecordingPainter::line("colour", {0, 0, 0}));
    // Four corners with two strokes for each cross.
    EXPECT_EQ(p.calls_of("stroke").size(), 8u);
    ASSERT_EQ(p.calls_of("text").size(), 1u);
    EXPECT_NE(p.calls_of("text")[0].find("Sheet 1A"), std::string::npos);
    s.manager.set_sheet_label(false);

    GraphicEvent e = s.event(GraphicEvent::kButtonDown, {0, 0});
    EXPECT_EQ(g->mouse_down(e), 0);
    g->set_selected(true);
    EXPECT_FALSE(g->is_selected());
    // Even a rectangle covering the whole grid does not hit it, so the grid cannot be picked along
    // with the nodes.
    EXPECT_FALSE(g->hit(QORRectangle(Vector2{-1e6, -1e6}, Vector2{1e6, 1e6})));
    EXPECT_EQ(g->cursor_for(e), kCursorArrow);
}
