/*
 * Renders scene frames for the replay in two halves: the frame is prepared on the calling thread,
 * then its pixels are made on the job queue while the caller's wait function is run. The renderer
 * exists only from a successful set_up to the next set_up or set_scene; without it render gives
 * nullptr and the view setters do nothing. A change of scene therefore needs a new set_up, and a
 * view has to be chosen after it, since set_up starts from the camera's field view.
 */
#include "ReplayFrameSource.h"

#include <chrono>
#include <thread>

#include "CoverSheet.h"
#include "JobQueue.h"
#include "QORCamera.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderScene.h"
#include "XSheet.h"

namespace {

// The pixel half of one frame, run on the job queue's worker.
class RenderJob : public Job {
public:
    RenderJob(RenderScene& renderer, RenderScene::PreparedFrame& frame) : renderer_(renderer), frame_(frame) {}
    void run() override { result_ = renderer_.render_prepared(frame_, nullptr); }
    // Read only once the job is done: the queue's state lock orders it after run.
    QORPixmap* take() {
        QORPixmap* p = result_;
        result_ = nullptr;
        return p;
    }
    ~RenderJob() override { delete result_; }

private:
    RenderScene& renderer_;
    RenderScene::PreparedFrame& frame_;
    QORPixmap* result_ = nullptr;
};

}  // namespace

SceneFrameSource::SceneFrameSource(QORScene* scene) : scene_(scene) {}
SceneFrameSource::~SceneFrameSource() = default;

void SceneFrameSource::set_scene(QORScene* scene) {
    renderer_.reset();
    scene_ = scene;
}

void SceneFrameSource::set_up(int width, int height, bool fast, bool restrict_mode, int bits_per_sample) {
    // The old renderer goes first, so a null scene or an empty size leaves none at all, not one of
    // the previous size.
    renderer_.reset();
    if (scene_ == nullptr || width <= 0 || height <= 0) return;
    renderer_ = std::make_unique<RenderScene>(scene_, width, height, 1.0, fast ? 1 : 0, restrict_mode ? 1 : 0,
                                              bits_per_sample, 1, false);
    // Every frame with four samples, whatever the background.
    renderer_->set_keep_alpha(true);
    renderer_->set_field_view();
}

QORPixmap* SceneFrameSource::render(int full_frame, const std::function<void()>& wait) {
    if (renderer_ == nullptr) return nullptr;
    std::unique_ptr<RenderScene::PreparedFrame> prepared = renderer_->prepare_frame(full_frame);
    if (prepared == nullptr) return nullptr;
    // The job keeps references to the renderer and the prepared frame, so both have to outlive the
    // loop below.
    RenderJob job(*renderer_, *prepared);
    job.submit();
    while (job.state() != Job::kDone && job.state() != Job::kCancelled) {
        if (wait) wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Ownership passes to the caller; a job cancelled before it ran gives nullptr.
    return job.take();
}

double SceneFrameSource::aspect() const {
    if (scene_ == nullptr || scene_->cover_sheet() == nullptr) return 1.0;
    const double r = scene_->cover_sheet()->camera_ratio();
    return r > 0.0 ? r : 1.0;
}

QORRectangle ReplayFrameSource::field_rectangle() const {
    const double w = camera_field_width();
    const double r = aspect();
    // A field 720 wide at a ratio of 4:3 is 540 high, with corners at (-360, -270) and (360, 270).
    const double h = r > 0.0 ? w / r : w;
    return QORRectangle(Vector2(-w / 2, -h / 2), Vector2(w / 2, h / 2));
}

void SceneFrameSource::use_camera_view() {
    if (renderer_ != nullptr) renderer_->set_field_view();
}

void SceneFrameSource::use_view(const Matrix44& view) {
    if (renderer_ != nullptr) renderer_->set_view_from_matrix(view);
}

Matrix44 SceneFrameSource::view() const { return renderer_ != nullptr ? renderer_->view() : Matrix44(); }

bool SceneFrameSource::frames_unchanged(int a, int b) const {
    if (scene_ == nullptr || scene_->xsheet() == nullptr) return false;
    return scene_->xsheet()->same_at(a, b);
}
