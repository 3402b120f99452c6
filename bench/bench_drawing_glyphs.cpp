// The drawing window's glyph scenes on the user-interface thread:
//   Rebuild: the view's glyph scenes made afresh (the old ones deleted) for a
//     graph of N levels laid into one output node (N + 1 node glyphs, each a
//     box with a tag), N = 100, 500, 2000, in single display and in a light
//     box of 12 frames; beside clearing a QGraphicsScene (NoIndex) and adding
//     the same N + 1 rectangles and name texts (12 times for the light box).
//   Pick: one click's pick over the scene's glyph tree (every glyph's squared
//     distance, as the select tool walks it) beside QGraphicsScene::items at
//     the point over the same rectangles (NoIndex).
#include <benchmark/benchmark.h>

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <memory>
#include <vector>

#include "CNodeGraph.h"
#include "CNodeDescriptor.h"
#include "DWCanvas.h"
#include "DWGlyphScene.h"
#include "DWNode.h"
#include "DWRenderedImageGlyph.h"
#include "DWView.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "GlyphTreeWalker.h"
#include "QORScene.h"
#include "SlotList.h"
#include "XSheet.h"
#include "bench_support.h"

// A level with a fixed box, and the node all levels feed.
class BenchDWLevel : public DWNode {
    // The graph holds levels by their base class, so everything the glyph scene asks of a level
    // comes through the overrides below.
    CNODE_DECLARE_CLASS(BenchDWLevel)
public:
    BenchDWLevel() = default;
    explicit BenchDWLevel(QORIStream& in) : DWNode(in) {}
    QORString name() const override { return QORString("level"); }
    CNodeOp* make_op(int) override { return nullptr; }
    bool is_drawable() const override { return true; }
    // The index is ignored: the same stored box is the answer for any argument, so measuring a
    // level costs a copy and no drawing is read.
    BoundRect canvas_bounds(int) const override { return bounds; }
    // Filled in by GlyphRig right after the node is made, and before the first rebuild_scenes(),
    // which lays out the glyphs.
    BoundRect bounds;
};

// Overrides neither is_drawable() nor canvas_bounds(), so both come from DWNode; only the levels
// have a box of their own.
class BenchDWMix : public DWNode {
    CNODE_DECLARE_CLASS(BenchDWMix)
public:
    BenchDWMix() = default;
    explicit BenchDWMix(QORIStream& in) : DWNode(in) {}
    QORString name() const override { return QORString("mix"); }
    CNodeOp* make_op(int) override { return nullptr; }
};

// Returns a bare new node and keeps no pointer to it. The flag behind more is cleared when there
// is one, and null is accepted.
template <class T>
static CNode* make_bench_dw_node(CNodeGraph*, unsigned char* more) {
    if (more != nullptr) *more = 0;
    return new T;
}

// The factory named here must make the very class it is registered for, because GlyphRig::add
// casts its result to that class without a check.
CNODE_DEFINE_CLASS_COMMON(BenchDWLevel, "DWNode", -1, "BenchLevel", 20, true, 0, 1, 0, &make_bench_dw_node<BenchDWLevel>)
CNODE_DEFINE_CLASS_COMMON(BenchDWMix, "DWNode", -1, "BenchMix", 20, true, 1, 1, 0, &make_bench_dw_node<BenchDWMix>)

namespace {

constexpr int kFrames = 12;

// Lays boxes of 24 x 16 in rows of 50, at a pitch of 30 by 20, so neighbours never touch. The
// integer division picks the row: i = 51 is column 1 of row 1, with its minimum corner at (-720,
// -380). The peers use the same function, so both sides see the same layout.
QORRectangle level_rect(int i) {
    const double x = (i % 50) * 30.0 - 750, y = (i / 50) * 20.0 - 400;
    return QORRectangle(Vector2(x, y), Vector2(x + 24, y + 16));
}

// One graph with its canvas and view, built whole before timing starts. The nodes are made and
// connected first, then the view is given its display mode, and only then are the scenes built.
struct GlyphRig {
    explicit GlyphRig(int levels, bool light_box) {
        ensure_bench_app();
        scene.graph()->stop_type_checking();
        scene.xsheet()->adopt_frame_count(kFrames);
        canvas.set_canvas_size(Vector2(1920, 1080));
        // Puts canvas point (-960, -540) at the origin at scale 1, half the 1920 x 1080 size each
        // way. BM_GlyphScenePick adds the same 960 and 540 by hand, so the two must change
        // together.
        canvas.inq_root()->set_view(-960, -540, 1.0, false);
        auto* mix = add<BenchDWMix>();
        for (int i = 0; i < levels; ++i) {
            auto* l = add<BenchDWLevel>();
            l->bounds = BoundRect(level_rect(i));
            scene.graph()->connect(l->output_channel(0), mix->input_channel(0), false);
        }
        scene.graph()->set_output_node(mix);
        view = std::make_unique<DWView>(&scene, &canvas, 1);
        if (light_box) {
            SlotList frames;
            // Frames count from 1, so the light box shows 1 to 12.
            for (int f = 1; f <= kFrames; ++f) frames.add_slot(f);
            view->set_frame_set(frames);
            view->set_light_box_marks({mix->serial()});
            view->set_display_mode(DWView::kLightBox);
        }
        // This untimed build gives the pick its glyph tree, and gives the first timed rebuild old
        // scenes to delete like the later ones.
        view->rebuild_scenes();
        view->main_scene()->rendered_image()->set_rendering_enabled(false);
    }
    // The view was given the addresses of the scene and the canvas, so it goes before either of
    // them.
    ~GlyphRig() { view.reset(); }
    template <class T>
    T* add() {
        unsigned char more = 0;
        auto* n = static_cast<T*>(T::node_descriptor()->make_node(scene.graph(), &more));
        scene.graph()->add_node(n);
        return n;
    }
    DWWindowCanvas canvas;
    QORScene scene;
    std::unique_ptr<DWView> view;
};

void BM_GlyphSceneRebuild(benchmark::State& state) {
    GlyphRig rig(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        rig.view->rebuild_scenes();
        benchmark::DoNotOptimize(rig.view->main_scene());
    }
    // Counts node glyphs, the output node included: N = 100 in the light box is 101 * 12 = 1212 an
    // iteration.
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1) * (state.range(1) != 0 ? kFrames : 1));
}

void BM_GlyphSceneRebuildQGraphicsScenePeer(benchmark::State& state) {
    ensure_bench_app();
    const int n = static_cast<int>(state.range(0));
    const int scenes = state.range(1) != 0 ? kFrames : 1;
    QGraphicsScene gs;
    gs.setItemIndexMethod(QGraphicsScene::NoIndex);
    const QString name("level");
    for (auto _ : state) {
        // Deletes the items of the previous iteration inside the timing, as the rebuild does with
        // its old scenes.
        gs.clear();
        for (int s = 0; s < scenes; ++s) {
            // Runs to n inclusive: the extra rectangle stands in for the output node's glyph.
            for (int i = 0; i <= n; ++i) {
                const QORRectangle r = level_rect(i);
                gs.addRect(QRectF(r.min_x(), r.min_y(), r.width(), r.height()));
                gs.addSimpleText(name)->setPos(r.max_x(), r.max_y());
            }
        }
        benchmark::DoNotOptimize(gs.items().size());
    }
    state.SetItemsProcessed(state.iterations() * (n + 1) * scenes);
}

void BM_GlyphScenePick(benchmark::State& state) {
    GlyphRig rig(static_cast<int>(state.range(0)), false);
    GlyphCanvasRoot* root = rig.canvas.inq_root();
    GlyphCanvas cursor;
    cursor.set_root(root);
    // On the right side of the last level's box, in canvas units.
    const QORRectangle r = level_rect(static_cast<int>(state.range(0)) - 1);
    // For N = 100 the last box is column 49 of row 1, with its right edge at 744 and its middle at
    // -372, which gives the point (1704, 168).
    const Vector2 at(r.max_x() + 960, 0.5 * (r.min_y() + r.max_y()) + 540);
    for (auto _ : state) {
        // Starts afresh for each pick, and is the limit as well: a distance of 26 or more never
        // hits.
        double best = 26.0;
        Glyph* hit = nullptr;
        for (GlyphTreeWalker walk(cursor, GlyphTreeWalker::kAll); walk.has_current(); walk.next()) {
            const double d = walk.current()->pick_distance(at, 0, 0);
            // A negative distance is passed over, and on a tie the glyph walked first stays.
            if (d >= 0 && d < best) {
                best = d;
                hit = walk.current()->inq_current();
            }
        }
        benchmark::DoNotOptimize(hit);
    }
    // Counted per node, not per glyph walked, so the rate compares directly with the peer's.
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 1));
}

void BM_GlyphScenePickQGraphicsScenePeer(benchmark::State& state) {
    ensure_bench_app();
    const int n = static_cast<int>(state.range(0));
    QGraphicsScene gs;
    gs.setItemIndexMethod(QGraphicsScene::NoIndex);
    for (int i = 0; i <= n; ++i) {
        const QORRectangle r = level_rect(i);
        gs.addRect(QRectF(r.min_x(), r.min_y(), r.width(), r.height()));
    }
    const QORRectangle r = level_rect(n - 1);
    // In scene coordinates, hence without the view offset added in BM_GlyphScenePick.
    const QPointF at(r.max_x(), 0.5 * (r.min_y() + r.max_y()));
    for (auto _ : state) benchmark::DoNotOptimize(gs.items(at).size());
    state.SetItemsProcessed(state.iterations() * (n + 1));
}

}  // namespace

// All six pairs are run: the first argument is N, the second 0 for single display or 1 for the
// light box.
BENCHMARK(BM_GlyphSceneRebuild)->ArgsProduct({{100, 500, 2000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphSceneRebuildQGraphicsScenePeer)->ArgsProduct({{100, 500, 2000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphScenePick)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlyphScenePickQGraphicsScenePeer)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);
