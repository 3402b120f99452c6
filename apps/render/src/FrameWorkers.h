// Worker processes that render a run's frames side by side: frame first + j
// goes to worker j mod n, which writes it into a staging slot of its own and
// reports it; the caller takes the reports as they come, gives frames their
// names in order and hands each slot back. Processes, not threads: each
// worker has its own copy of the loaded scene and of every cache behind it.
#pragma once
#include <sys/types.h>

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

class FrameStaging;

// What became of one frame.
enum class FrameOutcome : int { written, render_failed, write_failed, stopped };

class FrameWorkers {
public:
    struct Report {
        int frame = 0;
        FrameOutcome outcome = FrameOutcome::render_failed;
        int signal = 0;     // with stopped: the signal the worker received
        double ms = 0;      // the worker's time on the frame
        std::string messages;  // what the worker said on the error stream meanwhile
    };
    // Renders the frame into the file at path.
    using RenderOne = std::function<FrameOutcome(int frame, const std::string& path)>;

    FrameWorkers() = default;
    FrameWorkers(const FrameWorkers&) = delete;
    FrameWorkers& operator=(const FrameWorkers&) = delete;
    ~FrameWorkers() { stop(); }

    // Starts n workers over frames first..last, each with an equal share of
    // staging's slots (it must have at least 2n; more let a worker run further
    // ahead of a slower one before it waits for its frames' naming). Each worker's messages on err are taken into
    // its reports. False, with no worker left, when the process has other
    // threads (a worker would inherit their locks but not them) or one cannot
    // be started.
    bool start(int n, int first, int last, const FrameStaging& staging, std::ostream& err, const RenderOne& render);
    // The next report, waiting at most timeout_ms; false when none came. A
    // worker ends at its first frame not written; one that ends before
    // reporting a frame it owes reports that frame failed.
    bool next(Report& report, int timeout_ms);
    // The staging slot the frame is written in.
    int slot_of(int frame) const;
    // Hands the frame's slot back to its worker, once the frame has its name.
    void release(int frame);
    // Ends the workers still running (SIGTERM, then SIGKILL for those that
    // do not end within seconds) and waits for them all.
    void stop();

private:
    struct Worker {
        pid_t pid = -1;
        int channel = -1;  // the parent's end of a socket pair
        int owed = 0;      // the next frame it has not reported
    };
    [[noreturn]] void work(int index, int channel, const FrameStaging& staging, std::ostream& err,
                           const RenderOne& render);
    bool take_report(Worker& w, Report& report);

    int first_ = 0, last_ = 0, count_ = 1;
    int depth_ = 2;  // staging slots a worker has: frames it may run ahead of the naming
    std::vector<Worker> workers_;
};
