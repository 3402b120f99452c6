// The worker processes of a render, on their own: every frame is reported
// once, from the slot it was written in, with what its worker said; a worker
// that dies or hangs costs its frame, never the run's end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "FrameStaging.h"
#include "FrameWorkers.h"
#include "TempFolder.h"

namespace {

using Report = FrameWorkers::Report;

// Each frame's file holds its number; frame `dies` ends its worker at once,
// frame `throws` throws, frame `fails` cannot be rendered, frame `hangs` never
// ends, deaf to SIGTERM as a node that never asks whether to stop.
FrameWorkers::RenderOne frames_where(int dies, int throws, int fails, int hangs, std::ostream& err) {
    return [=, &err](int frame, const std::string& path) {
        if (frame == dies) ::_exit(3);
        if (frame == throws) throw std::runtime_error("thrown in a worker");
        if (frame == hangs) ::signal(SIGTERM, SIG_IGN);
        while (frame == hangs) ::pause();
        err << "about " << frame << "\n";
        if (frame == fails) return FrameOutcome::render_failed;
        std::ofstream(path) << frame;
        return FrameOutcome::written;
    };
}

// The given number of reports, taken as the render command takes them (a
// slot handed back once its frame is read); fewer when they do not come.
std::vector<Report> run(FrameWorkers& workers, const FrameStaging& staging, int count, bool& all_read) {
    std::vector<Report> reports;
    all_read = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (static_cast<int>(reports.size()) < count && std::chrono::steady_clock::now() < until) {
        Report r;
        if (!workers.next(r, 100)) continue;
        if (r.outcome == FrameOutcome::written) {
            std::ifstream in(staging.frame_path(workers.slot_of(r.frame)));
            int written = 0;
            in >> written;
            all_read = all_read && written == r.frame;
            workers.release(r.frame);
        }
        reports.push_back(std::move(r));
    }
    return reports;
}

TEST(FrameWorkers, EveryFrameIsReportedOnceFromItsSlot) {
    struct Case {
        int jobs, first, last;
        int slots = 0;  // staging's slots; 0: two a worker
    } cases[] = {{1, 1, 5}, {2, 1, 7}, {3, 4, 12}, {4, 2, 3}, {2, 1, 13, 8}, {3, 2, 16, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.jobs << " jobs, frames " << c.first << "-" << c.last << ", slots "
                                        << c.slots);
        TempFolder dir;
        FrameStaging staging;
        ASSERT_TRUE(staging.open(dir.file(""), false, c.slots != 0 ? c.slots : 2 * c.jobs));
        std::ostringstream err;
        FrameWorkers workers;
        ASSERT_TRUE(workers.start(c.jobs, c.first, c.last, staging, err, frames_where(0, 0, 0, 0, err)));
        bool all_read = false;
        const std::vector<Report> reports = run(workers, staging, c.last - c.first + 1, all_read);
        workers.stop();
        EXPECT_TRUE(all_read);
        std::set<int> frames;
        for (const Report& r : reports) {
            EXPECT_EQ(r.outcome, FrameOutcome::written);
            EXPECT_EQ(r.messages, "about " + std::to_string(r.frame) + "\n");
            frames.insert(r.frame);
        }
        EXPECT_EQ(reports.size(), frames.size());
        EXPECT_EQ(static_cast<int>(frames.size()), c.last - c.first + 1);
        EXPECT_EQ(*frames.begin(), c.first);
        EXPECT_EQ(err.str(), "");  // the workers' words come in the reports only
    }
}

TEST(FrameWorkers, AWorkerThatDiesOrFailsCostsItsFrame) {
    TempFolder dir;
    FrameStaging staging;
    ASSERT_TRUE(staging.open(dir.file(""), false, 6));
    std::ostringstream err;
    FrameWorkers workers;
    // Three workers over 1..9: frame 4 (the first's second) kills its worker,
    // frame 8 (the second's third) throws, frame 6 (the third's second) fails.
    ASSERT_TRUE(workers.start(3, 1, 9, staging, err, frames_where(4, 8, 6, 0, err)));
    bool all_read = false;
    const std::vector<Report> reports = run(workers, staging, 7, all_read);
    // No more come: each failing worker has ended.
    Report late;
    EXPECT_FALSE(workers.next(late, 200));
    workers.stop();
    EXPECT_TRUE(all_read);
    std::set<int> failed, written;
    for (const Report& r : reports) (r.outcome == FrameOutcome::written ? written : failed).insert(r.frame);
    // A worker ends at its first frame not written; the frames after it are not reported.
    EXPECT_EQ(failed, (std::set<int>{4, 6, 8}));
    EXPECT_EQ(written, (std::set<int>{1, 2, 3, 5}));
}

TEST(FrameWorkers, StoppingEndsWorkersThatDoNotEnd) {
    TempFolder dir;
    FrameStaging staging;
    ASSERT_TRUE(staging.open(dir.file(""), false, 4));
    std::ostringstream err;
    FrameWorkers workers;
    ASSERT_TRUE(workers.start(2, 1, 4, staging, err, frames_where(0, 0, 0, 2, err)));
    Report r;
    while (!workers.next(r, 100)) {
    }
    EXPECT_EQ(r.frame, 1);
    const auto start = std::chrono::steady_clock::now();
    workers.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // Every worker has been waited for.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
