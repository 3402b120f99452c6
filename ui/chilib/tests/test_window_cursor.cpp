// A cursor set on a toolkit window reaches it through the window primitives'
// own platform window, and a window of no platform takes none.
#include <gtest/gtest.h>

#include <QWidget>

#include "FakeWindowPrimitives.h"
#include "QORApp.h"
#include "QORCursor.h"
#include "QtTestEnv.h"
#include "QtWindowPrimitives.h"
#include "WindowCursors.h"

TEST(WindowCursor, ShownOnThePlatformWindowAndClearedToTheArrow) {
    QORApp app(&test_app());  // installs the toolkit's cursor hooks
    QORCursor* cross = cursor_for_type(4);
    ASSERT_NE(cross, nullptr);

    QWidget frame;  // a child window, as an MDI child is
    QWidget& widget = *new QWidget(&frame);
    QtWindowPrimitives window(&widget);
    apply_window_cursor(&window, cross);
    EXPECT_EQ(cross->window(), &widget);
    if (cross->handle()) {
        EXPECT_TRUE(widget.testAttribute(Qt::WA_SetCursor));
        EXPECT_EQ(widget.cursor().shape(), cross->handle()->shape());
    }
    apply_window_cursor(&window, nullptr);
    EXPECT_FALSE(widget.testAttribute(Qt::WA_SetCursor));

    FakeWindowPrimitives no_platform;
    apply_window_cursor(&no_platform, cross);
    EXPECT_EQ(cross->window(), &widget);  // not set again: there was no window to record
}
