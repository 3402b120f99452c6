/*
 * Carries one image evaluation from a request to a finished pixmap across two threads. start()
 * fills in the evaluation and prepares it under the evaluation lock, submit_job() queues it, run()
 * generates on the worker, and take_pixmap() then hands over the image. The job's own state is the
 * cancel signal: the abort check polls it, which lets cancel_and_wait() end a running evaluation.
 * Progress texts cross threads separately, through DWRenderProgress and its mutex.
 */
#include "DWRenderJob.h"

#include <cstdio>

#include "CDataImage.h"
#include "DAGMessage.h"
#include "EvaluationLock.h"
#include "QORPixmap.h"
#include "RenderSettings.h"

bool DWRenderAbortCheck::poll(int) { return job_ != nullptr && job_->state() == Job::kCancelRequested; }

void DWRenderProgress::status(std::unique_ptr<CNodeEvalStatus> record) {
    if (record != nullptr) set_last_text(record->text());
}

QORString DWRenderProgress::last_text() const {
    // The copy is made while the lock is held, so the reader is never in text_ while the worker
    // replaces it.
    lock_.lock();
    QORString copy = text_;
    lock_.unlock();
    return copy;
}

void DWRenderProgress::set_last_text(const QORString& text) {
    lock_.lock();
    text_ = text;
    lock_.unlock();
}

DWRenderJob::DWRenderJob(DWRenderProgress* progress, CNode* node, int channel)
    : node_(node), channel_(channel), abort_check_(std::make_unique<DWRenderAbortCheck>(this)) {
    EvaluationLockHold hold;
    evaluation_ = std::make_unique<CNodeEvaluation>(CDataImage::info()->number(), node, channel);
    if (progress != nullptr) evaluation_->add_listener(progress);
}

DWRenderJob::~DWRenderJob() {
    // run() uses evaluation_ and abort_check_ on the worker, so the wait must end before these
    // members are destroyed.
    const int s = state();
    if (s == kQueued || s == kRunning || s == kCancelRequested) cancel_and_wait();
}

void DWRenderJob::start(const RenderRequest& request) {
    static const RenderSettings kDefaults;
    const RenderSettings& settings = request.settings != nullptr ? *request.settings : kDefaults;
    pixmap_taken_ = false;
    EvaluationLockHold hold;
    CNodeEvaluation& e = *evaluation_;
    e.set_mode(request.selection_filter);
    // Null settings mean kDefaults, whose filters are off, so such a request is quick whatever its
    // own flag says.
    quick_ = request.quick || !settings.filters;
    // A quick render of the node being edited leaves every other node's effect out.
    e.isolate = quick_ && request.partial_node >= 0;
    e.isolated_serial = request.partial_node;
    if (request.node_count > 0 && request.node_list != nullptr) {
        e.set_bypass_serials(request.node_list, request.node_count);
    } else {
        e.clear_bypass_serials();
    }
    frame_ = request.frame;
    auto* data = dynamic_cast<CDataImage*>(e.result_data());
    if (data == nullptr) return;
    // Quick overrides the preview level: level 3 with filters off is still rendered at 1.
    data->set_transform(request.frame, settings.colour, settings.sixteen_bit, quick_ ? 1 : settings.preview_level,
                        request.matrix, BoundIntRect(request.area));
    e.prepare();
}

void DWRenderJob::run() { evaluation_->generate(abort_check_.get()); }

QORPixmap* DWRenderJob::take_pixmap() {
    if (pixmap_taken_) std::fputs("Read Pixmap Twice\n", stderr);
    pixmap_taken_ = true;
    auto* data = dynamic_cast<CDataImage*>(evaluation_->result_data());
    return data != nullptr ? data->take_image() : nullptr;
}

IntRect DWRenderJob::inq_area() const {
    auto* data = dynamic_cast<CDataImage*>(evaluation_->result_data());
    return data != nullptr ? data->region().rect() : IntRect();
}

int DWRenderJob::inq_frame() const {
    auto* data = dynamic_cast<CDataImage*>(evaluation_->result_data());
    return data != nullptr ? data->frame() : frame_;
}

void DWRenderJob::cancel_and_wait() {
    cancel();
    // The worker may need the evaluation lock to reach its next poll, so it is given up during the
    // wait.
    EvaluationLockRelease release;
    // kNew ends the wait too: a job that was never submitted has nothing to finish.
    for (int s = state(); s != kNew && s != kDone && s != kCancelled; s = state()) sleep_ms(200);
}
