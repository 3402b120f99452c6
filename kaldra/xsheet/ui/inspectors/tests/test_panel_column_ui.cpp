#include <gtest/gtest.h>

#include <memory>

#include "LayoutBuilder.h"
#include "NodeColumnPanel.h"
#include "PanelColumnUI.h"
#include "SubColumn.h"

namespace {

constexpr const char* kLayout = "TestPanelColumnLayout";
constexpr int kButton = 5001;

void register_layout() {
    static bool done = false;
    if (done) return;
    done = true;
    LayoutBuilder b(kLayout);
    b.add_button(kButton, "BUTTON", "Press");
    b.add_resizing(kButton, 10, 10, 80, 20, -1, 0, 0, true);
    b.define_initial_size(200, 100);
    b.release_layout();
}

struct CountingPanel : NodeColumnPanel {
    int refreshes = 0;
    void refresh() override { ++refreshes; }
};

}  // namespace

// The panel's page: shown with the layout from the start and refreshed,
// refreshed whatever list the page is given, taken down when the inspector
// window lets it go and put up again at the next refresh.
TEST(PanelColumnUI, ShowsItsPanelAndRefreshesItForAnyList) {
    EXPECT_EQ(make_panel_column_ui(nullptr, QORString(kLayout)), nullptr);
    register_layout();
    CountingPanel panel;
    std::unique_ptr<PanelColumnUI> ui(make_panel_column_ui(&panel, QORString(kLayout)));
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->layout_name(), QORString(kLayout));
    EXPECT_EQ(ui->inspector_page(), ui.get());
    ASSERT_NE(panel.peer(), nullptr) << "the page holds the panel";
    EXPECT_EQ(panel.refreshes, 1);
    EXPECT_NE(ui->page_resizer(), nullptr);
    EXPECT_EQ(ui->item_kind(), QORString("Column"));

    SubColumn track;
    ui->refresh_page(std::vector<SubColumn*>{});
    ui->refresh_page(std::vector<SubColumn*>{&track});
    EXPECT_EQ(panel.refreshes, 3);

    ui->removed();
    EXPECT_EQ(panel.peer(), nullptr) << "taken down with the page";
    EXPECT_EQ(ui->page_resizer(), nullptr) << "no window, no resizer";
    ui->refresh();
    EXPECT_NE(panel.peer(), nullptr);
    EXPECT_EQ(panel.refreshes, 4);
}
