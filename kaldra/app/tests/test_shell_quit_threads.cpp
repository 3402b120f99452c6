// Quitting while the job worker is busy: the running job is asked to stop and
// waited for, the pending ones never run, and only then does the process end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "AlertHandler.h"
#include "FrameClient.h"
#include "JobQueue.h"
#include "KaldraApp.h"
#include "QtTestEnv.h"
#include "RecordingAlerts.h"

namespace {

// Renders until it is asked to stop, the way a frame render polls its owner.
class BusyJob : public Job {
public:
    void run() override {
        started = true;
        while (state() != kCancelRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        returned = true;
    }
    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
};

class CountingJob : public Job {
public:
    void run() override { ++runs; }
    std::atomic<int> runs{0};
};

template <class F>
bool eventually(F done) {
    for (int i = 0; i < 5000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

struct ExitRecord {
    int code = -1;
    bool busy_returned = false;
    int busy_state = -1;
    int pending_state = -1;
};

ExitRecord* exit_record = nullptr;
BusyJob* busy_job = nullptr;
CountingJob* pending_job = nullptr;

}  // namespace

TEST(ShellQuitThreads, QuitCancelsPendingJobsAndJoinsTheWorkerBeforeTheProcessEnds) {
    RecordingAlerts alerts;
    ScopedAlertHandler scoped(&alerts);
    KaldraApp app;
    // Both ways out: the Exit command, and the quit that closing the frame calls.
    for (bool by_frame : {false, true}) {
        SCOPED_TRACE(by_frame ? "the quit the frame calls" : "Exit command");
        BusyJob busy;
        CountingJob pending;
        ExitRecord record;
        exit_record = &record;
        busy_job = &busy;
        pending_job = &pending;
        const ProcessExit saved = process_exit();
        // What the process sees as it ends: the worker must be done by then.
        process_exit() = [](int code) {
            exit_record->code = code;
            exit_record->busy_returned = busy_job->returned;
            exit_record->busy_state = busy_job->state();
            exit_record->pending_state = pending_job->state();
        };
        busy.submit();
        pending.submit();
        ASSERT_TRUE(eventually([&] { return busy.started.load(); }));
        if (by_frame) {
            app.quit();
            process_exit()(0);
        } else {
            app.do_command(107);
        }
        process_exit() = saved;
        // Whatever happened, nothing may still run these jobs when they go.
        if (!busy.returned) busy.cancel();
        ASSERT_TRUE(eventually([&] { return busy.returned.load(); }));
        ASSERT_TRUE(eventually([&] { int s = pending.state(); return s == Job::kDone || s == Job::kCancelled; }));

        EXPECT_EQ(record.code, 0);
        EXPECT_TRUE(record.busy_returned) << "the running job was not waited for";
        EXPECT_EQ(record.busy_state, Job::kCancelled);
        EXPECT_EQ(record.pending_state, Job::kCancelled);
        EXPECT_EQ(pending.runs, 0);
    }
    // The queue takes work again after a quit that did not end the process.
    CountingJob later;
    later.submit();
    ASSERT_TRUE(eventually([&] { return later.state() == Job::kDone; }));
    EXPECT_EQ(later.runs, 1);
}
