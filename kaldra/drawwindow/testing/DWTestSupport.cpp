/*
 * Supplies sources with controllable render times and a rig that drives a drawing window without
 * its real timer. The sources' operations run inside an evaluation and give up the evaluation lock
 * while they wait, so the test's thread can work meanwhile; they report back through atomic
 * counters on their nodes. The rig wires scene, canvas and camera together, make_view() must come
 * before the calls that use the view, and the waiting calls then poll until a condition holds or
 * time runs out.
 */
#include "DWTestSupport.h"

#include "AffineTestSupport.h"

#include "CDataImage.h"
#include "CoverSheet.h"
#include "CNodeOp.h"
#include "EvaluationLock.h"
#include "JobQueue.h"
#include "ProgressMonitor.h"

namespace dwtest {
namespace {

template <class T>
CNode* factory(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}

// Holds a render at a gate. Opening the gate fills the region with the node's colour; an abort
// leaves it unfilled and is counted in aborted.
class GateSourceOp : public CNodeOp {
public:
    explicit GateSourceOp(GateSource* node) : CNodeOp(node), source_(node) {}
    void generate_data(ProgressMonitor* progress) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        // Counted before the wait begins, so a test can tell that a render has reached the gate.
        // Empty regions have returned already and do not count.
        ++source_->waiting;
        // The evaluation lock is given up while waiting, as between steps.
        const int holds = 1;
        for (int i = 0; i < holds; ++i) evaluation_lock().unlock();
        while (!source_->open.load()) {
            if (progress != nullptr && progress->poll(0)) {
                ++source_->aborted;
                // The lock was held on entry, so it is taken back on this way out as well as on
                // the normal one.
                evaluation_lock().lock();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        evaluation_lock().lock();
        d->fill_region(source_->colour, QORPixmap::RGBA8);
    }

private:
    GateSource* source_;
};

// Spends render_ms in waiting before it fills the region. An aborted render returns early and is
// not counted in finished.
class DelaySourceOp : public CNodeOp {
public:
    explicit DelaySourceOp(DelaySource* node) : CNodeOp(node), source_(node) {}
    // Drawn in the quick render too, as a level's images are.
    bool always_evaluate() const override { return true; }
    void generate_data(ProgressMonitor* progress) override {
        auto* d = dynamic_cast<CDataImage*>(own_data());
        if (d == nullptr || d->region().is_empty()) return;
        // The end time is fixed before the lock is given up, so later changes to render_ms affect
        // only the next render.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(source_->render_ms.load());
        evaluation_lock().unlock();
        while (std::chrono::steady_clock::now() < end) {
            // abortable is read on each pass, so a test can switch it while a render is running.
            if (source_->abortable.load() && progress != nullptr && progress->poll(0)) {
                evaluation_lock().lock();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        evaluation_lock().lock();
        d->fill_region(source_->colour, QORPixmap::RGBA8);
        ++source_->finished;
    }

private:
    DelaySource* source_;
};

}  // namespace

CNodeOp* GateSource::make_op(int) { return new GateSourceOp(this); }
CNodeOp* DelaySource::make_op(int) { return new DelaySourceOp(this); }

Rig::Rig() {
    install_affine_for_tests();
    scene.graph()->stop_type_checking();
    scene.cover_sheet()->set_camera_ratio(4.0 / 3.0);
    canvas.set_canvas_size(Vector2(kWidth, kHeight));
    delegate = new GraphicCanvasGDIDelegate_WIN32(&canvas, &screen);
    canvas.set_delegate(delegate);
    // The scene origin at the canvas's centre, one unit a pixel.
    canvas.inq_root()->set_view(-kWidth / 2.0, -kHeight / 2.0, 1.0, false);
    camera = add<CNodeCamera>();
    scene.graph()->set_output_node(camera);
}

// The view was given pointers to the scene, canvas and host, so it goes before them.
Rig::~Rig() { view.reset(); }

DWView& Rig::make_view(int frame) {
    // The old view is destroyed first; assigning alone would build the new one while the old still
    // used the same canvas.
    view.reset();
    view = std::make_unique<DWView>(&scene, &canvas, frame, nullptr, &host);
    return *view;
}

namespace {
template <class F>
bool until(int timeout_ms, F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The condition is tested before the clock, so it gets at least one try even with a timeout of
    // 0. It may have side effects, as the callers' timer_tick() does.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
}  // namespace

QImage Rig::draw_picture() {
    canvas.draw_rect(canvas.inq_world_rect());
    // Flushing carries out the queued glyph redraws before the image is read; the copy then stays
    // as it is when the canvas is drawn again.
    GlyphRedrawQueue::instance().flush();
    return delegate->back().copy();
}

bool Rig::collect_render(int timeout_ms) {
    // The update may collect a render that finished meanwhile, as the timer does.
    const int before = image().renders_collected();
    view->update();
    return until(timeout_ms, [&] {
        view->timer_tick();
        // Compared with the count from before update(): if that was 3 and update() itself collects
        // one, the first pass already sees 4 and succeeds.
        return image().renders_collected() > before;
    });
}

bool Rig::settle(int timeout_ms) {
    view->update();
    return until(timeout_ms, [&] {
        view->timer_tick();
        // One collected image is not enough here, since a restart or a new job may still be due to
        // replace it.
        return image().have_image() && !image().restart_pending() && !image().new_job_pending();
    });
}

bool Rig::wait_state(int state, int timeout_ms) {
    // No timer tick is made, so waiting here does not itself collect the render. The state must
    // match exactly, and one that passes between two polls can be missed.
    return until(timeout_ms, [&] { return image().job() != nullptr && image().job()->state() == state; });
}

CNODE_DEFINE_CLASS_COMMON(GateSource, "CNode", -1, "Gate", 30, false, 0, 1, 100, &factory<GateSource>)
CNODE_DEFINE_CLASS_COMMON(DelaySource, "CNode", -1, "Delay", 30, false, 0, 1, 100, &factory<DelaySource>)
CNODE_DEFINE_CLASS_COMMON(ChainNode, "DWNode", -1, "Chain", 30, false, 1, 1, 100, &factory<ChainNode>)

}  // namespace dwtest
