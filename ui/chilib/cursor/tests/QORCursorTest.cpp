/*
 * Checks the shared cursor objects, their pictures, the error report and what setting does to a
 * window. Pictures are compared by pixmap cache key, which is equal for copies of one pixmap. The
 * objects from cursor_for_type outlive a test, so state recorded in one stays for the tests after
 * it.
 */
#include "QORCursor.h"

#include "CapturedStderr.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Dereferences the handle unchecked, so a test must know that the cursor has one.
qint64 picture_of(const QORCursor* c) { return c->handle()->pixmap().cacheKey(); }

}  // namespace

TEST(QORCursor, TypesSharingAPictureGetTheirOwnObjects) {
    QORCursor* four = cursor_for_type(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(cursor_for_type(4), four);
    // Different objects with equal cache keys show that the picture is shared while the recorded
    // window is not.
    for (auto [a, b] : {std::pair{4, 5}, std::pair{71, 72}, std::pair{72, 73}}) {
        SCOPED_TRACE(a);
        QORCursor* ca = cursor_for_type(a);
        QORCursor* cb = cursor_for_type(b);
        ASSERT_TRUE(ca && cb && ca->handle() && cb->handle());
        EXPECT_NE(ca, cb);
        EXPECT_EQ(picture_of(ca), picture_of(cb));
        EXPECT_EQ(ca->handle()->hotSpot(), cb->handle()->hotSpot());
    }
    // Guards against a key that is equal for all pictures, which would make the checks above pass
    // for nothing.
    EXPECT_NE(picture_of(cursor_for_type(4)), picture_of(cursor_for_type(6)));
}

TEST(QORCursor, EveryTypeHasItsCursor) {
    ASSERT_NE(cursor_for_type(0), nullptr);
    ASSERT_TRUE(cursor_for_type(0)->handle());
    EXPECT_EQ(cursor_for_type(0)->handle()->shape(), Qt::ArrowCursor);
    for (int type = 1; type < 80; ++type) {
        SCOPED_TRACE(type);
        QORCursor* c = cursor_for_type(type);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->handle().has_value());
        // A named picture gives a bitmap cursor, whereas type 0 has the arrow shape and no pixmap
        // to compare.
        EXPECT_EQ(c->handle()->shape(), Qt::BitmapCursor);
        EXPECT_EQ(c->handle()->pixmap().size(), QSize(32, 32));
    }
    EXPECT_STREQ(cursor_resource_name(1), "IDC_MIRROR_CURSOR");
    EXPECT_STREQ(cursor_resource_name(79), "IDC_XS_BLANK_CURSOR");
    EXPECT_EQ(cursor_resource_name(0), nullptr);
}

TEST(QORCursor, NoCursorIsQuietAndUnknownTypesAreReported) {
    EXPECT_EQ(stderr_of([] { EXPECT_EQ(cursor_for_type(80), nullptr); }), "");
    // 81 is the first number past "no cursor" and -1 the first below the arrow.
    for (int type : {81, -1, 1000}) {
        SCOPED_TRACE(type);
        const std::string err = stderr_of([type] { EXPECT_EQ(cursor_for_type(type), nullptr); });
        // Searching backwards from position 0 can match just at the start, so this tests the
        // prefix; the line number after the bracket is left open.
        EXPECT_EQ(err.rfind("\\ui\\chilib\\cursor\\src\\QORCursorTypes(", 0), 0u) << err;
        EXPECT_NE(err.find("): Unknown cursor requested.\n"), std::string::npos) << err;
    }
}

TEST(QORCursor, SetShowsTheCursorOnTheWindow) {
    QWidget window;
    QORCursor* zoom = cursor_for_type(7);
    zoom->set(&window);
    EXPECT_TRUE(zoom->has_been_set());
    EXPECT_EQ(zoom->window(), &window);
    EXPECT_EQ(window.cursor().pixmap().cacheKey(), picture_of(zoom));

    // The smallest view: it hands out the window it was given.
    struct View : CursorView {
        QWidget* w;
        QWidget* cursor_window() const override { return w; }
    } view;
    view.w = &window;
    cursor_for_type(8)->set_for(&view);
    EXPECT_EQ(window.cursor().pixmap().cacheKey(), picture_of(cursor_for_type(8)));
}

TEST(QORCursor, CursorWithoutAPictureLeavesTheWindowsCursor) {
    QWidget window;
    window.setCursor(Qt::WaitCursor);
    // Built directly and not through the table, so it leaves the shared cursors alone.
    QORCursor missing(std::nullopt);
    missing.set(&window);
    EXPECT_TRUE(missing.has_been_set());
    EXPECT_EQ(missing.window(), &window);
    EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
    missing.set(nullptr);  // no window: only recorded
    EXPECT_EQ(missing.window(), nullptr);
}
