#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "CNodeChannel.h"
#include "DWGlyph.h"
#include "AffineTestSupport.h"
#include "DWTestSupport.h"
#include "XSheet.h"
#include "Change.h"
#include "JobQueue.h"
#include "NodeDisabledChange.h"

using dwtest::Rig;
using dwtest::samples;
using imagetest::FlatSource;

namespace {

// The edit of a source's colour, as an editing window records a key write.
class ColourChange : public Change {
public:
    ColourChange(FlatSource* source, const QORColour& colour) : Change(false), source_(source), other_(colour) {}
    void apply() override { exchange(); }
    void revert() override { exchange(); }

private:
    void exchange() { std::swap(source_->colour, other_); }
    FlatSource* source_;
    QORColour other_;
};

FlatSource* flat(Rig& rig, CNode* into, const QORColour& c) {
    auto* f = imagetest::add_node<FlatSource>(*rig.scene.graph());
    f->covers = IntRect(IntVector2(0, 0), Rig::kWidth, Rig::kHeight);
    f->colour = c;
    rig.wire(f, into);
    return f;
}

// Takes the node out of the graph with its wires.
void remove(Rig& rig, CNode* node) {
    QORLinkedList wires(false);
    node->output_connections(wires);
    node->input_connections(wires);
    ListWalker w(wires);
    while (w.next() != nullptr) rig.scene.graph()->disconnect(static_cast<CNodeConnection*>(w.current()), false);
    rig.scene.graph()->remove_node(node);
    delete node;
}

}  // namespace

// UI edits interleaved with renders on the worker that run and are cancelled,
// each made the way the editing windows make it: recorded changes, graph edits
// (which stop the renders first) with the glyph scenes made again, selections
// mirrored between the canvas and the scene graph, and scene closes.
TEST(DrawingWindowRenderThreads, EditsInterleavedWithRendersAndCancels) {
    Rig rig;
    rig.scene.xsheet()->adopt_frame_count(10);
    auto* layers = rig.add<imagetest::Layers>();
    rig.wire(layers, rig.camera);
    FlatSource* keyed = flat(rig, layers, QORColour(1.0, 0.0, 0.0, 1.0, true));
    FlatSource* switched = flat(rig, layers, QORColour(0.0, 0.0, 0.5, 0.5, true));
    std::vector<FlatSource*> added;
    rig.make_view().set_render_settings(RenderSettings{false, true, 0, true, false}, 3);
    std::mt19937 random(84);
    int collected = 0;
    for (int i = 0; i < 500; ++i) {
        switch (i % 6) {
            case 0:
                rig.scene.graph()->record_change(new ColourChange(keyed, QORColour((i % 7) / 7.0, 0.0, 0.0, 1.0, true)));
                rig.view->mark_render_needed();
                break;
            case 1:
                rig.scene.graph()->record_change(new NodeDisabledChange({switched}, !switched->disabled()));
                rig.view->request_update(false);
                break;
            case 2:
                added.push_back(flat(rig, layers, QORColour(0.0, 0.25, 0.0, 0.25, true)));
                rig.view->mark_render_needed();
                // The glyph scenes are made again from the changed graph.
                rig.view->rebuild_scenes();
                break;
            case 3:
                if (!added.empty()) {
                    remove(rig, added.back());
                    added.pop_back();
                    rig.view->mark_render_needed();
                    rig.view->rebuild_scenes();
                }
                break;
            case 4:
                rig.view->main_scene()->rendered_image()->restart(random() % 2 == 0);
                if (DWGlyph* g = rig.view->main_scene()->glyph_of(keyed)) {
                    // A pick in the canvas selects the node in the scene graph, and back.
                    if (keyed->is_selected()) {
                        g->deselect();
                        g->reset_pick();
                    } else {
                        g->select(0);
                    }
                }
                if (i % 12 == 4) {
                    switched->set_selected(!switched->is_selected());
                    rig.scene.graph()->selection_changed();
                }
                break;
            case 5:
                if (i % 60 == 5) {
                    // The scene's window closes and opens again.
                    rig.view->cancel_renders();
                    rig.make_view(1 + i % 10).set_render_settings(RenderSettings{false, true, 0, true, false}, 3);
                }
                break;
        }
        rig.view->update();
        for (int t = static_cast<int>(random() % 3); t > 0; --t) {
            if (rig.view->timer_tick()) ++collected;
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 400));
        }
        // One job per window, never more than one render of it pending.
        DWRenderJob* job = rig.image().job();
        if (job != nullptr) {
            EXPECT_LE(job->state(), Job::kCancelled);
        }
    }
    EXPECT_GT(collected, 0);
    ASSERT_TRUE(rig.settle(10000));
    QORPixmap* p = rig.image().image();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(samples(*p, 3, 3)[3], 255);
}
