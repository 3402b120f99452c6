/*
 * Checks the date, time and combined date-and-time value types: calendar sums, names, text forms,
 * filling from the C library's broken-down time, and the stream form. Most tests walk a table of
 * literal inputs and expected results and print the input on a mismatch, so a failing row can be
 * found. The date constructor takes day, month, year and weekday in that order. The stream tests
 * write an object and read it back, or compare the exact sequence of stored tokens held in a fake
 * stream.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <string>

#include "QORDate.h"
#include "fake_streams.h"
#include "support/StreamRoundTrip.h"

// The century rows matter: 1900 and 2100 divide by 100 but not by 400, so they are not leap years,
// while 1600 and 2000 are. 29 February is passed even for 2023, so the year alone decides.
TEST(QORDate, LeapYears) {
    struct Case {
        int year;
        bool leap;
    } cases[] = {{2000, true}, {2024, true}, {1900, false}, {2023, false}, {2100, false}, {1600, true}};
    for (const Case& c : cases) EXPECT_EQ(QORDate(29, 2, c.year, 0).is_leap_year(), c.leap) << c.year;
}

// The expected numbers fit day of year / 7 + 1 in whole numbers, so week 1 has six days: 6 January
// gives 6 / 7 + 1 = 1 and 7 January gives 7 / 7 + 1 = 2. 3 March is day 62 in 2023 (week 9) but
// day 63 in leap year 2024 (week 10). The weekday is passed as 0 throughout and plays no part.
TEST(QORDate, WeekOfYear) {
    struct Case {
        int day, month, year, week;
    } cases[] = {
            {1, 1, 2001, 1},   {6, 1, 2001, 1},    {7, 1, 2001, 2},    {13, 1, 2001, 2},
            {31, 12, 2024, 53}, {31, 12, 2023, 53}, {29, 12, 2023, 52}, {3, 3, 2023, 9},
            {3, 3, 2024, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QORDate(c.day, c.month, c.year, 0).week_of_year(), c.week) << c.day << "/" << c.month << "/" << c.year;
}

TEST(QORDate, NamesAndSuffixes) {
    EXPECT_EQ(QORDate(1, 9, 2001, 0).month_name(), "September");
    EXPECT_EQ(QORDate(1, 9, 2001, 0).month_abbreviation(), "Sep");
    // 13 and 0 lie just outside the months 1 to 12 and must give empty text instead of a lookup
    // past the names.
    EXPECT_TRUE(QORDate(1, 13, 2001, 0).month_name().is_empty());
    EXPECT_TRUE(QORDate(1, 0, 2001, 0).month_abbreviation().is_empty());
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3. Days outside the calendar, 0 and
    // 99, still get a suffix.
    struct Case {
        int day;
        const char* suffix;
    } cases[] = {{1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {11, "th"}, {12, "th"}, {13, "th"},
                 {21, "st"}, {22, "nd"}, {23, "rd"}, {24, "th"}, {31, "st"}, {0, "th"}, {99, "th"}};
    for (const Case& c : cases) EXPECT_STREQ(QORDate(c.day, 1, 2000, 0).day_suffix(), c.suffix) << c.day;
}

TEST(QORDate, FormatKinds) {
    const QORDate march(5, 3, 1998, 4);
    // Kind 6 joins the week, padded to two digits, and the year within its century, not padded. 5
    // March 1998 is day 64, and 64 / 7 + 1 = 10 gives "10_98"; 5 January 2005 gives "01_5".
    struct Case {
        QORDate date;
        int kind;
        const char* text;
    } cases[] = {
            {march, 0, "5-3-1998"},
            {march, 1, "3-5-1998"},
            {march, 2, "5 Mar 1998"},
            {march, 3, "Mar 5, 1998"},
            {march, 4, "5th March 1998"},
            {march, 5, "March 5th, 1998"},
            {march, 6, "10_98"},
            {QORDate(1, 1, 2001, 1), 2, "1 Jan 2001"},
            {QORDate(5, 1, 2005, 3), 6, "01_5"},
            {QORDate(22, 11, 2012, 4), 5, "November 22nd, 2012"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.date.format(c.kind), c.text) << c.kind;
}

TEST(QORDate, FormatDoesNotFollowTheLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite the storage that the
    // returned pointer refers to.
    const std::string saved = previous ? previous : "C";
    // Any installed locale with digit grouping or other digits would do; when
    // none is installed the check runs in "C".
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "en_US.UTF-8"})
        if (std::setlocale(LC_ALL, name) != nullptr) break;
    // With digit grouping applied, the year could come out as "1.998" or "1,998".
    EXPECT_EQ(QORDate(5, 3, 1998, 0).format(0), "5-3-1998");
    EXPECT_EQ(QORTime(14, 5, 9).format(2), "14:05:09");
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECT and not ASSERT, so a failure still reaches this line.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(QORDate, UnknownFormatKindIsReportedAndBlank) {
    // -1 and 7 are the nearest values outside the known kinds 0 to 6.
    for (int kind : {-1, 7, 100}) {
        testing::internal::CaptureStderr();
        QORString s = QORDate(1, 1, 2000, 0).format(kind);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(s.is_empty()) << kind;
        // The spelling is part of the expected message and has to match the library's text letter
        // by letter.
        EXPECT_NE(err.find("Unrecogonised Format - Returning Blank QORString"), std::string::npos) << err;
        // rfind with start position 0 can match at the very beginning only, so this checks that
        // the message starts with the source path.
        EXPECT_EQ(err.rfind("\\qorlib\\misc\\src\\QORDate(", 0), 0u) << err;
    }
    testing::internal::CaptureStderr();
    // Times know the kinds 0 to 3, so 4 is the first unknown one.
    EXPECT_TRUE(QORTime(1, 2, 3).format(4).is_empty());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unrecogonised Format"), std::string::npos);
}

TEST(QORDate, FromLocalTime) {
    // std::tm counts months from 0 and years from 1900, so 1 and 124 must become month 2 and year
    // 2024.
    std::tm tm{};
    tm.tm_mday = 29;
    tm.tm_mon = 1;
    tm.tm_year = 124;
    tm.tm_wday = 4;
    tm.tm_hour = 23;
    tm.tm_min = 7;
    tm.tm_sec = 59;
    // The starting values differ from the expected ones in all four fields, so a field that is not
    // filled in shows up.
    QORDate d(1, 1, 1, 1);
    d.set_from_local_time(&tm);
    EXPECT_EQ(d.day, 29);
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.year, 2024);
    EXPECT_EQ(d.weekday, 4);
    d.set_from_local_time(nullptr);
    EXPECT_EQ(d.day, 29) << "null changes nothing";
    QORTime t(0, 0, 0);
    t.set_from_local_time(&tm);
    EXPECT_EQ(t.format(2), "23:07:59");

    // Today's date and the clock agree (the clock is read twice: allow a change of day).
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    QORDate today;
    EXPECT_EQ(today.year, local.tm_year + 1900);
    EXPECT_GE(today.month, 1);
    EXPECT_LE(today.month, 12);
}

// Kind 0 is a 12-hour form in which only afternoon times get a suffix: 14:05 becomes "2:05pm",
// 12:30 keeps its 12, and ten past midnight stays "0:10". The other kinds use 24 hours. Minutes
// and seconds are padded to two digits, the hour never is.
TEST(QORTime, FormatKinds) {
    struct Case {
        int h, m, s, kind;
        const char* text;
    } cases[] = {
            {14, 5, 9, 0, "2:05pm"}, {9, 5, 9, 0, "9:05"},      {12, 30, 0, 0, "12:30pm"}, {0, 10, 0, 0, "0:10"},
            {23, 59, 59, 0, "11:59pm"}, {14, 5, 9, 1, "14:05"}, {9, 5, 9, 1, "9:05"},      {14, 5, 9, 2, "14:05:09"},
            {9, 5, 9, 2, "9:05:09"}, {14, 5, 9, 3, "14-05-09"}, {9, 5, 9, 3, "9-05-09"},   {10, 10, 10, 2, "10:10:10"},
    };
    for (const Case& c : cases) EXPECT_EQ(QORTime(c.h, c.m, c.s).format(c.kind), c.text) << c.h << ":" << c.m;
}

TEST(QORDate, StreamRoundTripsKeepTheFieldsButNotTheWeekday) {
    QORDate date(29, 2, 2000, 2);
    QORTime time(23, 59, 58);
    QORDateAndTime both(QORDate(1, 12, 1999, 3), QORTime(7, 8, 9));
    for (bool binary : {false, true}) {
        auto d = roundtrip::round_trip<QORDate>(binary, &date);
        EXPECT_EQ(d.error, 0);
        ASSERT_NE(d.object, nullptr);
        EXPECT_EQ(d.object->format(0), "29-2-2000");
        // The date was written with weekday 2. The weekday is not part of the stream, so it reads
        // back as 0.
        EXPECT_EQ(d.object->weekday, 0);

        auto t = roundtrip::round_trip<QORTime>(binary, &time);
        ASSERT_NE(t.object, nullptr);
        EXPECT_EQ(t.object->format(2), "23:59:58");

        auto b = roundtrip::round_trip<QORDateAndTime>(binary, &both);
        EXPECT_EQ(b.error, 0);
        ASSERT_NE(b.object, nullptr);
        EXPECT_EQ(b.object->date.format(0), "1-12-1999");
        EXPECT_EQ(b.object->time.format(2), "7:08:09");
    }
}

TEST(QORDate, StoredLayouts) {
    QORDate date(5, 3, 1998, 4);
    fake::OStream body;
    date.storer(body);
    EXPECT_EQ(body.tokens, (std::vector<fake::Token>{5, 3, 1998}));

    QORDateAndTime both(QORDate(1, 2, 2003, 0), QORTime(4, 5, 6));
    fake::OStream inner;
    both.storer(inner);
    // The date and the time are written as parts of the combined object, not as references, so
    // their six numbers follow each other directly.
    EXPECT_EQ(inner.stored_in_place, 2);
    EXPECT_EQ(inner.tokens, (std::vector<fake::Token>{1, 2, 2003, 4, 5, 6}));

    // Streams of version 0 carry no fields.
    fake::IStream old({7, 7, 7}, 0);
    QORDate from_old(old);
    // All three tokens are still there, so nothing was consumed on behalf of a version that holds
    // no fields.
    EXPECT_EQ(old.left(), 3u);
}
