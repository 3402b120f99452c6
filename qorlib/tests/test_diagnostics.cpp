/*
 * Checks how errors leave the library: the report sink that prints to standard error, the event
 * log, and the handler interface that receives reports. Reports are heap objects whose ownership
 * passes to whoever receives them, and a counter of live test reports shows whether each one was
 * deleted. Sink output is read back by capturing standard error. The event log tests replace the
 * writer with a function that collects entries in a vector, which the fixture clears before each
 * test.
 */
#include <gtest/gtest.h>

#include <syslog.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Diagnostics.h"
#include "ErrorHandler.h"
#include "ErrorReport.h"

namespace {

// Atomic because the thread test creates and deletes reports on eight threads at once.
std::atomic<int> live_reports{0};

class TextReport : public ErrorReport {
public:
    TextReport(int code, int severity, std::string text)
        : ErrorReport(code, severity), text_(std::move(text)) {
        ++live_reports;
    }
    ~TextReport() override { --live_reports; }
    QORString message_text() const override { return QORString(text_.c_str()); }

private:
    std::string text_;
};

// The strings are copies, so an entry stays valid whatever happens to the writer's arguments after
// the call.
struct LoggedEvent {
    std::string ident;
    int priority;
    std::string text;
};
std::vector<LoggedEvent> logged;

void record_event(const char* ident, int priority, const char* text) { logged.push_back({ident, priority, text}); }

class EventLog : public testing::Test {
protected:
    void SetUp() override {
        logged.clear();
        set_event_log_writer(&record_event);
    }
    // Takes the recording writer out again, so tests outside this fixture add nothing to the
    // vector.
    void TearDown() override { set_event_log_writer(nullptr); }
};

}  // namespace

TEST(ErrorReportSink, PrintsUpToTheThresholdAndDeletesEveryReport) {
    // The threshold is inclusive: severity 1001 is printed and 1002 is not. A report that is not
    // printed must still be deleted, which the live count checks after each row.
    struct Case {
        int severity;
        const char* printed;
    } cases[] = {{1000, "Error 42  disk full\n"}, {1001, "Error 42  disk full\n"}, {1002, ""}, {5000, ""}};
    ErrorReportSink* sink = ErrorReportSink::instance();
    ASSERT_EQ(sink, ErrorReportSink::instance());
    EXPECT_EQ(sink->threshold(), 1001);
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        sink->report(new TextReport(42, c.severity, "disk full"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed) << c.severity;
        EXPECT_EQ(live_reports.load(), 0) << c.severity;
    }
    testing::internal::CaptureStderr();
    // A null report is accepted and prints nothing.
    sink->report(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ErrorReportSinkThreads, LinesFromManyThreadsStayWhole) {
    constexpr int kThreads = 8;
    constexpr int kReports = 1000;
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The thread number and the run of 40 dots let the reader below detect a line that was
            // mixed with another thread's output.
            const std::string text = "report from thread " + std::to_string(t) + std::string(40, '.');
            // Codes are t * 1000 + i, so all 8000 are different and each one tells which thread
            // sent it.
            for (int i = 0; i < kReports; ++i)
                ErrorReportSink::instance()->report(new TextReport(t * kReports + i, 1001, text));
        });
    // All threads must be finished before the captured text is taken, or late lines would be
    // missing.
    for (auto& th : threads) th.join();
    std::istringstream out(testing::internal::GetCapturedStderr());
    std::set<int> codes;
    int lines = 0;
    for (std::string line; std::getline(out, line); ++lines) {
        int code = -1;
        int thread = -1;
        char tail[64] = {};
        // %d stops at the first dot and %63s takes the dots, leaving room for the closing zero in
        // the 64-byte buffer. A result of 3 means all three parts were found. Code 3005, for
        // example, must come with thread 3.
        ASSERT_EQ(std::sscanf(line.c_str(), "Error %d  report from thread %d%63s", &code, &thread, tail), 3) << line;
        EXPECT_EQ(code / kReports, thread) << line;
        EXPECT_EQ(std::string(tail), std::string(40, '.')) << line;
        codes.insert(code);
    }
    EXPECT_EQ(lines, kThreads * kReports);
    // The line count alone could hide one report printed twice and another lost; the set of codes
    // cannot.
    EXPECT_EQ(codes.size(), static_cast<size_t>(kThreads * kReports));
    EXPECT_EQ(live_reports.load(), 0);
}

// Types other than 0 and 1 count as information, even a negative one.
TEST_F(EventLog, TypesMapToPrioritiesUnderTheSourceName) {
    struct Case {
        int type;
        int priority;
    } cases[] = {{0, LOG_ERR}, {1, LOG_WARNING}, {2, LOG_INFO}, {-1, LOG_INFO}};
    for (const Case& c : cases) log_event(c.type, "entry of type %d", c.type);
    // The loop below uses the same index into the table of cases, so the number of entries has to
    // be right first.
    ASSERT_EQ(logged.size(), 4u);
    for (size_t i = 0; i < logged.size(); ++i) {
        EXPECT_EQ(logged[i].ident, "Kuvra");
        EXPECT_EQ(logged[i].priority, cases[i].priority);
        EXPECT_EQ(logged[i].text, "entry of type " + std::to_string(cases[i].type));
    }
}

TEST_F(EventLog, OutsideTextIsWrittenAsItIs) {
    // A path full of conversions is an argument, so none of them is expanded.
    const char* path = "/plugins/%s%n%x/lib.so";
    log_event(1, "Failed to load DLL from '%s'.\n", path);
    // log_event_text does no formatting and keeps its percent signs, whereas log_event turns "%%"
    // into a single "%".
    log_event_text(0, "100% %s done");
    log_event(2, "plain 100%% text");
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].priority, LOG_WARNING);
    EXPECT_EQ(logged[0].text, "Failed to load DLL from '/plugins/%s%n%x/lib.so'.\n");
    EXPECT_EQ(logged[1].text, "100% %s done");
    EXPECT_EQ(logged[2].text, "plain 100% text");
}

TEST_F(EventLog, LongTextsAreWrittenWhole) {
    // Long enough to show up a formatting buffer of a few kilobytes, which would cut the text or
    // lose the values after it.
    const std::string big(5000, 'p');
    log_event(2, "%s|%d|%.3f", big.c_str(), -7, 2.5);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, big + "|-7|2.500");
}

TEST(ErrorHandler, ReceivesReportsByOwnership) {
    // The drawing window's handler passes reports on to the sink and keeps texts.
    class SinkHandler : public ErrorHandler {
    public:
        void report_error(ErrorReport* r) override { ErrorReportSink::instance()->report(r); }
        void keep_error_text(ErrorReport* r) override {
            // The text has to be taken before the report is deleted, since this method now owns
            // the report.
            kept = r->message_text();
            delete r;
        }
        QORString kept;
    } handler;
    // Calling through the base class checks that both methods are dispatched to the override.
    ErrorHandler& h = handler;
    testing::internal::CaptureStderr();
    h.report_error(new TextReport(7, 1001, "bad node"));
    h.keep_error_text(new TextReport(8, 1001, "kept text"));
    // Just the first report reaches the sink. The second is kept as text and prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error 7  bad node\n");
    EXPECT_STREQ(handler.kept.c_str(), "kept text");
    EXPECT_EQ(live_reports.load(), 0);
}
