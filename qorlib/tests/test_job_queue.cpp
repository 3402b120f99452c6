#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "JobQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

// Polls until pred holds or the time is up, so that a fault fails the test
// instead of hanging it.
bool eventually(const std::function<bool()>& pred, int ms = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (Clock::now() > end) return false;
        sleep_ms(1);
    }
    return true;
}

// The order in which jobs ran, shared by the jobs of one test.
struct RunLog {
    std::mutex m;
    std::vector<int> order;
    void add(int id) {
        std::lock_guard<std::mutex> g(m);
        order.push_back(id);
    }
    std::vector<int> get() {
        std::lock_guard<std::mutex> g(m);
        return order;
    }
};

// A job that records its run and, while its gate is closed, waits (5 s at
// most) before returning.
class TestJob : public Job {
public:
    TestJob(int id, RunLog* log, bool gated = false) : id_(id), log_(log), gate_open_(!gated) {}
    void run() override {
        state_at_start = state();
        ++runs;
        if (log_ != nullptr) log_->add(id_);
        running = true;
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (!gate_open_ && Clock::now() < end) sleep_ms(1);
        running = false;
    }
    void open() { gate_open_ = true; }
    bool finished() const { return state() == kDone || state() == kCancelled; }

    std::atomic<int> runs{0};
    std::atomic<int> state_at_start{-1};
    std::atomic<bool> running{false};

private:
    int id_;
    RunLog* log_;
    std::atomic<bool> gate_open_;
};

// Every job of a test ends before the test does: gates open at the end, and a
// job the worker may still hold is left alive rather than deleted under it.
class JobQueueThreads : public testing::Test {
protected:
    TestJob* make(int id, bool gated = false) {
        jobs_.push_back(std::make_unique<TestJob>(id, &log_, gated));
        return jobs_.back().get();
    }
    void TearDown() override {
        for (auto& j : jobs_) j->open();
        for (auto& j : jobs_) {
            const int s = j->state();
            if (s == Job::kNew) continue;
            if (!eventually([&] { return j->finished(); })) {
                ADD_FAILURE() << "a job did not end";
                (void)j.release();
            }
        }
    }
    RunLog log_;
    std::vector<std::unique_ptr<TestJob>> jobs_;
};

}  // namespace

TEST_F(JobQueueThreads, JobsRunOneAtATimeInSubmissionOrder) {
    TestJob* a = make(1, true);
    TestJob* b = make(2);
    TestJob* c = make(3);
    EXPECT_EQ(a->state(), Job::kNew);
    a->submit();
    b->submit();
    c->submit();
    ASSERT_TRUE(eventually([&] { return a->running.load(); }));
    EXPECT_EQ(a->state(), Job::kRunning);
    EXPECT_EQ(b->state(), Job::kQueued);
    EXPECT_EQ(c->state(), Job::kQueued);
    sleep_ms(20);
    EXPECT_EQ(b->runs, 0) << "one job at a time";
    a->open();
    ASSERT_TRUE(eventually([&] { return c->finished(); }));
    EXPECT_EQ(log_.get(), (std::vector<int>{1, 2, 3}));
    for (TestJob* j : {a, b, c}) {
        EXPECT_EQ(j->state(), Job::kDone);
        EXPECT_EQ(j->state_at_start, Job::kRunning);
        EXPECT_EQ(j->runs, 1);
    }
}

TEST_F(JobQueueThreads, CancelledQueuedJobNeverRuns) {
    TestJob* busy = make(1, true);
    TestJob* victim = make(2);
    TestJob* after = make(3);
    busy->submit();
    victim->submit();
    ASSERT_TRUE(eventually([&] { return busy->running.load(); }));
    victim->cancel();
    EXPECT_EQ(victim->state(), Job::kCancelled);
    after->submit();
    busy->open();
    ASSERT_TRUE(eventually([&] { return after->finished(); }));
    EXPECT_EQ(victim->runs, 0);
    EXPECT_EQ(victim->state(), Job::kCancelled);
    EXPECT_EQ(log_.get(), (std::vector<int>{1, 3}));
    victim->cancel();
    EXPECT_EQ(victim->state(), Job::kCancelled) << "cancelling twice leaves it cancelled";
}

TEST_F(JobQueueThreads, CancelledRunningJobEndsCancelledNotDone) {
    TestJob* j = make(1, true);
    j->submit();
    ASSERT_TRUE(eventually([&] { return j->running.load(); }));
    j->cancel();
    EXPECT_EQ(j->state(), Job::kCancelRequested);
    sleep_ms(20);
    EXPECT_EQ(j->state(), Job::kCancelRequested) << "run is never interrupted";
    EXPECT_TRUE(j->running);
    j->open();
    ASSERT_TRUE(eventually([&] { return j->finished(); }));
    EXPECT_EQ(j->state(), Job::kCancelled);
    EXPECT_EQ(j->runs, 1);
}

TEST_F(JobQueueThreads, CancellingAJobNeverSubmitted) {
    TestJob* j = make(1);
    j->cancel();
    EXPECT_EQ(j->state(), Job::kCancelled);
    EXPECT_EQ(j->runs, 0);
}

TEST_F(JobQueueThreads, IdleWorkerWakesForANewJob) {
    TestJob* first = make(1);
    first->submit();
    ASSERT_TRUE(eventually([&] { return first->finished(); }));
    sleep_ms(50);  // the worker is waiting now
    TestJob* second = make(2);
    second->submit();
    ASSERT_TRUE(eventually([&] { return second->finished(); }));
    EXPECT_EQ(second->state(), Job::kDone);
}

TEST_F(JobQueueThreads, SubmittingWhileBusyNeitherBlocksNorNeedsAnotherSubmission) {
    TestJob* busy = make(1, true);
    busy->submit();
    ASSERT_TRUE(eventually([&] { return busy->running.load(); }));
    TestJob* next = make(2);
    const auto start = Clock::now();
    next->submit();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(ms, 1000) << "submit waited for the running job";
    EXPECT_EQ(next->state(), Job::kQueued);
    busy->open();
    ASSERT_TRUE(eventually([&] { return next->finished(); }));
    EXPECT_EQ(next->state(), Job::kDone);
}

TEST_F(JobQueueThreads, AJobInTheQueueIsNotQueuedTwice) {
    TestJob* busy = make(1, true);
    TestJob* twice = make(2);
    TestJob* last = make(3);
    busy->submit();
    twice->submit();
    twice->submit();
    last->submit();
    busy->open();
    ASSERT_TRUE(eventually([&] { return last->finished(); }));
    EXPECT_EQ(log_.get(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(twice->runs, 1);
    // A job that has ended may be submitted again.
    twice->submit();
    ASSERT_TRUE(eventually([&] { return twice->runs == 2 && twice->finished(); }));
}

TEST_F(JobQueueThreads, AJobThatReadsCancelledNeverRuns) {
    // Cancels race with the worker taking jobs: whatever the timing, a job
    // whose cancel left it cancelled has not run and never will. The cancelled
    // jobs are gated, so one the worker has started cannot end (and read as
    // cancelled) between its cancel and the look at its state.
    constexpr int kJobs = 400;
    std::vector<TestJob*> all;
    std::vector<int> after_cancel(kJobs, -1);
    for (int i = 0; i < kJobs; ++i) all.push_back(make(i, i % 2 == 1));
    for (int i = 0; i < kJobs; ++i) {
        TestJob* j = all[static_cast<size_t>(i)];
        j->submit();
        if (i % 2 == 1) {
            j->cancel();
            after_cancel[static_cast<size_t>(i)] = j->state();
            j->open();
        }
    }
    ASSERT_TRUE(eventually([&] {
        for (TestJob* j : all)
            if (!j->finished()) return false;
        return true;
    }));
    for (int i = 0; i < kJobs; ++i) {
        TestJob* j = all[static_cast<size_t>(i)];
        if (i % 2 == 0) {
            EXPECT_EQ(j->state(), Job::kDone) << i;
            EXPECT_EQ(j->runs, 1) << i;
            continue;
        }
        switch (after_cancel[static_cast<size_t>(i)]) {
            case Job::kCancelled:
                EXPECT_EQ(j->runs, 0) << i;
                EXPECT_EQ(j->state(), Job::kCancelled) << i;
                break;
            case Job::kCancelRequested:  // cancelled while running
                EXPECT_EQ(j->runs, 1) << i;
                EXPECT_EQ(j->state(), Job::kCancelled) << i;
                break;
            case Job::kDone:  // it had already ended
                EXPECT_EQ(j->runs, 1) << i;
                EXPECT_EQ(j->state(), Job::kDone) << i;
                break;
            default:
                ADD_FAILURE() << "job " << i << " read " << after_cancel[static_cast<size_t>(i)] << " after cancel";
        }
    }
}
