// A rotation handle dragged on the canvas while the window's quick and final
// renders run on the worker and restart: every key write is made under the
// evaluation lock, as the sheet's key edits make it, and the renders read the
// rotation's track under the same lock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "CNodeAffineNodes.h"
#include "DWHandleGlyphs.h"
#include "DWHandleNodeEditors.h"
#include "DWEditorHost.h"
#include "AffineTestSupport.h"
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

}  // namespace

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
