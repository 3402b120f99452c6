/*
 * Sends error reports to stderr and event-log lines to a replaceable writer, which is syslog
 * unless another is set. One mutex covers the sink's creation and the printing of reports, while
 * the writer sits in an atomic pointer and needs no lock. The sink consumes the reports it is
 * given: the threshold decides only whether they are printed, and they are deleted either way.
 */
#include "Diagnostics.h"

#include <syslog.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "ErrorReport.h"
#include "Threads.h"

namespace {

// Guards the sink's creation and every report; never destroyed, so reports
// from threads still running at exit stay safe.
Mutex& sink_mutex() {
    static Mutex* m = new Mutex;
    return *m;
}

void syslog_writer(const char* ident, int priority, const char* text) {
    openlog(ident, LOG_PID, LOG_USER);
    syslog(priority, "%s", text);
    closelog();
}

std::atomic<EventLogWriter> event_log_writer{&syslog_writer};

}  // namespace

ErrorReport::~ErrorReport() = default;

ErrorReportSink* ErrorReportSink::instance() {
    std::lock_guard lock(sink_mutex());
    static ErrorReportSink* sink = new ErrorReportSink;
    return sink;
}

void ErrorReportSink::report(ErrorReport* report) {
    if (!report) return;
    // A severity equal to the threshold still prints: with a threshold of 2, severity 2 is written
    // and 3 is deleted unprinted.
    if (report->severity() <= threshold_) {
        std::string line = "Error ";
        line += std::to_string(report->code());
        line += "  ";
        line += report->message_text().c_str();
        line += "\n";
        std::lock_guard lock(sink_mutex());
        // One write per report, so lines from different threads stay whole.
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    delete report;
}

std::string log_event_format(const char* format, ...) {
    if (!format) return {};
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring call below uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        // vsnprintf also writes a terminating null: "abc" gives n = 3, a buffer of 4, then a trim
        // back to 3.
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(n));
    }
    va_end(again);
    return text;
}

void log_event_text(int type, const char* text) {
    const int priority = type == 0 ? LOG_ERR : type == 1 ? LOG_WARNING : LOG_INFO;
    event_log_writer.load()("Kuvra", priority, text ? text : "");
}

void set_event_log_writer(EventLogWriter writer) {
    event_log_writer.store(writer ? writer : &syslog_writer);
}
