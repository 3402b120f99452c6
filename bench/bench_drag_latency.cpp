// The drawing window's drag latency: a rotation handle dragged through the
// glyph canvas at 60 moves a second for 60 moves, with the window's renders
// running on the job queue's worker over a source whose quick render takes 5,
// 20 or 80 ms. Moves that arrive while the window is busy are merged, as the
// window system merges them. Each image the canvas presents during the drag is
// timed from the newest move whose key was written before its render started;
// each move from the moment the pointer moved until the canvas presents an
// image rendered after its key was written. Reported per run: the images'
// median and maximum against the limit (the quick render alone + one 60 Hz
// frame) and the images over it; the moves' median, 95th percentile and
// maximum and the moves over the limit and over 200 ms; the most renders of
// the window pending at once. There is no peer: the limit is the physical one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "CNodeAffineNodes.h"
#include "DWHandleGlyphs.h"
#include "DWTestSupport.h"
#include "DWTransformEditorRegistrar.h"
#include "EvaluationLock.h"
#include "GlyphCanvas.h"
#include "JobQueue.h"
#include "MoveColumn.h"
#include "NumericKeyEdit.h"
#include "bench_support.h"

namespace {

using drag_clock = std::chrono::steady_clock;

constexpr int kMoves = 60;
constexpr auto kMoveGap = std::chrono::microseconds(16667);

// The sheet's key edit for the tracks: the value keyed under the evaluation lock.
bool drag_latency_key(SubColumn* track, int frame, double, double new_value, bool, const char*) {
    EvaluationLockHold hold;
    return key_position(track, frame, new_value);
}

double ms_between(drag_clock::time_point a, drag_clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

Matrix44 drag_latency_turn(double a) {
    Matrix33 m;
    m.set_rotation_about(a, Vector2(0, 0));
    return Matrix44(m);
}

// A level and the delayed source layered under a rotation into the camera.
struct DragLatencyRig {
    DragLatencyRig() {
        static DWTransformEditorRegistrar registrar;
        KeyEditServices services;
        services.set_numeric = &drag_latency_key;
        install_key_edit_services(services);
        auto* layers = rig.add<imagetest::Layers>();
        turn = rig.add<CNodeRotate>();
        source = rig.add<dwtest::DelaySource>();
        rig.wire(source, layers);
        auto* level = rig.add<dwtest::ChainNode>();
        level->level = true;
        level->bounds = BoundRect(QORRectangle(Vector2(-20, -20), Vector2(20, 20)));
        rig.wire(level, layers);
        rig.wire(layers, turn);
        rig.wire(turn, rig.camera);
        rig.make_view().set_render_settings(RenderSettings{false, true, 0, true, false}, 3);
        handle = dynamic_cast<DWRotateGlyph*>(rig.view->main_scene()->glyph_of(turn));
    }
    ~DragLatencyRig() {
        rig.view->cancel_renders();
        install_key_edit_services(KeyEditServices());
    }
    // A render of the window in the worker's hands: queued, running or being cancelled.
    bool render_pending() {
        DWRenderJob* job = rig.image().job();
        const int s = job != nullptr ? job->state() : Job::kNew;
        return s == Job::kQueued || s == Job::kRunning || s == Job::kCancelRequested;
    }

    dwtest::Rig rig;
    dwtest::DelaySource* source = nullptr;
    CNodeRotate* turn = nullptr;
    DWRotateGlyph* handle = nullptr;
};

// One interactive render from its start until the window collects it, polled
// finely so that the poll adds next to nothing.
double quick_render_ms(DragLatencyRig& r) {
    DWView& view = *r.rig.view;
    view.set_partial_node(true, r.turn->serial());
    view.update();
    if (!r.rig.settle()) return -1;
    DWRenderedImageGlyph& image = r.rig.image();
    const int before = image.renders_collected();
    const auto start = drag_clock::now();
    image.restart(true);
    while (image.renders_collected() == before) {
        image.tick(true);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (ms_between(start, drag_clock::now()) > 5000) return -1;
    }
    const double ms = ms_between(start, drag_clock::now());
    view.clear_partial_node(false);
    return ms;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[at];
}

void BM_DragLatency(benchmark::State& state) {
    ensure_bench_app();
    DragLatencyRig r;
    if (r.handle == nullptr) {
        state.SkipWithError("no rotation handle");
        return;
    }
    r.source->render_ms = static_cast<int>(state.range(0));
    dwtest::Rig& rig = r.rig;
    DWView& view = *rig.view;
    std::vector<double> latencies, images, quick;
    int pending_max = 0, images_over = 0, moves_over = 0, over_cap = 0;
    double limit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double q = quick_render_ms(r);
        if (q < 0) {
            state.SkipWithError("the quick render did not come");
            return;
        }
        quick.push_back(q);
        const double run_limit = q + 16.0;
        limit = std::max(limit, run_limit);
        std::unique_ptr<GlyphCanvas> path(view.main_scene()->path_to({r.turn}));
        if (path == nullptr) {
            state.SkipWithError("no path to the handle");
            return;
        }
        path->update();
        r.handle->pick_distance(Vector2(20, 0), 0, 0);
        // The view keeps its glyph scenes while only keys change.
        DWRenderedImageGlyph& image = rig.image();
        state.ResumeTiming();

        // As the window does while an editor drags: renders are previews.
        view.set_partial_node(true, r.turn->serial());
        path->begin_drag();
        const auto t0 = drag_clock::now();
        // Per move: when it happened, and the renders started before its key was written.
        std::vector<drag_clock::time_point> moved(kMoves);
        std::vector<int> started_before(kMoves, 0);
        std::vector<double> shown(kMoves, -1);
        int next = 0, first_unshown = 0, last_image = image.renders_collected();
        auto last_poll = t0;
        auto show_collected = [&] {
            const int rendered = image.collected_render();
            const auto now = drag_clock::now();
            for (; first_unshown < next && started_before[first_unshown] < rendered; ++first_unshown)
                shown[first_unshown] = ms_between(moved[first_unshown], now);
            // The image's age: from the newest move its render saw.
            if (image.renders_collected() == last_image) return;
            last_image = image.renders_collected();
            int newest = next - 1;
            while (newest >= 0 && started_before[newest] >= rendered) --newest;
            if (newest >= 0) {
                const double ms = ms_between(moved[newest], now);
                images.push_back(ms);
                if (ms > run_limit) ++images_over;
            }
        };
        while (first_unshown < kMoves && &rig.image() == &image) {
            const auto now = drag_clock::now();
            if (next < kMoves && now >= t0 + next * kMoveGap) {
                // Every move due by now is merged into one drag step.
                while (next < kMoves && now >= t0 + next * kMoveGap) {
                    moved[next] = t0 + next * kMoveGap;
                    started_before[next] = image.renders_started();
                    ++next;
                }
                path->drag_to(drag_latency_turn(next * 0.01));
                const int collected = image.renders_collected();
                view.update();
                if (&rig.image() != &image) break;
                if (image.renders_collected() != collected) {
                    image.damage_bounds();
                    GlyphRedrawQueue::instance().flush();
                    show_collected();
                }
                pending_max = std::max(pending_max, r.render_pending() ? 1 : 0);
            } else {
                // Between moves the window's timer polls its render, at the view's period.
                if (ms_between(last_poll, now) >= 1000.0 * view.poll_period()) {
                    last_poll = now;
                    if (view.timer_tick()) show_collected();
                }
                pending_max = std::max(pending_max, r.render_pending() ? 1 : 0);
                if (next == kMoves && ms_between(moved[kMoves - 1], drag_clock::now()) > 10000) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        path->end_drag_to(drag_latency_turn(next * 0.01));
        view.clear_partial_node(false);
        if (&rig.image() != &image) {
            state.SkipWithError("the view made its scenes again during the drag");
            return;
        }

        state.PauseTiming();
        for (double ms : shown) {
            if (ms < 0) {
                state.SkipWithError("a move's image never showed");
                return;
            }
            latencies.push_back(ms);
            if (ms > run_limit) ++moves_over;
            if (ms > 200) ++over_cap;
        }
        rig.settle(10000);
        state.ResumeTiming();
    }
    if (images.empty()) {
        state.SkipWithError("no image showed during the drags");
        return;
    }
    state.counters["image_median_ms"] = percentile(images, 0.5);
    state.counters["image_max_ms"] = percentile(images, 1.0);
    state.counters["limit_ms"] = limit;
    state.counters["images_over_limit"] = images_over;
    state.counters["move_median_ms"] = percentile(latencies, 0.5);
    state.counters["move_p95_ms"] = percentile(latencies, 0.95);
    state.counters["move_max_ms"] = percentile(latencies, 1.0);
    state.counters["moves_over_limit"] = moves_over;
    state.counters["moves_over_200ms"] = over_cap;
    state.counters["quick_ms"] = percentile(quick, 0.5);
    state.counters["pending_max"] = pending_max;
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_DragLatency)
    ->Name("DrawingWindow/DragLatency")
    ->Arg(5)
    ->Arg(20)
    ->Arg(80)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
