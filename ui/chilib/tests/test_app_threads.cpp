// Work finished on the job queue's worker reaches the user-interface thread
// only as a queued event of the running loop.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

#include "AppTestSupport.h"
#include "FrameClient.h"
#include "JobQueue.h"
#include "QORApp.h"
#include "QtApplication.h"
#include "QtTestEnv.h"

namespace {

// Hands its result over to the application when it finishes.
class ResultJob : public Job {
public:
    ResultJob(QORApp& app, int value, std::vector<int>& results, std::vector<std::thread::id>& threads)
        : app_(app), value_(value), results_(results), threads_(threads) {}
    void run() override {
        const int result = value_ * 2;  // the work, on the worker
        app_.post_to_ui([this, result] {
            threads_.push_back(std::this_thread::get_id());
            results_.push_back(result);
        });
    }

private:
    QORApp& app_;
    int value_;
    std::vector<int>& results_;
    std::vector<std::thread::id>& threads_;
};

}  // namespace

TEST(AppPumpThreads, FinishedJobsArriveAsQueuedEventsWhileThePumpRuns) {
    QORApp app(&test_app());
    app.set_updates_pending(true);  // as from the end of start-up
    CountingUpdatable model;
    std::vector<int> results;
    std::vector<std::thread::id> threads;
    constexpr int kJobs = 20;
    std::vector<std::unique_ptr<ResultJob>> jobs;
    for (int i = 0; i < kJobs; ++i) jobs.push_back(std::make_unique<ResultJob>(app, i, results, threads));

    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // A job's hand-over can run before its worker marks it done, and a job
        // may be deleted only once done.
        if (static_cast<int>(results.size()) != kJobs) return;
        for (auto& j : jobs)
            if (j->state() != Job::kDone) return;
        loop.quit();
    });
    poll.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // Submitted once the loop runs, so the hand-overs meet a running pump.
    QTimer::singleShot(0, &loop, [&] {
        for (auto& j : jobs) j->submit();
    });
    loop.exec();

    ASSERT_EQ(static_cast<int>(results.size()), kJobs);
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(results[i], 2 * i);
    for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    // Each hand-over is a trigger: the windows were brought up to date after it.
    EXPECT_GE(model.updates, 1);
    for (auto& j : jobs) EXPECT_EQ(j->state(), Job::kDone);
    app.set_updates_pending(false);
}
