// The registration op in an evaluation: its reduction factor, its output at
// either working scale, the empty output of a mismatched ordering, and its
// drawing-provider sections left balanced.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CDataImage.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "CNodeEvaluation.h"
#include "Column.h"
#include "CNodeGraph.h"
#include "CNodeReg.h"
#include "CNodeRegOp.h"
#include "DrawingProvider.h"
#include "ImageDataTestNodes.h"
#include "QORPixmap.h"
#include "RegColumn.h"
#include "OrderColumn.h"
#include "RegPlugin.h"
#include "StreamRoundTrip.h"
#include "XSheet.h"

namespace {

TEST(RegOp, ReductionFactor) {
    struct Case {
        int w, h;
        Vector2 p0, p1, p2;
        int expected;
    } cases[] = {
        {100, 100, {0, 0}, {0, 100}, {100, 100}, 1},   // shown at its size
        {100, 100, {0, 0}, {0, 25}, {50, 25}, 2},      // the smaller quotient wins
        {100, 100, {0, 0}, {0, 10}, {10, 10}, 10},
        {100, 100, {0, 0}, {0, 400}, {400, 400}, 1},   // enlarged: never below 1
        {100, 100, {0, 0}, {0, 0.5}, {30, 0.5}, 1},    // a side truncated to 0
        {100, 100, {0, 0}, {0, 20}, {0.9, 20}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(CNodeRegOp::reduction(c.w, c.h, c.p0, c.p1, c.p2), c.expected);
}

struct OpScene {
    OpScene() {
        CDataImage::info();
        reg_plugin_start_up();
        graph.stop_type_checking();
        unsigned char result = 1;
        node = static_cast<CNodeReg*>(CNodeReg::node_descriptor()->make_node(nullptr, &result));
        graph.add_node(node);
        // A consumer downstream: a node without an output is not evaluated.
        auto* sink = imagetest::add_node<imagetest::Layers>(graph);
        graph.connect(node->output_channel(0), sink->input_channel(0), false);
    }
    imagetest::FlatSource* overlay(const QORColour& colour, const IntRect& covers, int type = kRegOverlay,
                                   bool composite = true) {
        auto* f = imagetest::add_node<imagetest::FlatSource>(graph);
        f->colour = colour;
        f->covers = covers;
        graph.connect(f->output_channel(0), node->input_channel(1), true);
        node->update_names(false);
        // A new image input comes in as an effect, not composited.
        const int i = static_cast<int>(node->input_types().size()) - 1;
        node->change_input_type(i, type);
        node->change_composite(i, composite);
        return f;
    }
    std::unique_ptr<QORPixmap> render(int mode, const BoundIntRect& region) {
        CNodeEvaluation e(kDataImage, node, 0);
        return render_in(e, mode, region);
    }
    // Another frame of an evaluation kept between frames, as playback keeps one.
    std::unique_ptr<QORPixmap> render_in(CNodeEvaluation& e, int mode, const BoundIntRect& region) {
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        if (d == nullptr) return nullptr;
        d->set_transform(1, true, false, mode, Matrix44(), region);
        e.prepare();
        e.generate(nullptr);
        return std::unique_ptr<QORPixmap>(d->take_image());
    }
    CNodeGraph graph;
    CNodeReg* node = nullptr;
};

TEST(RegOp, OverlaysStackAtEitherScaleWithBalancedSections) {
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        OpScene s;
        s.overlay(QORColour(1.0, 0.0, 0.0, 1.0, true), IntRect(IntVector2(0, 0), 4, 8));
        testing::internal::CaptureStderr();
        std::unique_ptr<QORPixmap> out = s.render(mode, BoundIntRect(IntRect(IntVector2(0, 0), 8, 8)));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Mismatched lock/unlocked calls to Drawing Provider"), std::string::npos) << err;
        EXPECT_FALSE(drawing_provider_locked());
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->width(), 8);
        EXPECT_EQ(out->height(), 8);
        // The overlay covers the left half, opaque red; the right half stays clear.
        EXPECT_EQ(out->row(4)[4 * 1 + 0], 255);
        EXPECT_EQ(out->row(4)[4 * 1 + 3], 255);
        EXPECT_EQ(out->row(4)[4 * 6 + 3], 0);
    }
}

TEST(RegOp, AnImageInputShowsOnlyAsACompositedOverlay) {
    struct Case {
        int type;
        bool composite;
        int alpha;
    } cases[] = {
        {kRegOverlay, true, 255},
        {kRegOverlay, false, 0},  // composite flag clear: not drawn
        {kRegEffect, true, 0},    // an effect colours drawings only, never the result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.composite);
        OpScene s;
        s.overlay(QORColour(0.0, 0.0, 1.0, 1.0, true), IntRect(IntVector2(0, 0), 8, 8), c.type, c.composite);
        std::unique_ptr<QORPixmap> out = s.render(1, BoundIntRect(IntRect(IntVector2(0, 0), 8, 8)));
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->row(3)[4 * 3 + 3], c.alpha);
        EXPECT_FALSE(drawing_provider_locked());
    }
}

// The op keeps the types and flags it read between frames: an edit to them,
// or a new track, made between two frames of one evaluation shows at once.
TEST(RegOp, HeldTypesAndFlagsFollowEditsBetweenFrames) {
    enum Edit { kNone, kCompositeOff, kTypeToEffect, kRawCompositeOff, kArraysReplaced, kTrackReplaced };
    const struct {
        Edit edit;
        const char* what;
        int alpha;
    } cases[] = {
        {kNone, "untouched", 255},
        {kCompositeOff, "composite flag cleared", 0},
        {kTypeToEffect, "type changed to an effect", 0},
        {kRawCompositeOff, "flag cleared as an undo does", 0},
        {kArraysReplaced, "both arrays replaced", 0},
        {kTrackReplaced, "Reg track replaced by one with the flag off", 0},
    };
    const BoundIntRect region(IntRect(IntVector2(0, 0), 8, 8));
    for (const auto& c : cases) {
        OpScene s;
        s.overlay(QORColour(0.0, 1.0, 0.0, 1.0, true), IntRect(IntVector2(0, 0), 8, 8));
        CNodeEvaluation e(kDataImage, s.node, 0);
        std::unique_ptr<QORPixmap> before = s.render_in(e, 1, region);
        ASSERT_NE(before, nullptr) << c.what;
        ASSERT_EQ(before->row(3)[4 * 3 + 3], 255) << c.what;
        RegSubColumn* track = s.node->reg_track();
        switch (c.edit) {
            case kNone: break;
            case kCompositeOff: s.node->change_composite(0, false); break;
            case kTypeToEffect: s.node->change_input_type(0, kRegEffect); break;
            case kRawCompositeOff: track->set_composite_raw(0, false); break;
            case kArraysReplaced: track->set_arrays({kRegOverlay}, {false}); break;
            case kTrackReplaced: {
                auto* fresh = new RegSubColumn(*track);
                fresh->set_composite_raw(0, false);
                Column* column = s.node->column();
                delete column->remove_sub_column(track);
                fresh->set_id(1);
                column->add_sub_column(fresh, nullptr);
                break;
            }
        }
        std::unique_ptr<QORPixmap> after = s.render_in(e, 1, region);
        ASSERT_NE(after, nullptr) << c.what;
        EXPECT_EQ(after->row(3)[4 * 3 + 3], c.alpha) << c.what;
    }
}

// The op keeps its reading over the frames it holds for: an edit of either
// track, their place in the column or the node's inputs, made between two
// frames of one evaluation at frames the reading kept would still cover,
// shows at the next frame as the node reads it afresh.
TEST(RegOp, HeldReadingFollowsEveryEditBetweenFrames) {
    struct Fixture {
        OpScene& s;
        ChangeManager& manager;
        RegKeyCell* reg_key;      // at frame 1, linking input 1 to input 0
        OrderKeyCell* order_key;  // at frame 1, input 1 on top
        std::unique_ptr<RegSubColumn> replacement;  // the Reg track, without links
    };
    using Step = void (*)(Fixture&);
    auto none = [](Fixture&) {};
    auto replace_reg = [](Fixture& f) {
        Column* column = f.s.node->column();
        delete column->remove_sub_column(f.s.node->reg_track());
        f.replacement->set_id(1);
        column->add_sub_column(f.replacement.release(), nullptr);
    };
    const struct {
        const char* what;
        Step before;  // ahead of the first frame
        Step edit;
    } cases[] = {
        {"links changed", none, [](Fixture& f) { f.reg_key->reg_data()->set_links(ReggingLinks()); }},
        {"link added, undone",
         [](Fixture& f) {
             f.manager.clear();
             f.reg_key->reg_data()->add_link_with_undo(0, 1);
         },
         [](Fixture& f) { f.manager.undo(); }},
        {"Reg key removed", none, [](Fixture& f) { delete f.s.node->reg_track()->remove_key_cell(f.reg_key); }},
        {"Reg key's stored length set", none, [](Fixture& f) { f.reg_key->set_stored_length(2); }},
        {"Order key's frame set", none, [](Fixture& f) { f.order_key->set_frame(7); }},
        {"ordering changed", none, [](Fixture& f) { f.order_key->order_data()->set_ordering(QOROrdering(2)); }},
        {"Order track's id changed", none, [](Fixture& f) { f.s.node->order_track()->set_id(5); }},
        {"Reg track replaced", none, replace_reg},
        {"Reg track replaced by one read back",
         [](Fixture& f) {
             auto back = roundtrip::round_trip<RegSubColumn>(true, f.replacement.get());
             ASSERT_NE(back.object, nullptr);
             f.replacement = std::move(back.object);
         },
         replace_reg},
        {"names changed", none,
         [](Fixture& f) {
             QORStringDArray three(3);
             f.s.node->set_names(three);
         }},
    };
    const BoundIntRect region(IntRect(IntVector2(0, 0), 8, 8));
    for (const auto& c : cases) {
        OpScene s;
        ChangeManager manager(20);
        ChangeRecorder recorder(manager);
        XSheet sheet;
        sheet.set_recorder(&recorder);
        sheet.add_column(s.node->column(), nullptr);
        s.overlay(QORColour(1.0, 0.0, 0.0, 1.0, true), IntRect(IntVector2(0, 0), 8, 8));
        s.overlay(QORColour(0.0, 0.0, 1.0, 1.0, true), IntRect(IntVector2(0, 0), 8, 8));
        Fixture f{s, manager, dynamic_cast<RegKeyCell*>(s.node->reg_track()->make_key_at(1)),
                  dynamic_cast<OrderKeyCell*>(s.node->order_track()->make_key_at(1)), nullptr};
        ReggingLinks links;
        links.add_link(1, 0);
        f.reg_key->reg_data()->set_links(links);
        QOROrdering swapped(2);
        swapped.move(1, 0);
        f.order_key->order_data()->set_ordering(swapped);
        f.replacement = std::make_unique<RegSubColumn>(*s.node->reg_track());
        f.replacement->find_key(1)->set_data(new RegCellData());
        c.before(f);
        CNodeEvaluation e(kDataImage, s.node, 0);
        auto* d = dynamic_cast<CDataImage*>(e.result_data());
        ASSERT_NE(d, nullptr);
        auto* op = dynamic_cast<CNodeRegOp*>(e.root());
        ASSERT_NE(op, nullptr);
        auto read_at = [&](int frame) {
            d->set_transform(frame, true, false, 1, Matrix44(), region);
            e.prepare();
        };
        // The entries and links, as the op holds them or the node gives them.
        auto text = [](const QOROrdering* o, const ReggingLinks* l) {
            std::string t;
            for (int i = 0; o != nullptr && i < o->count(); ++i) t += std::to_string(o->at(i)) + " ";
            t += "|";
            for (int i = 0; l != nullptr && i < l->count(); ++i)
                t += " " + std::to_string(l->link_at(i).to) + "<" + std::to_string(l->link_at(i).from);
            return t;
        };
        auto wanted = [&](int frame) {
            const CNodeRegBase::FrameReading r = s.node->CNodeRegBase::read_frame(frame);
            return text(r.ordering, r.links);
        };
        read_at(3);
        const std::string before = text(op->ordering(), op->links());
        ASSERT_EQ(before, wanted(6)) << c.what << ": frame 6 reads as frame 3 before the edit";
        c.edit(f);
        read_at(6);
        ASSERT_NE(wanted(6), before) << c.what << ": the edit changes frame 6";
        EXPECT_EQ(text(op->ordering(), op->links()), wanted(6)) << c.what;
        sheet.set_recorder(nullptr);
    }
}

TEST(RegOp, NoInputsGiveAnEmptyOutput) {
    OpScene s;
    std::unique_ptr<QORPixmap> out = s.render(1, BoundIntRect(IntRect(IntVector2(0, 0), 8, 8)));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(drawing_provider_locked());
}

}  // namespace
