// The order key cell's page in the inspector frame, offscreen: the list shows
// the inputs in stacking order, each button moves the selected entry as one
// undo step on the track, an undo shows again at the frame's next refresh,
// and the list and the button group follow a resize.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMdiSubWindow>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "../../order/tests/OrderTestSupport.h"
#include "InspectorWindow.h"
#include "OrderInspector.h"
#include "OrderKeyCellPage.h"
#include "OrderPlugin.h"
#include "QORMessage.h"
#include "QtPanelPeer.h"
#include "QtTestEnv.h"

namespace {

using ordertest::entries;
using Page = MFCOrderKeyCellInspector;

std::vector<KeyCell*>& shown() {
    static std::vector<KeyCell*> cells;
    return cells;
}

// An order node over inputs named by the letters, its key at frame 1 inspected,
// and the page in the inspector frame.
struct PageScene : ordertest::OrderScene {
    explicit PageScene(const std::string& inputs) {
        test_app();
        order_plugin_start_up();
        register_order_interface();
        for (char c : inputs) wire(source(std::string(1, c).c_str()));
        key = key_at(1);
        shown() = {key};
        install_inspected_key_cells([] { return shown(); });
        page = std::make_unique<OrderKeyCellPage>(OrderInspector::instance());
        window.insert_page(page.get(), "Order");
        window.frame()->show();
        pump_events_for(0);
        page->refresh();
    }
    ~PageScene() {
        window.clear_pages();
        page.reset();
        shown().clear();
        install_inspected_key_cells(nullptr);
    }
    QtPanelPeer* peer() { return static_cast<QtPanelPeer*>(page->panel().peer()); }
    QWidget* control(int id) { return peer()->control(id); }
    QListWidget* list() { return qobject_cast<QListWidget*>(control(Page::kList)); }
    std::string rows() {
        std::string s;
        for (int i = 0; i < list()->count(); ++i) s += list()->item(i)->text().toStdString();
        return s;
    }
    // The buttons' enables as "UDTB", a dash for each disabled one.
    std::string enables() {
        std::string s;
        const int ids[] = {Page::kUp, Page::kDown, Page::kTop, Page::kBottom};
        for (int i = 0; i < 4; ++i) s += control(ids[i])->isEnabled() ? "UDTB"[i] : '-';
        return s;
    }
    std::vector<int> ordering() { return entries(key->order_data()->ordering()); }

    OrderKeyCell* key = nullptr;
    InspectorWindow window;
    std::unique_ptr<OrderKeyCellPage> page;
};

TEST(OrderKeyCellPage, TheListAndButtonsFollowTheCellAndTheSelection) {
    const struct {
        const char* inputs;
        int selection;
        const char* enables;
    } cases[] = {
            {"ABC", -1, "UDTB"},  // nothing selected: all four
            {"ABC", 0, "-D-B"},   // the first can only go down
            {"ABC", 1, "UDTB"},
            {"ABC", 2, "U-T-"},   // the last can only go up
            {"A", 0, "----"},     // a single entry goes nowhere
            {"", -1, "----"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.inputs) + " " + std::to_string(c.selection));
        PageScene s(c.inputs);
        ASSERT_NE(s.list(), nullptr);
        EXPECT_EQ(s.rows(), c.inputs);
        s.list()->setCurrentRow(c.selection);
        pump_events_for(0);
        EXPECT_EQ(s.enables(), c.enables);
    }
    // Two inspected cells: none is the inspected one, and the page is empty.
    PageScene s("AB");
    shown() = {s.key, s.key_at(5)};
    s.page->refresh();
    EXPECT_EQ(s.rows(), "");
    EXPECT_EQ(s.enables(), "----");
}

TEST(OrderKeyCellPage, EachButtonMovesTheSelectedInputAsOneUndoStep) {
    PageScene s("ABCD");
    const struct {
        int selection, button;
        const char* rows;
        std::vector<int> ordering;
        int selected;
    } steps[] = {
            {2, Page::kUp, "ACBD", {0, 2, 1, 3}, 1},
            {1, Page::kTop, "CABD", {2, 0, 1, 3}, 0},
            {0, Page::kDown, "ACBD", {0, 2, 1, 3}, 1},
            {0, Page::kBottom, "CBDA", {2, 1, 3, 0}, 3},
    };
    int count = s.manager.count();
    for (const auto& st : steps) {
        SCOPED_TRACE(st.rows);
        s.list()->setCurrentRow(st.selection);
        pump_events_for(0);
        QTest::mouseClick(s.control(st.button), Qt::LeftButton);
        pump_events_for(0);
        EXPECT_EQ(s.rows(), st.rows);
        EXPECT_EQ(s.ordering(), st.ordering);
        EXPECT_EQ(s.list()->currentRow(), st.selected) << "the selection follows the entry";
        EXPECT_EQ(s.manager.count(), ++count);
    }
    QORMessage name(nullptr);
    name.text = "%0";
    ASSERT_TRUE(s.manager.can_undo(&name));
    EXPECT_EQ(QORString(name.text), QORString(QORMessage("xsheet/UndoOrderChange").text));

    // An undo reaches the page at the frame's next refresh, not before.
    s.window.update();
    ASSERT_FALSE(s.window.refresh_pending());
    s.manager.undo();
    EXPECT_EQ(s.ordering(), (std::vector<int>{0, 2, 1, 3}));
    EXPECT_TRUE(s.window.refresh_pending());
    EXPECT_EQ(s.rows(), "CBDA");
    s.window.update();
    EXPECT_EQ(s.rows(), "ACBD");
}

TEST(OrderKeyCellPage, TheListGrowsWithThePageAndTheButtonsStayInTheirGroup) {
    PageScene s("AB");
    QWidget* page = s.page->page_widget();
    const QSize start = page->size();
    auto geometry = [&](int id) { return s.control(id)->geometry(); };
    const QRect list = geometry(Page::kList), group = geometry(Page::kMoveGroup), up = geometry(Page::kUp);
    page->resize(start + QSize(100, 80));
    pump_events_for(0);
    EXPECT_EQ(geometry(Page::kList).size(), list.size() + QSize(100, 80));
    EXPECT_EQ(geometry(Page::kMoveGroup).topLeft(), group.topLeft() + QPoint(50, 80)) << "centred, bottom kept";
    EXPECT_EQ(geometry(Page::kMoveGroup).size(), group.size());
    EXPECT_EQ(geometry(Page::kUp).topLeft() - geometry(Page::kMoveGroup).topLeft(), up.topLeft() - group.topLeft());
    page->resize(start);
    pump_events_for(0);

    const QImage shot = s.window.frame()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Kept beside the other screenshots of the build, for a person to look at.
    std::filesystem::create_directories(KALDRA_TEST_OUTPUT);
    EXPECT_TRUE(shot.save(QStringLiteral(KALDRA_TEST_OUTPUT "/order_key_cell_page.png")));
}

}  // namespace
