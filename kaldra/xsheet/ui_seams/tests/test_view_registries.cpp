#include <gtest/gtest.h>

#include <memory>

#include "FakeCellPainter.h"
#include "KeyCell.h"
#include "KeyCellInspector.h"
#include "KeyCellView.h"
#include "NumericKeyEdit.h"
#include "SubColumn.h"
#include "SubColumnView.h"

namespace {

struct EmptyView : KeyCellView {
    using KeyCellView::KeyCellView;
    bool is_empty() const override { return true; }
};

TEST(ViewRegistries, FactoriesByClassName) {
    KeyCell key;
    EXPECT_EQ(make_key_cell_view(&key), nullptr) << "nothing registered";
    EXPECT_FALSE(register_key_cell_view(nullptr, nullptr));
    ASSERT_TRUE(register_key_cell_view("KeyCell", [](KeyCell* c) -> KeyCellView* { return new EmptyView(c); }));
    std::unique_ptr<KeyCellView> view(make_key_cell_view(&key));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cell(), &key);
    EXPECT_EQ(make_key_cell_view(nullptr), nullptr);

    SubColumn track;
    EXPECT_EQ(make_subcolumn_view(&track), nullptr);
    ASSERT_TRUE(register_subcolumn_view("SubColumn", [](SubColumn* s) { return new SubColumnView(s); }));
    std::unique_ptr<SubColumnView> tv(make_subcolumn_view(&track));
    ASSERT_NE(tv, nullptr);
    EXPECT_EQ(tv->track(), &track);
}

TEST(ViewRegistries, AnEmptyCellGetsALineAcrossItsBox) {
    KeyCell key;
    FakeCellPainter painter;
    EmptyView(&key).draw({0, 0, 40, 16}, painter);
    ASSERT_EQ(painter.fills.size(), 2u);
    EXPECT_EQ(painter.fills[1].y, 8);
    EXPECT_EQ(painter.fills[1].h, 1);
    FakeCellPainter plain;
    KeyCellView(&key).draw({0, 0, 40, 16}, plain);
    EXPECT_EQ(plain.fills.size(), 1u);
}

TEST(ViewRegistries, WindowServicesAnswerNothingUntilInstalled) {
    EXPECT_TRUE(inspected_key_cells().empty());
    EXPECT_FALSE(set_numeric_key_undoable(nullptr, 1, 0.0, 1.0, true, ""));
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
