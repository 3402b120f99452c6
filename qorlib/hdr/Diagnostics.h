// Diagnostics outside the normal results: the error-report sink (numbered
// reports on the error stream) and the system event log. The program-error
// stream is in ProgramError.h.
#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include "ProgramError.h"

class ErrorReport;

// Prints reports of severity 1001 or less as "Error <code>  <text>\n" on the
// error stream, one whole line per report, from any thread.
class ErrorReportSink {
public:
    static ErrorReportSink* instance();
    // Takes ownership: the report is deleted whether or not it is printed.
    void report(ErrorReport* report);
    int threshold() const { return threshold_; }

private:
    ErrorReportSink() = default;
    int threshold_ = 1001;
};

// A printf format known at compile time and checked against the argument
// types, so outside text reaches the event log only as an argument.
namespace log_format_detail {
template <class T>
consteval char kind() {
    if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) return 's';
    else if constexpr (std::is_integral_v<T>) return sizeof(T) > sizeof(int) ? 'L' : 'i';
    else if constexpr (std::is_floating_point_v<T>) return sizeof(T) > sizeof(double) ? '?' : 'f';
    else if constexpr (std::is_pointer_v<T>) return 'p';
    else return '?';
}
void format_mismatch();  // not constexpr: calling it fails the compilation

consteval void check(const char* f, const char* kinds, int count) {
    int used = 0;
    for (; *f; ++f) {
        if (*f != '%') continue;
        ++f;
        if (*f == '%') continue;
        while (*f && std::string_view("-+ #0").find(*f) != std::string_view::npos) ++f;
        auto take = [&](char want) {
            if (used >= count || kinds[used] != want) format_mismatch();
            ++used;
        };
        if (*f == '*') { take('i'); ++f; }
        while (*f >= '0' && *f <= '9') ++f;
        if (*f == '.') {
            ++f;
            if (*f == '*') { take('i'); ++f; }
            while (*f >= '0' && *f <= '9') ++f;
        }
        bool wide = false;
        while (*f == 'h' || *f == 'l' || *f == 'z' || *f == 'j' || *f == 't') {
            if (*f != 'h') wide = true;
            ++f;
        }
        switch (*f) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c':
            take(wide ? 'L' : 'i');
            break;
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            take('f');
            break;
        case 's': take('s'); break;
        case 'p': take('p'); break;
        default: format_mismatch();  // %n, long double and unknown conversions
        }
    }
    if (used != count) format_mismatch();
}
}  // namespace log_format_detail

template <class... Args>
class LogFormat {
public:
    consteval LogFormat(const char* format) : format_(format) {  // NOLINT
        constexpr char kinds[] = {log_format_detail::kind<Args>()..., 0};
        log_format_detail::check(format, kinds, sizeof...(Args));
    }
    const char* text() const { return format_; }

private:
    const char* format_;
};

// Writes one entry to the system event log under the source "Kuvra": type 0 is
// an error, 1 a warning, anything else information.
void log_event_text(int type, const char* text);

// printf into a string of any length; the formatting behind log_event.
std::string log_event_format(const char* format, ...);

template <class... Args>
void log_event(int type, LogFormat<std::type_identity_t<Args>...> format, Args... args) {
    log_event_text(type, log_event_format(format.text(), args...).c_str());
}

// Test seam: receives (ident, syslog priority, text) in place of syslog(3);
// null restores syslog.
using EventLogWriter = void (*)(const char* ident, int priority, const char* text);
void set_event_log_writer(EventLogWriter writer);
