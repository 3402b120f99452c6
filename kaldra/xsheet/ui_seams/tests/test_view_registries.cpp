#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Column.h"
#include "FakeCellPainter.h"
#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "KeyCellView.h"
#include "NodeColumnUI.h"
#include "NumericKeyEdit.h"
#include "SubColumn.h"
#include "NumericKeyCell.h"
#include "XSheetViewRegistry.h"
#include "XSNode.h"

namespace {

struct EmptyView : KeyCellView {
    using KeyCellView::KeyCellView;
    bool is_empty() const override { return true; }
};

// The cast is valid only because the tests pass cells that are KeyCells. The two makers differ in
// what is_empty answers, which shows whose factory made a view.
KeyCellView* make_empty(BaseCell* c, SubColumnView*, int) { return new EmptyView(static_cast<KeyCell*>(c)); }
KeyCellView* make_plain(BaseCell* c, SubColumnView*, int) { return new KeyCellView(static_cast<KeyCell*>(c)); }

// Lookups walk the class registry's base names until a registered class.
TEST(ViewRegistries, TheNearestRegisteredClassOnTheBaseChainWins) {
    KeyCell key;
    NumericKeyCell numeric;
    // Must come before the first registration, as the registry offers no way to remove a factory.
    EXPECT_EQ(make_key_cell_view(&key), nullptr) << "nothing registered";
    register_key_cell_view(new KeyCellViewFunction(make_plain), "KeyCell");
    struct Case {
        const char* name;
        BaseCell* cell;
        bool empty;  // the view of EmptyView's factory
        bool none;
    };
    register_key_cell_view(new KeyCellViewFunction(make_empty), "BaseCell");
    register_key_cell_view(nullptr, "NumericKeyCell");  // a null factory falls through
    const Case cases[] = {
        {"KeyCell", &key, false, false},
        {"NumericKeyCell", &numeric, false, false},  // no view of its own: KeyCell's
        {"BaseCell", &key, true, false},
        {"NoSuchCell", &key, false, true},  // unknown to the class registry
    };
    for (const Case& c : cases) {
        // The factories allocate each view with new, so the test owns it and must free it.
        std::unique_ptr<KeyCellView> view(make_key_cell_view(c.name, c.cell, nullptr, 3));
        ASSERT_EQ(view == nullptr, c.none) << c.name;
        if (view) {
            EXPECT_EQ(view->is_empty(), c.empty) << c.name;
            EXPECT_EQ(view->cell(), c.cell);
        }
    }
    // A second registration replaces the first, also for the name looked up last.
    std::unique_ptr<KeyCellView> before(make_key_cell_view(&numeric));
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(before->is_empty());
    // The lookup for before left KeyCell's old factory kept on this thread under NumericKeyCell.
    // This registration moves the counter, so the next call must search again and find the new
    // one.
    register_key_cell_view(new KeyCellViewFunction(make_empty), "KeyCell");
    std::unique_ptr<KeyCellView> view(make_key_cell_view(&numeric));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->is_empty());
    // A null object answers null before any class name is asked for.
    EXPECT_EQ(make_key_cell_view(nullptr), nullptr);
    EXPECT_EQ(make_subcolumn_view(nullptr), nullptr);
}

TEST(ViewRegistries, AnEmptyCellGetsALineAcrossItsBox) {
    KeyCell key;
    FakeCellPainter painter;
    EmptyView(&key).draw({0, 0, 40, 16}, painter);
    ASSERT_EQ(painter.fills.size(), 2u);
    // The box runs from y = 0 to 16, so the line falls at (0 + 16) / 2 = 8.
    EXPECT_EQ(painter.fills[1].y, 8);
    EXPECT_EQ(painter.fills[1].h, 1);
    FakeCellPainter plain;
    KeyCellView(&key).draw({0, 0, 40, 16}, plain);
    // A view that is not empty fills only its box.
    EXPECT_EQ(plain.fills.size(), 1u);
}

TEST(ViewRegistries, WindowServicesAnswerNothingUntilInstalled) {
    EXPECT_TRUE(inspected_key_cells().empty());
    EXPECT_FALSE(set_numeric_key_undoable(nullptr, 1, 0.0, 1.0, true, ""));
    // Static so that the lambda can count without a capture; one with a capture would not convert
    // to the function pointer.
    static int calls = 0;
    install_numeric_key_editor([](SubColumn*, int frame, double, double v, bool, const char*) {
        ++calls;
        return frame == 3 && v == 2.0;
    });
    EXPECT_TRUE(set_numeric_key_undoable(nullptr, 3, 0.0, 2.0, true, ""));
    EXPECT_EQ(calls, 1);
    install_numeric_key_editor(nullptr);
    static KeyCell shown;
    install_inspected_key_cells([] { return std::vector<KeyCell*>{&shown}; });
    EXPECT_EQ(inspected_key_cells(), std::vector<KeyCell*>{&shown});
    install_inspected_key_cells(nullptr);
}

}  // namespace

namespace {

// A node with a column of its own and nothing to render.
struct ColumnNode : XSNode {
    int type_id() const override { return 0; }
    CNodeOp* make_op(int) override { return nullptr; }
};

// Read by the installed function at each call, so a test changes the inspected columns by
// assigning here.
std::vector<SubColumn*> listed_columns;
std::vector<SubColumn*> the_listed_columns() { return listed_columns; }

}  // namespace

// The Enabled/Disabled choice of node-column pages: the common flag of the
// listed columns' nodes (tracks and node-less columns skipped), and setting it.
TEST(ViewRegistries, InspectedColumnsCommonDisabledFlag) {
    install_inspected_columns(nullptr);
    EXPECT_TRUE(inspected_columns().empty());
    EXPECT_EQ(inq_inspected_columns_flag(), 0) << "no list installed";
    set_inspected_columns_flag(true);  // nothing to set

    ColumnNode a, b;
    SubColumn track;
    Column bare;  // a column without a node
    install_inspected_columns(&the_listed_columns);
    // The flag is -2 when no listed column has a node, -1 when the nodes differ, else their common
    // value. In the second case both nodes are disabled but neither is listed, so the answer is
    // still -2.
    const struct {
        std::vector<SubColumn*> columns;
        bool a_disabled, b_disabled;
        int flag;
    } cases[] = {
        {{}, false, false, -2},
        {{&track, &bare}, true, true, -2},
        {{a.column()}, false, false, 0},
        {{a.column(), &track}, true, false, 1},
        {{a.column(), b.column()}, true, false, -1},
        {{&bare, a.column(), b.column()}, true, true, 1},
    };
    for (const auto& c : cases) {
        listed_columns = c.columns;
        a.set_disabled(c.a_disabled);
        b.set_disabled(c.b_disabled);
        EXPECT_EQ(inq_inspected_columns_flag(), c.flag) << c.columns.size() << " columns";
    }
    listed_columns = {a.column(), &track, b.column()};
    a.set_disabled(true);
    b.set_disabled(false);
    // Starts from a mixed state: a changes from disabled to enabled, while b already has the
    // wanted value and is left as it is.
    set_inspected_columns_flag(false);
    EXPECT_FALSE(a.disabled());
    EXPECT_FALSE(b.disabled());
    EXPECT_EQ(inq_inspected_columns_flag(), 0);
    set_inspected_columns_flag(true);
    EXPECT_TRUE(a.disabled() && b.disabled());
    install_inspected_columns(nullptr);
    // The list points at columns of the local nodes, so it must not outlive them.
    listed_columns.clear();
}

bool pending_updates = false;

TEST(ViewRegistries, NodeColumnInterfacesByClassName) {
    static XSNodeColumnUI shared;
    EXPECT_EQ(make_node_column_ui("CNodeMPCamera"), nullptr) << "nothing registered";
    register_node_column_ui(new NodeColumnUIFunction([]() -> XSNodeColumnUI* {
        pending_updates = true;  // as a page made by the factory would
        return &shared;
    }), "CNodeMPCamera");
    install_pending_updates_flag({[] { return pending_updates; }, [](bool on) { pending_updates = on; }});
    // Both starting values are needed. From false, the factory's true must be undone; from true,
    // the clearing done before the factory runs must be undone.
    for (bool before : {false, true}) {
        pending_updates = before;
        EXPECT_EQ(make_node_column_ui("CNodeMPCamera"), &shared);
        EXPECT_EQ(pending_updates, before) << "building the interface starts no update pass";
    }
    // A record with null hooks takes the flag out of use, and make_node_column_ui then skips both
    // writes.
    install_pending_updates_flag({});
    EXPECT_EQ(make_node_column_ui("CNodeDepth"), nullptr);
    EXPECT_EQ(shared.inspector_page(), nullptr);
}
