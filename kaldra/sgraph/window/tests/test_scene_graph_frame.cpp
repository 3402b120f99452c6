// The scene-graph frame with an owner: the owner's template, placeholder,
// frame flag and command range; without the scene-graph bar's template the
// bar has no controls.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <string>
#include <vector>

#include "SceneGraphDialogBar.h"
#include "SceneGraphFrame.h"
#include "SceneGraphWindowOwner.h"
#include "ShownWindow.h"

namespace {

struct RecordingOwner : SceneGraphWindowOwner {
    const char* name = nullptr;
    int flag = 7;
    std::vector<int> placeholders, commands;
    void fill_placeholder(SceneGraphDialogBar&, int id) override { placeholders.push_back(id); }
    int frame_flag() const override { return flag; }
    const char* dialog_template_name() const override { return name; }
    bool command_hook(int id, int, void*) override { return commands.push_back(id), id == 6201; }
    bool update_command(int id) const override { return id == 6201; }
};

using Frame = ShownWindow;

TEST_F(Frame, TheOwnerFillsThePlaceholderAndTakesItsCommands) {
    RecordingOwner owner;
    SceneGraphFrame frame(window.get(), &owner);
    EXPECT_TRUE(frame.create_client());
    EXPECT_EQ(frame.dialog_bar()->frame_flag(), 7);
    EXPECT_EQ(owner.placeholders, std::vector<int>{SceneGraphDialogBar::kPlaceholder});
    EXPECT_NE(frame.dialog_bar()->level_box(), nullptr) << "no name of its own: the scene-graph bar";
    EXPECT_TRUE(frame.takes_command(6201));
    EXPECT_FALSE(frame.takes_command(6200));
    EXPECT_TRUE(frame.route_command(6201, 0));
    EXPECT_FALSE(frame.route_command(6299, 0));
    EXPECT_FALSE(frame.route_command(6300, 0)) << "outside the owner's range";
    EXPECT_EQ(owner.commands, (std::vector<int>{6201, 6299}));
    // No graph: nothing to print or edit.
    for (int id : {SceneGraphFrame::kPrint, SceneGraphFrame::kDelete, SceneGraphFrame::kCut}) EXPECT_FALSE(frame.takes_command(id)) << id;
}

TEST_F(Frame, AnUnknownTemplateMakesABarWithoutControls) {
    RecordingOwner owner;
    owner.name = "IDD_SOMETHING_ELSE";
    SceneGraphFrame frame(window.get(), &owner);
    EXPECT_FALSE(frame.create_client());
    EXPECT_EQ(frame.dialog_bar()->level_box(), nullptr);
    EXPECT_EQ(frame.dialog_bar()->button(SceneGraphDialogBar::kAutoLayout), nullptr);
    // The bar without controls reads and shows nothing.
    frame.show_view_level(2);
    frame.show_auto_layout(true);
    EXPECT_TRUE(frame.dialog_bar()->command(SceneGraphDialogBar::kViewLevel));
}

// Without an owner the frame is the scene windows' own: flag 1, the level
// list follows the window, and the frame gives the canvas back as it goes.
TEST_F(Frame, WithoutOwnerTheBarFollowsTheWindow) {
    auto frame = std::make_unique<SceneGraphFrame>(window.get());
    ASSERT_TRUE(frame->create_client());
    EXPECT_EQ(frame->dialog_bar()->frame_flag(), 1);
    EXPECT_NE(window->widget()->parentWidget(), nullptr);
    frame->show_auto_layout(true);
    EXPECT_TRUE(frame->dialog_bar()->button(SceneGraphDialogBar::kAutoLayout)->isChecked());
    frame.reset();
    EXPECT_EQ(window->widget()->parentWidget(), nullptr);
    window->set_view_level(1);  // tells no frame that has gone
}

}  // namespace
