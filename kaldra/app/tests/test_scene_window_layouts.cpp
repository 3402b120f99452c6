// A window set's windows in the window layouts: whichever of its slots holds a
// real toolkit window joins the set's layout group at attachment, and the
// default arrangement places it.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include "LayoutMemberWindow.h"
#include "QORScene.h"
#include "QtTestEnv.h"
#include "SceneController.h"
#include "SceneWindowSet.h"
#include "WindowLayoutManager.h"

TEST(SceneWindowLayouts, ARealWindowInAnySlotJoinsTheSetsGroupAndTakesItsArrangedPlace) {
    test_app();
    QMdiArea area;
    area.resize(1100, 900);
    area.show();
    QMdiSubWindow* child = area.addSubWindow(new QWidget);
    child->show();
    WindowLayoutManager& manager = window_layout_manager();
    QORScene scene, other_scene;
    SceneWindowSet other(&other_scene, nullptr);
    SceneWindowSet set(&scene, nullptr);
    const QORWindow* gone = nullptr;
    {
        LayoutMemberWindow xsheet(child, QORString("XSheetWindow"));
        gone = &xsheet;
        set.xsheet_window().window = &xsheet;
        set.attach_scene(&scene, nullptr);
        EXPECT_TRUE(manager.is_registered(&xsheet));
        EXPECT_EQ(xsheet.layout_group, SceneWindowSet::kLayoutKind);
        EXPECT_EQ(xsheet.instance_id, set.layout_group());
        EXPECT_NE(set.layout_group(), other.layout_group());
        EXPECT_EQ(manager.group_instance(SceneWindowSet::kLayoutKind), set.layout_group());

        SceneController::apply_default_arrangement(set, 1000, 800);
        EXPECT_EQ(child->geometry(), QRect(500, 0, 500, 640));
        EXPECT_EQ(set.xsheet_window().x, 500);

        // Without a scene the set's group is no longer the active one.
        set.detach_scene();
        EXPECT_EQ(manager.group_instance(SceneWindowSet::kLayoutKind), -1);
        set.xsheet_window().window = nullptr;
    }
    // The window left the layouts when it went.
    EXPECT_FALSE(manager.is_registered(gone));
}
