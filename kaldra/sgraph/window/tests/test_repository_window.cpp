// The repository window over the registered node classes: a category shows
// its prototypes only, a negative one all, a short row lies at the bottom,
// boxes moved to a new grid keep their sizes and draw where they are now,
// a typed letter scrolls to the nearest prototype at or after it, and the
// drag a press starts names the prototype's class and a macro's path.
#include <gtest/gtest.h>

#include <QTabBar>

#include "CNode.h"
#include "CNodeCategory.h"
#include "ObjectPayload.h"
#include "CanvasHostWidget.h"
#include "DragService.h"
#include "FakeDragService.h"
#include "GraphicEvent.h"
#include "NodePanel.h"
#include "NodeDragOutTool.h"
#include "NodeDropPayload.h"
#include "NodeGlyph.h"
#include "NodeGraphCanvas.h"
#include "NodeQueries.h"
#include "QtTestEnv.h"
#include "RepositoryWindow.h"
#include "SgraphTestSupport.h"
#include "StandInCNode.h"

namespace {

// The canvas is fixed at 400 by 300, which the layout tests rely on when they work out how many
// boxes fit in a row.
struct Repository : ::testing::Test {
    Repository() {
        test_app();
        testsupport::register_test_data_types();
        // A static initialiser runs once per process, while the fixture is built anew for each
        // test. The comma expression registers the categories and then yields true.
        static const bool categories = (register_categories(true), true);
        (void)categories;
        window.set_up();
        window.canvas_widget()->resize(400, 300);
        // Set directly, so that the canvas size does not depend on a resize event reaching a
        // widget that may not be visible.
        window.canvas_view().set_device_rect(QORRectangle(Vector2(0, 0), Vector2(400, 300)));
    }
    // Keeps the display list's order, which the tests use to match glyphs before and after a
    // layout. Graphics of other types are skipped.
    std::vector<NodeGlyph*> shown() {
        std::vector<NodeGlyph*> v;
        for (DisplayGraphic* d = window.canvas_view().inq_display_list().first(); d != nullptr; d = d->next())
            if (auto* g = dynamic_cast<NodeGlyph*>(d)) v.push_back(g);
        return v;
    }
    // Adds 1 for each prototype whose category equals c. Passing -1 counts those whose category
    // has no tab.
    int in_category(int c) const {
        int n = 0;
        ListWalker w(window.prototypes());
        while (w.next() != nullptr) n += window.category_of(*static_cast<CNode*>(w.current())) == c;
        return n;
    }
    RepositoryWindow window;
};

TEST_F(Repository, ACategoryShowsItsOwnPrototypesAndANegativeOneShowsAll) {
    QTabBar& tabs = *window.tabs();
    const int count = tabs.count();
    ASSERT_GT(count, 1);
    // No empty or repeated name makes a tab.
    for (int i = 0; i < count; ++i) {
        EXPECT_FALSE(tabs.tabText(i).isEmpty());
        // Qt reads a single & in a tab label as a shortcut mark, so a literal one is doubled: "A
        // && B" stands for the category "A & B".
        EXPECT_EQ(window.category_index(QORString(tabs.tabText(i).replace("&&", "&").toUtf8().constData())), i);
    }
    // Adding a known name or an empty one must leave the tab count as it was.
    window.add_category(QORString(tabs.tabText(0).toUtf8().constData()));
    window.add_category(QORString());
    EXPECT_EQ(tabs.count(), count);
    for (int c = 0; c < count; ++c) {
        // Selecting sets the category; the refresh that follows rebuilds what is shown, so the two
        // go together.
        window.select_index(c);
        window.refresh();
        EXPECT_EQ(window.shown_count(), in_category(c)) << tabs.tabText(c).toStdString();
        for (NodeGlyph* g : shown()) EXPECT_EQ(window.category_of(*g->node()), c);
    }
    // All categories; a prototype whose category has no tab (no name) never shows.
    window.select_index(-1);
    window.refresh();
    int placed = 0;
    for (int c = 0; c < count; ++c) placed += in_category(c);
    EXPECT_EQ(window.shown_count(), placed);
    // At least one prototype without a tab must exist, otherwise the sum above would equal the
    // full count and prove nothing about leaving them out.
    EXPECT_GT(in_category(-1), 0);
    // The prototypes are in name order.
    QORString last;
    ListWalker w(window.prototypes());
    while (w.next() != nullptr) {
        const QORString name = RepositoryWindow::display_name(*static_cast<CNode*>(w.current()));
        // Equal names are allowed, and the empty starting value sorts before the first name.
        EXPECT_LE(compare_strings(last, name), 0) << last.c_str() << " " << name.c_str();
        last = name;
    }
}

TEST_F(Repository, FewerPrototypesThanColumnsLieInTheBottomRow) {
    int small = -1;
    // Finds a category with one to three prototypes: 3 * 120 is 360 and fits in the width of 400,
    // while 4 * 120 is 480 and does not.
    for (int c = 0; c < window.tabs()->count() && small < 0; ++c)
        if (in_category(c) > 0 && in_category(c) * 120 < 400) small = c;
    ASSERT_GE(small, 0);
    window.select_index(small);
    window.refresh();
    // World y grows upwards from 0 at the bottom, so the middle of the lowest row is half a cell
    // up.
    for (NodeGlyph* g : shown()) EXPECT_DOUBLE_EQ(g->node()->position().y, 0.5 * window.cell_height());
}

TEST_F(Repository, ANarrowerCanvasMovesTheBoxesWithTheirSizesAndTheirBodiesFollow) {
    window.select_index(-1);
    window.refresh();
    std::vector<double> widths;
    std::vector<Vector2> before;
    for (NodeGlyph* g : shown()) {
        widths.push_back(g->body()->x_extent());
        before.push_back(g->node()->position());
    }
    // Only the width shrinks, from 400 to 250, so the columns change and boxes have to move.
    window.canvas_view().set_device_rect(QORRectangle(Vector2(0, 0), Vector2(250, 300)));
    window.layout();
    std::size_t i = 0, moved = 0;
    for (NodeGlyph* g : shown()) {
        const Vector2 at = g->node()->position();
        moved += at.x != before[i].x || at.y != before[i].y;
        // The index advances here, after the old position has been read, so both vectors stay in
        // step with the glyphs. This relies on the layout keeping the display order.
        EXPECT_DOUBLE_EQ(g->body()->x_extent(), widths[i++]);
        EXPECT_DOUBLE_EQ(g->position().x, at.x);
        EXPECT_DOUBLE_EQ(g->position().y, at.y);
        // The body's edges and the glyph's bounds are where the node now is.
        const Vector2 edge = g->body()->resize_handle_position();
        EXPECT_DOUBLE_EQ(edge.x, at.x - g->body()->x_extent() / 2);
        EXPECT_DOUBLE_EQ(edge.y, at.y);
        EXPECT_TRUE(BoundRect(g->bounds()).rect().contains(at));
    }
    // If no box had moved, the checks in the loop would hold without testing anything.
    EXPECT_GT(moved, 0u);
}

TEST_F(Repository, ALetterScrollsToTheNearestPrototypeAtOrAfterIt) {
    window.select_index(-1);
    window.refresh();
    window.layout();
    NodeGraphCanvas& c = window.canvas_view();
    // A lower-case letter and a sign are both turned down; the capitals tried below are all
    // accepted.
    EXPECT_FALSE(window.key_jump('a'));
    EXPECT_FALSE(window.key_jump('-'));
    for (int key = 'A'; key <= 'Z'; ++key) {
        // True even when no prototype starts at or after the letter; in that case the scroll
        // position is not checked.
        ASSERT_TRUE(window.key_jump(key));
        // The glyph chosen: the smallest first letter at or after the key, the first on ties.
        NodeGlyph* want = nullptr;
        int best = 1000;
        for (NodeGlyph* g : shown()) {
            const int f = std::toupper(static_cast<unsigned char>(sgraph::class_menu_name(*g->node()).c_str()[0]));
            // The strict comparison keeps the first glyph among equals. For the key M with names
            // in L, N and P, L is too early and N wins over P by 1 to 3.
            if (f >= key && f - key < best) {
                best = f - key;
                want = g;
            }
        }
        if (want == nullptr) continue;
        // The jump puts this height at the top of the view, so the origin is one view height
        // lower. With a top of 900 and a view 300 high the origin is 600; a result below floor_y
        // is raised to it.
        const double top = want->node()->position().y + want->node()->get_width();
        const double floor_y = shown().front()->node()->position().y - shown().front()->node()->get_width();
        EXPECT_DOUBLE_EQ(c.inq_origin().y, std::max(floor_y, top - c.inq_world_rect().height())) << char(key);
    }
}

TEST_F(Repository, APressDragsTheClassAndAMacrosPath) {
    // The macro borrows the first prototype's class descriptor, so both give the same class name
    // and the path alone tells their drags apart.
    window.insert_prototype(std::make_unique<StandInMacroCNode>(
                                static_cast<CNode*>(window.prototypes().at(0))->node_class_descriptor(),
                                QORString("/data/Macros/Walk.scene")),
                            0);
    window.select_index(-1);
    window.refresh();
    FakeDragRunner runner;
    // The runner records the formats instead of starting a real drag. It is a local object, so the
    // toolkit's pointer to it is cleared at the end.
    window.toolkit().set_drag_runner(&runner);
    for (NodeGlyph* g : shown()) {
        runner.runs.clear();
        GraphicEvent e;
        e.kind = GraphicEvent::kButtonDown;
        e.button = GraphicEvent::kLeft;
        e.position = BoundRect(g->bounds()).rect().centre();
        e.canvas = &window.canvas_view();
        window.toolkit().button_down(e);
        ASSERT_EQ(runner.runs.size(), 1u);
        const DragFormats& f = runner.runs[0].first;
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].first, node_drag_format(kNodeFormat));
        // The payload is unpacked in two steps, first the block and then the node text, so the
        // drag is checked with the parser used for drops.
        const std::optional<PayloadBytes> bytes = drag_block_bytes(f[0].second.data(), f[0].second.size());
        ASSERT_TRUE(bytes.has_value());
        const std::optional<NodeDropText> text = parse_node_payload(bytes->data(), bytes->size());
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(text->class_name, g->node()->node_class_descriptor()->name());
        const bool macro = dynamic_cast<StandInMacroCNode*>(g->node()) != nullptr;
        EXPECT_EQ(text->macro_path, macro ? QORString("/data/Macros/Walk.scene") : QORString());
        // Releasing the button ends the press, so that the next glyph starts a new one.
        GraphicEvent up = e;
        up.kind = GraphicEvent::kButtonUp;
        window.toolkit().button_up(up);
    }
    window.toolkit().set_drag_runner(nullptr);
}

}  // namespace
