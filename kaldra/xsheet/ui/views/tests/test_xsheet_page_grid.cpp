// The labels of printed exposure-sheet pages: the sheet page each page
// names, the scene's name or path with the date and time, the short form on
// narrow pages, the band kept free at the bottom of a page while the root
// draws into it, and the label drawn there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "QORDate.h"
#include "Settings.h"
#include "XSheetPageGrid.h"
#include "XSheetViewTestSupport.h"

namespace {

struct NamedHost : TestSheetHost {
    QORString path;
    QORString inq_scene_path() const override { return path; }
};

// A grid of pages 1000 units high and of the width, three across and three
// down, the first row's top at the root's top.
std::vector<QORRectangle> three_by_three(XSheetView& root, double width) {
    std::vector<QORRectangle> pages;
    const double top = root.bounds().max_y();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            pages.emplace_back(top - (r + 1) * 1000.0, c * width, top - r * 1000.0, (c + 1) * width);
    return pages;
}

// The date and time parts of a label, which may have turned over while it was made.
bool dated(const std::string& label, const std::string& head, const std::string& sep) {
    for (int i = 0; i < 2; ++i) {
        const std::string want = head + sep + QORDate().format(2).c_str() + sep + QORTime().format(1).c_str();
        if (label == want) return true;
    }
    return false;
}

TEST(XSheetPageGrid, LabelsNameTheSheetPageTheSceneAndTheTime) {
    TestSheet t(20);
    NamedHost host;
    t.canvas->attach(&host);
    struct Case {
        const char* what;
        const char* path;
        const char* full_path;  // the setting, null for none
        double page_width;
        int page;
        std::string head, sep;  // the expected label up to the date, and the separator
    } cases[] = {
        {"third row, second across", "/work/shots/sc01.scene", nullptr, 1000.0, 7, "Sheet 3B : sc01.scene", " : "},
        {"backslash path", "C:\\shots\\sc02.scene", nullptr, 1000.0, 0, "Sheet 1A : sc02.scene", " : "},
        {"never saved", "", nullptr, 1000.0, 5, "Sheet 2C : Untitled", " : "},
        {"setting off", "/work/sc.scene", "0", 1000.0, 1, "Sheet 1B : sc.scene", " : "},
        {"full path", "/work/shots/sc01.scene", "1", 1000.0, 7,
         std::string(36, ' ') + "3B:/work/shots/sc01.scene", ":"},
        {"full path, never saved", "", "2", 1000.0, 0, std::string(36, ' ') + "1A:Untitled", ":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.path = c.path;
        std::unique_ptr<ScopedDefault> setting;
        if (c.full_path != nullptr) setting = std::make_unique<ScopedDefault>("*.PrintFullPath", c.full_path);
        XSheetPageGrid grid(t.root.get(), 3, three_by_three(*t.root, c.page_width));
        EXPECT_EQ(grid.page_count(), 9);
        QORString label;
        grid.page_label(label, grid.pages()[static_cast<std::size_t>(c.page)]);
        EXPECT_TRUE(dated(label.c_str(), c.head, c.sep)) << label.c_str();
    }
    t.canvas->attach(&t.host);
}

TEST(XSheetPageGrid, NarrowPagesAndPagesOutsideTheGridShowOnlyTheSheetPage) {
    TestSheet t(20);
    XSheetPageGrid narrow(t.root.get(), 3, three_by_three(*t.root, 40.0));
    QORString label;
    narrow.page_label(label, narrow.pages()[7]);
    EXPECT_STREQ(label.c_str(), "3B");
    // A page rectangle that no page of the grid holds.
    narrow.page_label(label, QORRectangle(-90000.0, 5000.0, -80000.0, 5040.0));
    EXPECT_STREQ(label.c_str(), "0A");
    // The full path is never shortened.
    ScopedDefault full("*.PrintFullPath", "1");
    narrow.page_label(label, narrow.pages()[7]);
    EXPECT_EQ(std::string(label.c_str()).rfind(std::string(36, ' ') + "3B:Untitled:", 0), 0u) << label.c_str();
}

TEST(XSheetPageGrid, TheBandIsReservedUnlessThePageIsTooLow) {
    TestSheet t(20);
    const XSheetPageGrid grid(t.root.get(), 1, {});
    struct Case {
        QORRectangle page, want;
    } cases[] = {
        {QORRectangle(0.0, 0.0, 100.0, 50.0), QORRectangle(20.0, 0.0, 100.0, 50.0)},
        {QORRectangle(-30.0, 5.0, -10.0, 50.0), QORRectangle(-10.0, 5.0, -10.0, 50.0)},
        {QORRectangle(0.0, 0.0, 15.0, 50.0), QORRectangle(0.0, 0.0, 15.0, 50.0)},
    };
    for (const Case& c : cases) {
        QORRectangle r = c.page;
        EXPECT_TRUE(grid.reserve_band(r));
        EXPECT_EQ(r, c.want);
    }
}

// While printing with a page grid the sheet leaves the band of the page
// alone and the label is the last thing drawn, black, centred in the band.
TEST(XSheetPageGrid, ThePrintedPageKeepsItsBandForTheLabel) {
    TestSheet t(100, 3, 300.0, 400.0);
    NamedHost host;
    host.path = "/work/sc.scene";
    t.canvas->attach(&host);
    t.root->set_printing(true);
    const double top = t.root->bounds().max_y();
    const QORRectangle page(top - 1000.0, 0.0, top, 400.0);
    XSheetPageGrid grid(t.root.get(), 1, {page});
    t.root->set_page_info(&grid);
    t.draw(page);
    QORString label;
    grid.page_label(label, page);
    Vector2 at;
    grid.label_position(at, label, page);
    t.root->set_page_info(nullptr);
    t.root->set_printing(false);
    t.canvas->attach(&t.host);

    EXPECT_EQ(std::string(label.c_str()).rfind("Sheet 1A : sc.scene : ", 0), 0u) << label.c_str();
    ASSERT_GE(t.painter->calls.size(), 2u);
    const std::string& last = t.painter->calls.back();
    std::ostringstream want;
    want << "text " << at.x << " " << at.y << " " << label.c_str();
    EXPECT_EQ(last, want.str());
    EXPECT_NEAR(at.y, page.min_y() + 4.0, 1e-9);
    EXPECT_LT(at.x, 200.0);
    // Every line and fill of the sheet lies above the band.
    const double band_top = page.min_y() + XSheetPageGrid::kBandHeight;
    int checked = 0;
    for (const std::string& call : t.painter->calls) {
        std::istringstream in(call);
        std::string kind;
        double x = 0, y = 0, w = 0, h = 0;
        in >> kind;
        if (kind == "move" || kind == "line") {
            in >> x >> y;
            EXPECT_GE(y, band_top - 1.0) << call;
            ++checked;
        } else if (kind == "fill") {
            in >> x >> y >> w >> h;
            EXPECT_GE(std::min(y, y + h), band_top - 1.0) << call;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10);
}

}  // namespace

namespace {

// Pages of a laid-out sheet: whole rows on each page, the next page going on
// from the last row of the one above; pages across end at column edges unless
// a column is wider than a page; together they cover the sheet.
TEST(XSheetPageGrid, TheSheetIsCutAtRowAndColumnEdges) {
    struct Case {
        const char* what;
        int frames, columns;
        double page_width, page_height;
        int down;  // rows of pages
    } cases[] = {
        {"one page holds it all", 10, 2, 2000.0, 2000.0, 1},
        {"100 frames, 21 rows a page", 100, 3, 2000.0, 300.0, 6},
        {"columns on pages across", 30, 6, 70.0, 800.0, 1},
        {"a page narrower than a column", 30, 2, 12.0, 800.0, 1},
        {"a page too low for one row", 30, 1, 500.0, 10.0, 30 + 7 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSheet t(c.frames, c.columns);
        for (int i = 0; i < c.columns; ++i) t.view(i).set_width(30.0 + 5.0 * i);
        t.relayout();
        XSheetView& root = *t.root;
        const QORRectangle b = root.bounds();
        const XSheetPageGrid grid = make_page_grid(root, c.page_width, c.page_height);
        const int across = grid.pages_across();
        ASSERT_EQ(grid.page_count() % across, 0);
        EXPECT_EQ(grid.page_count() / across, c.down);
        std::vector<double> edges;
        for (SubColumnView* v : root.children()) edges.push_back(v->origin().x + v->inq_width());
        const double row = root.inq_row_height();
        for (int i = 0; i < grid.page_count(); ++i) {
            const QORRectangle& p = grid.pages()[static_cast<std::size_t>(i)];
            const int r = i / across, k = i % across;
            // The sheet part of a page ends at a row edge (the rows start 2 below the top).
            const double rows = (b.max_y() - 2.0 - (p.min_y() + XSheetPageGrid::kBandHeight)) / row;
            EXPECT_NEAR(rows, std::round(rows), 1e-9) << "page " << i;
            EXPECT_GE(std::round(rows), r + 1.0);
            if (r + 1 < c.down) {
                const QORRectangle& below = grid.pages()[static_cast<std::size_t>(i + across)];
                EXPECT_DOUBLE_EQ(below.max_y(), p.min_y() + XSheetPageGrid::kBandHeight + 2.0) << "page " << i;
            }
            EXPECT_LE(p.width(), std::max(c.page_width, 1.0) + 1e-9) << "page " << i;
            if (k + 1 == across) {
                EXPECT_DOUBLE_EQ(p.width(), c.page_width) << "the last across is a whole page";
            }
            if (k + 1 < across) {
                const bool at_edge =
                    std::any_of(edges.begin(), edges.end(), [&](double e) { return std::fabs(e - p.max_x()) < 1e-9; });
                EXPECT_TRUE(at_edge || std::fabs(p.width() - c.page_width) < 1e-9) << "page " << i;
                EXPECT_DOUBLE_EQ(grid.pages()[static_cast<std::size_t>(i + 1)].min_x(), p.max_x());
            }
        }
        EXPECT_DOUBLE_EQ(grid.pages().front().min_x(), b.min_x());
        EXPECT_DOUBLE_EQ(grid.pages().front().max_y(), b.max_y());
        EXPECT_GE(grid.pages()[static_cast<std::size_t>(across - 1)].max_x(), edges.back());
        EXPECT_LE(grid.pages().back().min_y() + XSheetPageGrid::kBandHeight, b.min_y() + 2.0);
    }
}

}  // namespace
