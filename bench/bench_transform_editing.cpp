// A rotation handle dragged on the drawing window's canvas:
//   RotateHandleDrag: 10,000 pointer moves of one drag through the glyph
//     canvas's drag of the handle (its damage area), the glyph, its editor and
//     the key edit (the rotation's angle keyed at the window's frame, live,
//     then filed once at the release); beside QGraphicsItem::setRotation
//     on a group of the same shapes (the box and its tag) in a QGraphicsScene,
//     each move followed by the group's scene bounds. As ours keys the angle
//     on every move (a change record made, applied and dropped, the track's
//     node and its one watcher told) and files one record at the release, the
//     peer's move is a QUndoCommand made, redone and dropped, writing the
//     angle into a keyed value, its rotation change signalled to two
//     listeners; the release pushes one command onto a QUndoStack.
#include <benchmark/benchmark.h>

#include <QGraphicsObject>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMap>
#include <QUndoCommand>
#include <QUndoStack>
#include <cmath>
#include <memory>

#include "AffineNodeLibrary.h"
#include "CNodeAffineNodes.h"
#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "DWCanvas.h"
#include "DWGlyphScene.h"
#include "DWHandleGlyphs.h"
#include "DWNode.h"
#include "DWRenderedImageGlyph.h"
#include "DWTransformEditorRegistrar.h"
#include "DWView.h"
#include "GlyphCanvas.h"
#include "GlyphCanvasRoot.h"
#include "QORScene.h"
#include "bench_support.h"

// A level with a fixed box.
class XformBenchLevel : public DWNode {
    CNODE_DECLARE_CLASS(XformBenchLevel)
public:
    XformBenchLevel() = default;
    explicit XformBenchLevel(QORIStream& in) : DWNode(in) {}
    QORString name() const override { return QORString("level"); }
    CNodeOp* make_op(int) override { return nullptr; }
    bool is_drawable() const override { return true; }
    BoundRect canvas_bounds(int) const override { return BoundRect(QORRectangle(Vector2(-120, -80), Vector2(120, 80))); }
};

static CNode* make_xform_bench_level(CNodeGraph*, unsigned char* more) {
    if (more != nullptr) *more = 0;
    return new XformBenchLevel;
}

CNODE_DEFINE_CLASS_COMMON(XformBenchLevel, "DWNode", -1, "XformBenchLevel", 20, true, 0, 1, 0, &make_xform_bench_level)

namespace {

constexpr int kMoves = 10000;
constexpr double kStep = 0.0001;  // radians a move

// A level turned by a rotation node, shown by a drawing-window view whose
// rendering is off (the drag's own work on the user-interface thread).
struct XformBenchRig {
    XformBenchRig() {
        ensure_bench_app();
        AffineNodeLibrary::install();
        static DWTransformEditorRegistrar registrar;
        scene.graph()->stop_type_checking();
        canvas.set_canvas_size(Vector2(1920, 1080));
        canvas.inq_root()->set_view(-960, -540, 1.0, false);
        unsigned char more = 0;
        level = static_cast<XformBenchLevel*>(XformBenchLevel::node_descriptor()->make_node(scene.graph(), &more));
        scene.graph()->add_node(level);
        turn = static_cast<CNodeRotate*>(CNodeRotate::node_descriptor()->make_node(scene.graph(), &more));
        scene.graph()->add_node(turn);
        scene.graph()->connect(level->output_channel(0), turn->input_channel(0), false);
        scene.graph()->set_output_node(turn);
        view = std::make_unique<DWView>(&scene, &canvas, 1);
        view->rebuild_scenes();
        view->main_scene()->rendered_image()->set_rendering_enabled(false);
        handle = dynamic_cast<DWRotateGlyph*>(view->main_scene()->glyph_of(turn));
    }
    ~XformBenchRig() { view.reset(); }
    DWWindowCanvas canvas;
    QORScene scene;
    std::unique_ptr<DWView> view;
    XformBenchLevel* level = nullptr;
    CNodeRotate* turn = nullptr;
    DWRotateGlyph* handle = nullptr;
};

Matrix44 xform_bench_turn(double a) {
    Matrix33 m;
    m.set_rotation_about(a, Vector2(0, 0));
    return Matrix44(m);
}

void BM_RotateHandleDrag(benchmark::State& state) {
    XformBenchRig rig;
    if (rig.handle == nullptr) {
        state.SkipWithError("no rotation handle");
        return;
    }
    std::unique_ptr<GlyphCanvas> path(rig.view->main_scene()->path_to({rig.turn}));
    if (path == nullptr) {
        state.SkipWithError("no path to the handle");
        return;
    }
    path->update();
    for (auto _ : state) {
        rig.handle->pick_distance(Vector2(120, 0), 0, 0);
        // As the canvas drags it: each step previews (the glyph's hook keys the
        // angle live and its damage area is worked out), the end applies.
        path->begin_drag();
        for (int i = 1; i <= kMoves; ++i) path->drag_to(xform_bench_turn(i * kStep));
        path->end_drag_to(xform_bench_turn(kMoves * kStep));
        benchmark::DoNotOptimize(rig.turn->angle_at(1));
    }
    if (std::fabs(rig.turn->angle_at(1) - state.iterations() * kMoves * kStep) > 1e-6 * state.iterations())
        state.SkipWithError("the drag did not key the angle");
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_RotateHandleDrag)->Name("TransformEditing/RotateHandleDrag")->Unit(benchmark::kMillisecond);

// The handle group as a graphics object: its rotation is a property with a
// change signal. Its bounds are its members', kept as a group keeps them.
class PeerHandleGroup : public QGraphicsObject {
public:
    void add(QGraphicsItem* member) {
        member->setParentItem(this);
        bounds_ = childrenBoundingRect();
    }
    QRectF boundingRect() const override { return bounds_; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QRectF bounds_;
};

// The angle keyed at a frame and shown by the group's rotation.
class PeerSetAngle : public QUndoCommand {
public:
    PeerSetAngle(QMap<int, double>& keys, PeerHandleGroup* group, int frame, double from, double to)
        : QUndoCommand(QStringLiteral("Rotate")), keys_(keys), group_(group), frame_(frame), from_(from), to_(to) {}
    void redo() override { set(to_); }
    void undo() override { set(from_); }

private:
    void set(double degrees) {
        keys_[frame_] = degrees;
        group_->setRotation(degrees);
    }
    QMap<int, double>& keys_;
    PeerHandleGroup* group_;
    int frame_;
    double from_, to_;
};

void BM_RotateHandleDragQGraphicsItemPeer(benchmark::State& state) {
    ensure_bench_app();
    constexpr double kDegrees = 180 / 3.141592653589793;
    QGraphicsScene scene;
    auto* group = new PeerHandleGroup;
    group->add(new QGraphicsRectItem(-120, -80, 240, 160));
    group->add(new QGraphicsRectItem(120, 80, 40, 14));  // the tag
    scene.addItem(group);
    QMap<int, double> keys;
    QUndoStack undo;
    constexpr int kFrame = 1;
    // As the node and the track's watcher are told of the changed key.
    bool modified = false;
    double seen = 0;
    QObject::connect(group, &QGraphicsObject::rotationChanged, [&] { modified = true; });
    QObject::connect(group, &QGraphicsObject::rotationChanged, [&] { seen = keys.value(kFrame); });
    double sum = 0;
    for (auto _ : state) {
        const double start = keys.value(kFrame);
        for (int i = 1; i <= kMoves; ++i) {
            PeerSetAngle(keys, group, kFrame, start, start + i * kStep * kDegrees).redo();
            sum += group->sceneBoundingRect().width();
        }
        undo.push(new PeerSetAngle(keys, group, kFrame, start, start + kMoves * kStep * kDegrees));
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(seen);
    benchmark::DoNotOptimize(modified);
    if (std::fabs(keys.value(kFrame) - state.iterations() * kMoves * kStep * kDegrees) > 1e-6 * state.iterations())
        state.SkipWithError("the drag did not key the angle");
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_RotateHandleDragQGraphicsItemPeer)
    ->Name("TransformEditing/RotateHandleDragQGraphicsItemPeer")
    ->Unit(benchmark::kMillisecond);

}  // namespace
