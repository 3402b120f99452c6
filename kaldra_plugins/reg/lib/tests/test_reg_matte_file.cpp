/*
 * Checks how a registration matte is saved beside its drawing: the path built from a folder and a
 * number, the number picked when lower ones are taken, and the outcome when saving is impossible.
 * Success is judged by loading the TIFF again and comparing its format and pixels. Failure is
 * judged by an empty returned path, a single alert and no file left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AlertHandler.h"
#include "QORPixmap.h"
#include "RecordingAlerts.h"
#include "RegMatteFile.h"
#include "TempFolder.h"

TEST(RegMatteFile, PathsBesideTheDrawing) {
    EXPECT_EQ(std::string(RegMatteFile::path_for(QORString("/s/A.drw"), 0).c_str()), "/s/A.drw/regmatte0.tiff");
    // A trailing slash on the drawing is absorbed, so both forms join folder and file name with
    // one separator.
    EXPECT_EQ(std::string(RegMatteFile::path_for(QORString("/s/A.drw/"), 12).c_str()), "/s/A.drw/regmatte12.tiff");
}

TEST(RegMatteFile, WritesOneSampleTiffsUnderFreeNumbers) {
    TempFolder dir;
    ASSERT_FALSE(dir.path.empty());
    const QORString drawing(dir.path.c_str());
    QORPixmap matte(7, 5, QORPixmap::GREY8);
    // The largest value is 6 * 30 + 4 = 184, which fits a byte, and with y below 5 no two pixels
    // share a value, so a shifted or swapped pixel shows up.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) matte.row(y)[x] = static_cast<unsigned char>(x * 30 + y);
    // 0 and 1 written in turn; 2 taken already, so the next is 3.
    const QORString first = RegMatteFile::write(drawing, matte);
    const QORString second = RegMatteFile::write(drawing, matte);
    dir.write("regmatte2.tiff", "taken");
    const QORString fourth = RegMatteFile::write(drawing, matte);
    EXPECT_EQ(std::string(first.c_str()), dir.file("regmatte0.tiff"));
    EXPECT_EQ(std::string(second.c_str()), dir.file("regmatte1.tiff"));
    EXPECT_EQ(std::string(fourth.c_str()), dir.file("regmatte3.tiff"));
    QORPixmap back(first);
    ASSERT_TRUE(back.is_loaded());
    EXPECT_EQ(back.width(), 7);
    EXPECT_EQ(back.height(), 5);
    EXPECT_EQ(back.samples_per_pixel(), 1u);
    EXPECT_EQ(back.bits_per_sample(), 8);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ASSERT_EQ(back.row(y)[x], x * 30 + y) << x << "," << y;
}

TEST(RegMatteFile, FailuresAreReportedAndLeaveNoFile) {
    RecordingAlerts alerts;
    ScopedAlertHandler guard(&alerts);
    TempFolder dir;
    QORPixmap grey(4, 4, QORPixmap::GREY8);
    QORPixmap colour(4, 4, QORPixmap::RGBA8);
    const struct {
        const char* what;
        std::string drawing;
        QORPixmap* matte;
    } rows[] = {
            {"no folder", dir.file("missing.drw"), &grey},
            {"not grey", dir.path, &colour},
    };
    for (const auto& r : rows) {
        // Cleared for each row so that the count of one below belongs to this failure alone.
        alerts.texts.clear();
        EXPECT_TRUE(RegMatteFile::write(QORString(r.drawing.c_str()), *r.matte).is_empty()) << r.what;
        ASSERT_EQ(alerts.texts.size(), 1u) << r.what;
        EXPECT_NE(alerts.texts[0].find("regmatte0.tiff"), std::string::npos) << alerts.texts[0];
        EXPECT_FALSE(std::filesystem::exists(r.drawing + "/regmatte0.tiff")) << r.what;
    }
}
