// A rotation handle dragged on the canvas while the window's quick and final
// renders run on the worker and restart: every key write is made under the
// evaluation lock, as the sheet's key edits make it, and the renders read the
// rotation's track under the same lock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "CNodeAffineNodes.h"
#include "CurveToolkit.h"
#include "DWPathEditor.h"
#include "DWPathNodeEditors.h"
#include "GlyphCanvas.h"
#include "PathChanges.h"
#include "PathTestSupport.h"
#include "QORMessage.h"
#include "XSheet.h"
#include "DWHandleGlyphs.h"
#include "DWHandleNodeEditors.h"
#include "DWEditorHost.h"
#include "DWTestSupport.h"
#include "DWTransformEditorRegistrar.h"
#include "EvaluationLock.h"
#include "JobQueue.h"
#include "MoveColumn.h"
#include "NumericKeyEdit.h"
#include "NumericSubColumn.h"

namespace {

int edit_threads_filed = 0;

// The sheet's key edit as it stands for these tracks: the value keyed under the lock.
bool edit_threads_key(SubColumn* track, int frame, double, double new_value, bool file, const char*) {
    EvaluationLockHold hold;
    if (file) ++edit_threads_filed;
    return key_position(track, frame, new_value);
}

// The drag's own host: the view makes its glyph scenes again as the graph
// changes, and the drag outlives them.
struct EditThreadsHost : DWEditorHost {
    int frame() const override { return 1; }
    void begin_drawing_update(int) override {}
    void end_drawing_update() override {}
    void commit(const char*) override {}
    QORRectangle camera_rect() const override { return QORRectangle(); }
};

// The sheet's path records, made under the lock as the sheet window makes them.
bool edit_threads_path(SubColumn* path, const Squidge* curve, bool remove) {
    EvaluationLockHold hold;
    return file_move_path_change(dynamic_cast<NumericSubColumn*>(path), curve, remove);
}
bool edit_threads_link(SubColumn* path, KeyCell* key, long bead, bool link) {
    EvaluationLockHold hold;
    return file_path_key_bead_change(dynamic_cast<NumericSubColumn*>(path), dynamic_cast<PathKeyCell*>(key), bead, link);
}
BaseCell* edit_threads_key_data(SubColumn* track, int frame) {
    EvaluationLockHold hold;
    KeyCell* k = track->find_key(frame);
    return k != nullptr && k->frame() == frame ? k : nullptr;
}

struct EditThreadsSheetHost : EditThreadsHost {
    void commit(const char* message) override {
        if (sheet != nullptr) sheet->commit_changes(QORMessage(message));
    }
    XSheet* sheet = nullptr;
};

}  // namespace

TEST(NodeEditRenderThreads, PathKnotAndMarkerDragsWriteBackWhileRendersRunAndRestart) {
    KeyEditServices services;
    services.path_squidge = &edit_threads_path;
    services.bead_link = &edit_threads_link;
    services.key_data = &edit_threads_key_data;
    install_key_edit_services(services);

    dwtest::Rig rig;
    ChangeManager manager(1000);
    ChangeRecorder recorder(manager);
    rig.scene.xsheet()->set_recorder(&recorder);
    auto* layers = rig.add<imagetest::Layers>();
    // Made with its tracks, as the node-type menu makes it.
    auto* move = new CNodeTranslate;
    rig.scene.graph()->add_node(move);
    auto* source = imagetest::add_node<imagetest::FlatSource>(*rig.scene.graph());
    source->covers = IntRect(IntVector2(-20, -20), 40, 40);
    source->colour = QORColour(0.0, 1.0, 0.0, 1.0, true);
    rig.wire(source, layers);
    rig.wire(layers, move);
    rig.wire(move, rig.camera);
    move->move_track()->set_mode(MoveColumn::kPath);
    if (move->column()->parent() == nullptr) rig.scene.xsheet()->add_column(move->column(), nullptr);
    auto* path = dynamic_cast<PathSubColumn*>(move->move_track()->path_track());
    ASSERT_NE(path, nullptr);
    PathNumericColumnPolicy& policy = *path->path_policy();
    SetSquidge* curve = pathtest::polygon(*policy.curves(), {{0, 0}, {30, 0}, {60, 0}}, false);
    pathtest::path_key(*path, 1, pathtest::bead(policy, *curve, 0, 0.25));
    rig.make_view().set_render_settings(RenderSettings{false, true, 0, true, false}, 3);

    EditThreadsSheetHost host;
    host.sheet = rig.scene.xsheet();
    DWTranslateEditor editor(&host, move);
    ASSERT_NE(editor.path_editor()->working_set(), nullptr);
    CurveToolkit curves(nullptr, GlyphCanvas(), editor.path_editor()->working_set());
    SetSquidge* working = static_cast<SetSquidge*>(editor.path_editor()->working_set()->squidges().head()->object());
    Knot* knot = working->head()->next();
    std::mt19937 random(94);
    int gestures = 0;
    for (int i = 1; i <= 300; ++i) {
        ASSERT_TRUE(curves.move_knot(knot, Vector2(30, i * 0.1)));
        if (i % 20 == 0) {
            curves.finish_edit("");
            ++gestures;
            // A marker placed at the frame takes the key from its old marker.
            ASSERT_NE(curves.add_marker(Vector2(10 + i % 40, 0), 50), nullptr);
            curves.finish_edit("");
            ++gestures;
        }
        if (i % 50 == 0) rig.view->main_scene()->rendered_image()->restart(random() % 2 == 0);
        rig.view->update();
        for (int t = static_cast<int>(random() % 3); t > 0; --t) {
            rig.view->timer_tick();
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        }
    }
    curves.finish_edit("");  // the last marker's gesture ended: nothing left to file
    EXPECT_EQ(manager.count(), gestures) << "one step per gesture";
    EXPECT_NEAR(static_cast<SetSquidge*>(policy.curves()->squidges().head()->object())->head()->next()->point().y, 30,
                1e-9);
    ASSERT_TRUE(rig.settle(10000));
    rig.scene.xsheet()->set_recorder(nullptr);
    install_key_edit_services(KeyEditServices());
}

TEST(NodeEditRenderThreads, ARotateDragOf500MovesKeysWhileRendersRunAndRestart) {
    static DWTransformEditorRegistrar registrar;
    KeyEditServices services;
    services.set_numeric = &edit_threads_key;
    install_key_edit_services(services);
    edit_threads_filed = 0;

    dwtest::Rig rig;
    auto* layers = rig.add<imagetest::Layers>();
    auto* turn = rig.add<CNodeRotate>();
    auto* source = imagetest::add_node<imagetest::FlatSource>(*rig.scene.graph());
    source->covers = IntRect(IntVector2(-20, -20), 40, 40);
    source->colour = QORColour(1.0, 0.0, 0.0, 1.0, true);
    rig.wire(source, layers);
    // A level beside it gives the handle its box.
    auto* level = rig.add<dwtest::ChainNode>();
    level->level = true;
    level->bounds = BoundRect(QORRectangle(Vector2(-20, -20), Vector2(20, 20)));
    rig.wire(level, layers);
    rig.wire(layers, turn);
    rig.wire(turn, rig.camera);
    rig.make_view().set_render_settings(RenderSettings{false, true, 0, true, false}, 3);
    auto* handle = dynamic_cast<DWRotateGlyph*>(rig.view->main_scene()->glyph_of(turn));
    ASSERT_NE(handle, nullptr) << "the registrar's editor gives the rotation its handle";
    ASSERT_FALSE(handle->box().is_empty());

    std::mt19937 random(93);
    int collected = 0;
    // The handle's editor, as the glyph drives it: live moves, then the release.
    EditThreadsHost host;
    DWRotateNodeEditor editor(&host, turn);
    for (int i = 1; i <= 500; ++i) {
        editor.set_angle(false, 0.0, i * 0.002);
        if (i % 50 == 0) rig.view->main_scene()->rendered_image()->restart(random() % 2 == 0);
        rig.view->update();
        for (int t = static_cast<int>(random() % 3); t > 0; --t) {
            if (rig.view->timer_tick()) ++collected;
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        }
        // Never more than one render of the window pending.
        if (DWRenderJob* job = rig.image().job()) {
            EXPECT_LE(job->state(), Job::kCancelled);
        }
    }
    editor.set_angle(true, 0.0, 1.0);
    EXPECT_EQ(edit_threads_filed, 1) << "the release files the drag once";
    EXPECT_NEAR(turn->angle_at(1), 1.0, 1e-9);
    EXPECT_GT(collected, 0);
    ASSERT_TRUE(rig.settle(10000));
    install_key_edit_services(KeyEditServices());
}
