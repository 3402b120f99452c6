// Calendar values from the machine's local clock: QORDate (weekday, day,
// month, year), QORTime (hours, minutes, seconds) and QORDateAndTime, with
// text in a small fixed set of layouts. The text never depends on the
// process locale.
#pragma once
#include <ctime>

#include "QORObject.h"
#include "QORString.h"

class QORDate : public QORObject {
    QOR_DECLARE_CLASS(QORDate)
public:
    // Today.
    QORDate();
    QORDate(int day, int month, int year, int weekday);
    QORDate(const QORDate&) = default;
    QORDate& operator=(const QORDate&) = default;
    // Day, month and year (from streams of version 1 on); the weekday is 0.
    explicit QORDate(QORIStream& in);
    void storer(QOROStream& out) const override;

    void set_today();
    // Nothing when tm is null.
    void set_from_local_time(const std::tm* tm);

    bool is_leap_year() const;
    // Day of the year / 7 + 1: days 1 to 6 are week 1.
    int week_of_year() const;
    // From "January"/"Jan"; empty outside 1 to 12.
    QORString month_name() const;
    QORString month_abbreviation() const;
    const char* day_suffix() const;
    // Kinds 0 to 6 (5-3-1998, 3-5-1998, 5 Mar 1998, Mar 5, 1998, 5th March 1998,
    // March 5th, 1998, 10_98); any other kind is reported and gives "".
    QORString format(int kind) const;

    int weekday = 0;  // 0 = Sunday
    int day = 1;
    int month = 1;
    int year = 1970;
};

class QORTime : public QORObject {
    QOR_DECLARE_CLASS(QORTime)
public:
    // Now.
    QORTime();
    QORTime(int hours, int minutes, int seconds) : hours(hours), minutes(minutes), seconds(seconds) {}
    QORTime(const QORTime&) = default;
    QORTime& operator=(const QORTime&) = default;
    explicit QORTime(QORIStream& in);
    void storer(QOROStream& out) const override;

    void set_now();
    // Nothing when tm is null.
    void set_from_local_time(const std::tm* tm);
    // Kinds 0 to 3 (2:05pm, 14:05, 14:05:09, 14-05-09); any other kind is
    // reported and gives "".
    QORString format(int kind) const;

    int hours = 0;
    int minutes = 0;
    int seconds = 0;
};

class QORDateAndTime : public QORObject {
    QOR_DECLARE_CLASS(QORDateAndTime)
public:
    // Today and now.
    QORDateAndTime() = default;
    QORDateAndTime(const QORDate& d, const QORTime& t) : date(d), time(t) {}
    QORDateAndTime(const QORDateAndTime&) = default;
    QORDateAndTime& operator=(const QORDateAndTime&) = default;
    explicit QORDateAndTime(QORIStream& in);
    void storer(QOROStream& out) const override;

    void set_now();

    QORDate date;
    QORTime time;
};
