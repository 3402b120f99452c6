/*
 * Checks the order inspector and the key cell view without a real window. A scene installs a
 * provider that hands the inspector whatever cells a test puts in a shared list, so filling the
 * list and calling refresh() stands for selecting cells. The view draws into a fake painter whose
 * recorded fills are compared by position and size. The inspector and the change hook are global,
 * so scenes and tests put back what they install.
 */
#include <gtest/gtest.h>

#include <memory>

#include "FakeCellPainter.h"
#include "KeyCellInspector.h"
#include "KeyCellView.h"
#include "OrderInspector.h"
#include "OrderKeyCellView.h"
#include "OrderPlugin.h"
#include "OrderTestSupport.h"

namespace {

using ordertest::entries;
using ordertest::ordering_of;
using ordertest::OrderScene;

// One list for the whole run, because the installed provider captures nothing and has to reach it
// from anywhere.
std::vector<KeyCell*>& shown() {
    static std::vector<KeyCell*> cells;
    return cells;
}

// Clears the shared list at both ends, since the cells in it belong to one scene's track and must
// not be seen by the next.
struct InspectorScene : OrderScene {
    InspectorScene() {
        install_inspected_key_cells([] { return shown(); });
        shown().clear();
    }
    ~InspectorScene() {
        shown().clear();
        install_inspected_key_cells(nullptr);
    }
};

std::vector<std::string> texts(const std::vector<QORString>& list) {
    std::vector<std::string> v;
    for (const QORString& s : list) v.emplace_back(s.c_str());
    return v;
}

TEST(OrderInspector, ButtonsFollowTheSelection) {
    // Selection -1 means no entry: with three inputs the buttons stay on, with none they are off.
    // A single input is both first and last, so neither direction is open.
    const struct {
        int inputs, selection;
        bool up, down;  // Top goes with Up, Bottom with Down
    } rows[] = {
            {3, 0, false, true}, {3, 1, true, true}, {3, 2, true, false},
            {3, -1, true, true}, {1, 0, false, false}, {0, -1, false, false},
    };
    for (const auto& r : rows) {
        InspectorScene s;
        for (int i = 0; i < r.inputs; ++i) s.wire(s.source(std::string(1, static_cast<char>('A' + i)).c_str()));
        shown().push_back(s.key_at(1));
        OrderInspector& inspector = OrderInspector::instance();
        // The cell is listed first and refreshed next, so that the selection applies to this row's
        // entries.
        inspector.refresh();
        inspector.select(r.selection);
        EXPECT_EQ(inspector.enabled(OrderInspector::kUp), r.up) << r.inputs << " " << r.selection;
        EXPECT_EQ(inspector.enabled(OrderInspector::kTop), r.up) << r.inputs << " " << r.selection;
        EXPECT_EQ(inspector.enabled(OrderInspector::kDown), r.down) << r.inputs << " " << r.selection;
        EXPECT_EQ(inspector.enabled(OrderInspector::kBottom), r.down) << r.inputs << " " << r.selection;
    }
}

TEST(OrderInspector, MovesTheSelectedEntryOfTheOneInspectedCell) {
    InspectorScene s;
    for (const char* n : {"A", "B", "C"}) s.wire(s.source(n));
    OrderKeyCell* key = s.key_at(1);
    OrderInspector& inspector = OrderInspector::instance();
    inspector.refresh();
    EXPECT_TRUE(inspector.entries().empty()) << "nothing inspected";
    shown().push_back(key);
    inspector.refresh();
    EXPECT_EQ(texts(inspector.entries()), (std::vector<std::string>{"A", "B", "C"}));
    inspector.select(2);
    // Move 2 is to the top: entry 2, C, goes from position 2 to 0, and the selection follows it
    // there.
    inspector.move(2);
    EXPECT_EQ(texts(inspector.entries()), (std::vector<std::string>{"C", "A", "B"}));
    EXPECT_EQ(inspector.selection(), 0);
    EXPECT_FALSE(inspector.enabled(OrderInspector::kTop));
    // Two order cells inspected: none is the inspected one.
    shown().push_back(s.key_at(9));
    inspector.refresh();
    EXPECT_TRUE(inspector.entries().empty());
    inspector.move(1);
    // Move 1 reached no cell, so the first key still holds the order left by the move to the top.
    EXPECT_EQ(entries(key->order_data()->ordering()), (std::vector<int>{2, 0, 1}));
}

TEST(OrderKeyCellView, DrawsOneBoxPerPositionInItsInputsColumn) {
    InspectorScene s;
    for (const char* n : {"A", "B"}) s.wire(s.source(n));
    OrderKeyCell* key = s.key_at(1);
    // Input 1 comes first and input 0 second, so the fills below arrive in the order 1, 0.
    key->order_data()->set_ordering(ordering_of({1, 0}));
    register_order_interface();
    std::unique_ptr<KeyCellView> view(make_key_cell_view(key));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->begins_text_edit());
    EXPECT_EQ(view->preferred_width(), 40);
    EXPECT_EQ(view->inspector(), &OrderInspector::instance());
    FakeCellPainter painter;
    view->draw({0, 0, 43, 21}, painter);
    ASSERT_EQ(painter.fills.size(), 3u) << "the box and two entries";
    // w = 20, h = 10: input 1 (position 0) right and below, input 0 left and above.
    EXPECT_EQ(painter.fills[1].x, 21);
    EXPECT_EQ(painter.fills[1].y, 11);
    EXPECT_EQ(painter.fills[2].x, 1);
    EXPECT_EQ(painter.fills[2].y, 1);
    // Each box is one less than its slot both ways: 20 - 1 = 19 and 10 - 1 = 9.
    EXPECT_EQ(painter.fills[2].w, 19);
    EXPECT_EQ(painter.fills[2].h, 9);

    // No inputs: an empty ordering draws no boxes.
    while (s.node->input_channel(0)->connection_count() > 0)
        s.graph.disconnect(s.node->input_channel(0)->connection(0), true);
    FakeCellPainter empty;
    view->draw({0, 0, 43, 21}, empty);
    // The one fill left is the cell's own box.
    EXPECT_EQ(empty.fills.size(), 1u);
}

TEST(OrderKeyCellView, ChangedOrderingsAskTheInspectorToRefresh) {
    InspectorScene s;
    for (const char* n : {"A", "B"}) s.wire(s.source(n));
    register_order_interface();
    // Cleared after the interface has reset the inspector, so a true flag below can come only from
    // the edit.
    OrderInspector::instance().set_needs_refresh(false);
    s.key_at(1)->set_ordering_with_undo(ordering_of({1, 0}));
    EXPECT_TRUE(OrderInspector::instance().needs_refresh());
    // Takes the global hook out again, so edits in later tests do not reach the inspector.
    OrderChangeHook::install(nullptr);
}

}  // namespace
