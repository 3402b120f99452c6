/*
 * Holds a calendar date, a time of day and the pair of both, fills them from the local clock,
 * stores them in streams and formats them as text by a numbered kind. Clock values pass through
 * set_from_local_time, which turns the C library's offsets into plain numbers. Streams carry only
 * the numeric fields, in an order that reader and writer must share. Fields are not range-checked
 * on the way in, so the name lookups and week count guard their own table access.
 */
#include "QORDate.h"

#include <string>

#include "QORClass.h"

QOR_DEFINE_CLASS(QORDate, "QORObject", -1)
QOR_DEFINE_CLASS(QORTime, "QORObject", -1)
QOR_DEFINE_CLASS(QORDateAndTime, "QORObject", -1)

namespace {

constexpr const char* kSource = "\\qorlib\\misc\\src\\QORDate";

const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kMonthAbbreviations[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// February has its common-year length here; week_of_year adds the leap day.
const int kMonthLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Plain decimal: never grouped or otherwise shaped by the locale.
std::string num(int v) { return std::to_string(v); }

// At least two digits.
std::string two_digits(int v) { return (v >= 0 && v < 10 ? "0" : "") + num(v); }

// Shared fallback of both format methods: an unknown kind is reported and gives an empty string.
QORString unrecognised_format() {
    program_error_stream(kSource, __LINE__) << "Unrecogonised Format - Returning Blank QORString";
    return QORString("");
}

std::tm local_now() {
    std::tm tm{};
    const std::time_t now = std::time(nullptr);
    // The reentrant form fills the local tm, so threads do not share a static result.
    localtime_r(&now, &tm);
    return tm;
}

}  // namespace

// ---- QORDate ----

QORDate::QORDate() { set_today(); }

QORDate::QORDate(int day, int month, int year, int weekday) : weekday(weekday), day(day), month(month), year(year) {}

QORDate::QORDate(QORIStream& in) : QORObject(in) {
    // The weekday is not in the stream, so a date read back has 0 here whatever it was when
    // written.
    weekday = 0;
    if (in.version() > 0) in >> day >> month >> year;
}

void QORDate::storer(QOROStream& out) const {
    QORObject::storer(out);
    // Same order as the stream constructor reads; changing one side alone would swap fields in
    // existing data.
    out << day << month << year;
}

void QORDate::set_today() {
    const std::tm tm = local_now();
    set_from_local_time(&tm);
}

void QORDate::set_from_local_time(const std::tm* tm) {
    // Null leaves the date as it was.
    if (tm == nullptr) return;
    day = tm->tm_mday;
    // The C library counts months from 0 and years from 1900: March 2024 arrives as 2 and 124 and
    // is kept as 3 and 2024.
    month = tm->tm_mon + 1;
    year = tm->tm_year + 1900;
    weekday = tm->tm_wday;
}

bool QORDate::is_leap_year() const { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Adds the lengths of the earlier months to the day, then divides by seven. For 1 March 2024 that
// is 1 + 31 + 29 = 61, and 61 / 7 + 1 gives 9. The weekday plays no part.
int QORDate::week_of_year() const {
    int d = day;
    // A month past 12 (from a damaged file) never indexes past the table.
    for (int m = 1; m < month && m <= 12; ++m) d += kMonthLengths[m - 1] + (m == 2 && is_leap_year() ? 1 : 0);
    return d / 7 + 1;
}

QORString QORDate::month_name() const {
    return month >= 1 && month <= 12 ? QORString(kMonthNames[month - 1]) : QORString("");
}

QORString QORDate::month_abbreviation() const {
    return month >= 1 && month <= 12 ? QORString(kMonthAbbreviations[month - 1]) : QORString("");
}

// 11, 12 and 13 fall to the default and rightly take "th"; only the listed days differ.
const char* QORDate::day_suffix() const {
    switch (day) {
        case 1:
        case 21:
        case 31:
            return "st";
        case 2:
        case 22:
            return "nd";
        case 3:
        case 23:
            return "rd";
        default:
            return "th";
    }
}

// For 5 March 2024 the kinds 0 to 6 give "5-3-2024", "3-5-2024", "5 Mar 2024", "Mar 5, 2024", "5th
// March 2024", "March 5th, 2024" and "10_24". A month out of range leaves its name blank in kinds
// 2 to 5.
QORString QORDate::format(int kind) const {
    std::string s;
    switch (kind) {
        case 0:
            s = num(day) + "-" + num(month) + "-" + num(year);
            break;
        case 1:
            s = num(month) + "-" + num(day) + "-" + num(year);
            break;
        case 2:
            s = num(day) + " " + month_abbreviation().c_str() + " " + num(year);
            break;
        case 3:
            s = std::string(month_abbreviation().c_str()) + " " + num(day) + ", " + num(year);
            break;
        case 4:
            s = num(day) + day_suffix() + " " + month_name().c_str() + " " + num(year);
            break;
        case 5:
            s = std::string(month_name().c_str()) + " " + num(day) + day_suffix() + ", " + num(year);
            break;
        case 6:
            s = two_digits(week_of_year()) + "_" + num(year % 100);
            break;
        default:
            return unrecognised_format();
    }
    return QORString(s.c_str());
}

// ---- QORTime ----

QORTime::QORTime() { set_now(); }

QORTime::QORTime(QORIStream& in) : QORObject(in) {
    // Version 0 data has no time fields to read, so nothing is taken from the stream for them.
    if (in.version() > 0) in >> hours >> minutes >> seconds;
}

void QORTime::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << hours << minutes << seconds;
}

void QORTime::set_now() {
    const std::tm tm = local_now();
    set_from_local_time(&tm);
}

void QORTime::set_from_local_time(const std::tm* tm) {
    if (tm == nullptr) return;
    hours = tm->tm_hour;
    minutes = tm->tm_min;
    seconds = tm->tm_sec;
}

// For 15:04:09 the kinds 0 to 3 give "3:04pm", "15:04", "15:04:09" and "15-04-09". Hours are never
// padded, and noon stays 12 in kind 0.
QORString QORTime::format(int kind) const {
    std::string s;
    switch (kind) {
        case 0:
            // Nothing marks the hours before noon.
            s = num(hours <= 12 ? hours : hours - 12) + ":" + two_digits(minutes) + (hours >= 12 ? "pm" : "");
            break;
        case 1:
            s = num(hours) + ":" + two_digits(minutes);
            break;
        case 2:
            s = num(hours) + ":" + two_digits(minutes) + ":" + two_digits(seconds);
            break;
        case 3:
            s = num(hours) + "-" + two_digits(minutes) + "-" + two_digits(seconds);
            break;
        default:
            return unrecognised_format();
    }
    return QORString(s.c_str());
}

// ---- QORDateAndTime ----

QORDateAndTime::QORDateAndTime(QORIStream& in) : QORObject(in), date(in), time(in) {}

void QORDateAndTime::storer(QOROStream& out) const {
    QORObject::storer(out);
    // The stream constructor reads the two in the order the members are declared, so that order
    // and this one must agree.
    out.store(date);
    out.store(time);
}

void QORDateAndTime::set_now() {
    date.set_today();
    time.set_now();
}
