// A vector level through the scene graph: 24 frames at 1920 x 1080 of 200
// fills in-betweened between two keys, rendered through the camera and the
// render driver, beside cairo filling the same paths, flattened, per frame on
// an ARGB32 image surface with its fastest anti-aliasing; and the per-frame
// preparation (the frame's curves, in-betweens and paint) of a 2,000-fill level.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "CDataVector.h"
#include "CNodeCamera.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CNodeVector.h"
#include "CurveSubColumn.h"
#include "Fill.h"
#include "FillOutlinePrimitive.h"
#include "FrameSet.h"
#include "KeyCell.h"
#include "PaintList.h"
#include "PaintSubColumn.h"
#include "QORPixmap.h"
#include "QORScene.h"
#include "RenderCommand.h"
#include "RenderScene.h"
#include "SceneBuilder.h"
#include "SetSquidge.h"
#include "VectorPluginLibrary.h"
#include "XSheet.h"
#include "bench_support.h"

#ifdef KALDRA_BENCH_CAIRO
#include <cairo.h>
#endif

namespace {

// Times an animated vector level at three depths: whole frames through the scene graph, the
// per-frame preparation alone, and cairo filling the same prepared shapes. A shared fixture builds
// the level with two keys and wires it to a camera, which is the graph's output. The cairo run
// takes its paths from the same preparation step but does so before timing, so it is charged only
// for clearing and filling. Level coordinates have their origin at the frame's centre with y
// upwards.
constexpr int kW = 1920, kH = 1080, kFrames = 24;

// Blobs of four curved segments spread over the frame, keyed at 1 and, moved
// and grown, at the last frame; the frames between are in-betweens.
CNodeVector* level_of(QORScene& scene, int fills) {
    unsigned char result = 1;
    auto* node = static_cast<CNodeVector*>(CNodeVector::node_descriptor()->make_node(scene.graph(), &result));
    node->add_to_graph(scene.graph());
    // Both tracks need their key at 1 before the curve set and paint for that frame are fetched
    // below.
    node->curves()->make_key_at(1);
    node->paint_track()->make_key_at(1);
    FrameSet* set = node->curves()->frame_set_at(1);
    PaintFrame* paint = node->paint_track()->paint_at(1);
    // A small generator with a fixed start, so the level is the same on each run. Unsigned
    // overflow wraps by definition, and the low 8 bits are dropped because they repeat soonest in
    // this kind of generator. Results run from 0 to 1 inclusive.
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 65535.0;
    };
    for (int i = 0; i < fills; ++i) {
        // Centres fall within 864 across and 486 up or down of the middle; with radii from 20 to
        // 100, some blobs cross the frame's edge.
        const double cx = (next() - 0.5) * kW * 0.9, cy = (next() - 0.5) * kH * 0.9, r = 20 + 80 * next();
        SetSquidge* s = set->new_set_curve();
        for (int k = 0; k < 4; ++k) {
            // Knots sit a quarter turn apart with handles along the tangent, 0.55 of the radius
            // long, which comes close to a circle. For r = 100 and k = 0 the knot is at (cx + 100,
            // cy) and its handles 55 below and above it.
            const double a = k * M_PI / 2, h = r * 0.55;
            const Vector2 p(cx + r * std::cos(a), cy + r * std::sin(a)), t(-std::sin(a), std::cos(a));
            s->append(s->make_knot(p, Vector2(p.x - h * t.x, p.y - h * t.y), Vector2(p.x + h * t.x, p.y + h * t.y)));
        }
        // Closing joins the last knot to the first, giving the fourth segment.
        s->set_closed();
        set->add_squidge(s);
        SetSquidge* on[] = {s};
        paint->add_paint(new Fill(1, on, ColourValue(next(), next(), next()), OpacityValue(0.5 + 0.5 * next())));
    }
    // The second key has to be made after the fills are added: the loop below expects to find the
    // curves in it and only moves them.
    node->curves()->make_key_at(kFrames);
    node->paint_track()->make_key_at(kFrames);
    // The mode is set on the first key, which governs the span up to the second.
    node->curves()->first_key_cell()->set_interpolation_mode(kKeyInterpolate);
    node->paint_track()->first_key_cell()->set_interpolation_mode(kKeyInterpolate);
    FrameSet* last = node->curves()->frame_set_at(kFrames);
    for (QORLinkOb* l = last->squidges().head(); l != nullptr; l = l->next()) {
        auto* s = static_cast<SetSquidge*>(l->object());
        Knot* k = s->head();
        // Counts the four knots instead of looking for an end, as the curve is closed.
        for (int i = 0; i < 4; ++i, k = k->next()) {
            // Widens x by a tenth and shrinks y by a tenth, then shifts: (100, 100) becomes (150,
            // 65).
            auto move = [](const Vector2& p) { return Vector2(p.x * 1.1 + 40, p.y * 0.9 - 25); };
            // All three positions are read before the knot moves, so the new handles do not depend
            // on what moving it does to the old ones.
            const Vector2 p = move(k->point()), in = move(k->in_handle()), out = move(k->out_handle());
            k->move_to(p);
            k->set_in_handle(in);
            k->set_out_handle(out);
        }
    }
    return node;
}

// A ready-to-render scene with the level feeding a camera. The start-up calls come before any node
// is made, and the frame count is set to reach the second key.
struct LevelScene {
    QORScene scene;
    CNodeVector* level = nullptr;
    explicit LevelScene(int fills) {
        render_command_start_up();
        vector_plugin_start_up();
        scene.xsheet()->adopt_frame_count(kFrames);
        level = level_of(scene, fills);
        unsigned char result = 1;
        auto* cam = static_cast<CNodeCamera*>(
            dynamic_cast<CNodeDescriptor*>(CNodeCamera::descriptor())->make_node(scene.graph(), &result));
        cam->add_to_graph(scene.graph());
        // The camera is as many units wide as the rendered frame is in pixels, so one level unit
        // is one pixel. The cairo paths rely on this, as they are shifted and flipped but not
        // scaled.
        SceneBuilder::key(cam->size_track(), 1, kW);
        scene.graph()->set_output_node(cam);
        scene.graph()->connect(level->output_channel(0), cam->input_channel(0), false);
    }
};

void BM_level_frames(benchmark::State& state) {
    LevelScene s(200);
    // One driver serves all iterations, so its set-up is not timed. Releasing each finished pixmap
    // is.
    RenderScene driver(&s.scene, kW, kH, 1.0, 0, 1, 8, 0, false);
    driver.set_field_view();
    for (auto _ : state) {
        for (int f = 1; f <= kFrames; ++f) {
            std::unique_ptr<QORPixmap> frame(driver.render_frame(f, nullptr, 1));
            benchmark::DoNotOptimize(frame.get());
        }
    }
    // Outside the timing: the 24 frames' bytes, so that a speed change can be seen to keep them.
    std::vector<unsigned char> bytes;
    for (int f = 1; f <= kFrames; ++f) {
        std::unique_ptr<QORPixmap> frame(driver.render_frame(f, nullptr, 1));
        // A frame that comes back null or without data adds no bytes, which changes the digest.
        if (frame && frame->data()) bytes.insert(bytes.end(), frame->data(), frame->data() + frame->data_size());
    }
    state.counters["frame_digest"] = frame_digest(bytes);
}

// Leaves out both keys: frames 2 to 23 are the 22 in-betweens. One op and one data object are
// reused throughout.
void BM_prepare_frames(benchmark::State& state) {
    LevelScene s(static_cast<int>(state.range(0)));
    CNodeVectorOp op(s.level);
    CDataVector data;
    for (auto _ : state) {
        for (int f = 2; f < kFrames; ++f) {
            op.prepare(*s.level, f, data);
            benchmark::DoNotOptimize(data.paint);
        }
    }
    // Multiplied by the iterations and divided by the time, so it reports frames prepared per
    // second.
    state.counters["frames"] =
        benchmark::Counter(static_cast<double>(kFrames - 2), benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef KALDRA_BENCH_CAIRO
// Each frame's fills as flattened closed paths in pixels, with their colours.
struct FlatFill {
    std::vector<Vector2> points;
    double r, g, b, a;
};

// Copies every frame's fills into plain point lists first, because the next preparation reuses the
// same data object.
void BM_cairo_frames(benchmark::State& state) {
    LevelScene s(200);
    CNodeVectorOp op(s.level);
    CDataVector data;
    std::vector<std::vector<FlatFill>> frames;
    for (int f = 1; f <= kFrames; ++f) {
        op.prepare(*s.level, f, data);
        std::vector<FlatFill> fills;
        data.paint->for_each_paint([&](PaintOb* ob) {
            auto* fill = dynamic_cast<Fill*>(ob);
            // Skips other kinds of paint and fills without a curve. Reading only curve 0 below is
            // enough, since each fill of this level was made with one.
            if (fill == nullptr || fill->curve_count() == 0) return;
            FlatFill flat{{}, fill->colour().red, fill->colour().green, fill->colour().blue, fill->opacity().opacity};
            Knot* first = fill->curve(0)->head();
            Knot* k = first;
            // Moves the origin to the top left and turns y downwards: (0, 0) becomes (960, 540)
            // and (100, 50) becomes (1060, 490).
            auto px = [](const Vector2& p) { return Vector2(p.x + kW / 2.0, kH / 2.0 - p.y); };
            flat.points.push_back(px(k->point()));
            // Tests at the end because the walk starts on the knot it must stop at. It needs a
            // closed curve and takes in the segment from the last knot back to the first.
            do {
                Knot* n = k->next();
                // A segment's control points are its start, the start's outgoing handle, the next
                // knot's incoming handle and that knot.
                const Vector2 c[4] = {px(k->point()), px(k->out_handle()), px(n->in_handle()), px(n->point())};
                flatten_cubic(c, 0.125, flat.points);
                k = n;
            } while (k != first);
            fills.push_back(std::move(flat));
        });
        frames.push_back(std::move(fills));
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
    for (auto _ : state) {
        for (const auto& fills : frames) {
            cairo_surface_flush(surface);
            // Every frame starts from transparent pixels; otherwise the fills would build up over
            // the frames before it.
            std::memset(cairo_image_surface_get_data(surface), 0, size_t(cairo_image_surface_get_stride(surface)) * kH);
            cairo_surface_mark_dirty(surface);
            for (const FlatFill& f : fills) {
                cairo_move_to(cr, f.points[0].x, f.points[0].y);
                for (size_t i = 1; i < f.points.size(); ++i) cairo_line_to(cr, f.points[i].x, f.points[i].y);
                cairo_close_path(cr);
                cairo_set_source_rgba(cr, f.r, f.g, f.b, f.a);
                cairo_fill(cr);
            }
            cairo_surface_flush(surface);
            benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_cairo_frames)->Name("VectorLevel/Cairo/24Frames200Fills")->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_level_frames)->Name("VectorLevel/Graph/24Frames200Fills")->Unit(benchmark::kMillisecond);
// The 200-fill run matches the level of the rendered benchmark, so the share taken by preparation
// can be judged; 2,000 fills show how it grows.
BENCHMARK(BM_prepare_frames)->Name("VectorLevel/Prepare/22Inbetweens")->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
