/*
 * Checks the cursor loader against the real data folder: each line of the hot-spot list must yield
 * a picture with that hot spot, repeated loads must share one pixmap, and bad names must give
 * nothing.
 */
#include "CursorImages.h"

#include "FileUtils.h"

#include <QFile>
#include <QPixmap>
#include <QTextStream>

#include <gtest/gtest.h>

TEST(CursorImages, EveryListedPictureLoadsWithItsHotSpot) {
    QFile file(QString::fromUtf8(data_directory()) + "/cursors/hotspots.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    int count = 0;
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(' ', Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts[0].startsWith('#')) continue;
        ASSERT_EQ(parts.size(), 3);
        SCOPED_TRACE(parts[0].toStdString());
        const auto cursor = load_named_cursor(parts[0].toUtf8().constData());
        ASSERT_TRUE(cursor.has_value());
        EXPECT_EQ(cursor->pixmap().size(), QSize(32, 32));
        // The loader clamps hot spots to the picture, so a listed point outside 32 by 32 would
        // fail here.
        EXPECT_EQ(cursor->hotSpot(), QPoint(parts[1].toInt(), parts[2].toInt()));
        ++count;
    }
    EXPECT_EQ(count, 76);  // 79 cursor types, three of them sharing pictures
}

TEST(CursorImages, OnePicturePerNameIsShared) {
    const auto a = load_named_cursor("IDC_CROSS_CURSOR");
    const auto b = load_named_cursor("IDC_CROSS_CURSOR");
    ASSERT_TRUE(a && b);
    // Equal cache keys mean that both cursors hold the same pixmap data, so the picture was not
    // loaded twice.
    EXPECT_EQ(a->pixmap().cacheKey(), b->pixmap().cacheKey());
}

TEST(CursorImages, NamesWithoutAPictureGiveNothing) {
    for (const char* name : {"IDC_NO_SUCH_CURSOR", "", "../cursors/IDC_X_CURSOR", "/etc/passwd", ".hidden"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(load_named_cursor(name).has_value());
    }
    EXPECT_FALSE(load_named_cursor(nullptr).has_value());
    EXPECT_EQ(standard_arrow_cursor().shape(), Qt::ArrowCursor);
}
