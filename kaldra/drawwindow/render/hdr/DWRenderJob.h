// A drawing window's background render: one evaluation of image data for one
// node's output, run on the job queue's worker, with the abort check the
// evaluation polls and the receiver of its progress texts.
#pragma once
#include <memory>

#include "CNodeEvaluation.h"
#include "JobQueue.h"
#include "ProgressMonitor.h"
#include "QORString.h"
#include "RenderRequest.h"
#include "Threads.h"

class CNode;
class DWRenderJob;
class IntRect;
class QORPixmap;

// What the evaluation polls on the worker: stop while the job's state is
// "cancel requested".
class DWRenderAbortCheck : public ProgressMonitor {
public:
    explicit DWRenderAbortCheck(DWRenderJob* job) : job_(job) {}
    bool poll(int progress) override;
    // Progress texts go to the job, not to the application's monitor.
    void show_text(const QORString&) override {}

private:
    DWRenderJob* job_;
};

// Keeps the evaluation's last progress text, under its own mutex because the
// worker writes it while the user-interface thread reads it.
class DWRenderProgress : public CNodeEvalListener {
public:
    void status(std::unique_ptr<CNodeEvalStatus> record) override;
    QORString last_text() const;
    void set_last_text(const QORString& text);

private:
    mutable Mutex lock_;
    QORString text_;
};

class DWRenderJob : public Job {
public:
    // The evaluation of data type 100 of the node's channel, reporting to progress
    // (not owned, may be null).
    DWRenderJob(DWRenderProgress* progress, CNode* node, int channel);
    // Cancels and waits when the job is still queued or running.
    ~DWRenderJob() override;

    // On the user-interface thread: sets the request into the evaluation and
    // prepares it (the evaluation lock held).
    void start(const RenderRequest& request);
    // Puts the job on the job queue.
    void submit_job() { submit(); }
    // On the worker: the evaluation's generate step with the abort check.
    void run() override;
    // The result's image (the caller's); a second call for one request first
    // writes "Read Pixmap Twice\n" to the error stream.
    QORPixmap* take_pixmap();
    IntRect inq_area() const;
    int inq_frame() const;
    // Cancels through the queue and sleeps in 200 ms steps until the state is
    // done or cancelled.
    void cancel_and_wait();

    CNode* node() const { return node_; }
    int channel() const { return channel_; }
    CNodeEvaluation* evaluation() const { return evaluation_.get(); }
    bool pixmap_taken() const { return pixmap_taken_; }
    // The quick switch the last request was started with.
    bool started_quick() const { return quick_; }

private:
    CNode* node_;
    int channel_;
    std::unique_ptr<CNodeEvaluation> evaluation_;
    std::unique_ptr<DWRenderAbortCheck> abort_check_;
    bool pixmap_taken_ = false;
    bool quick_ = false;
    int frame_ = 0;
};
