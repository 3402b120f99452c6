/*
 * Runs the registration nodes inside a real node graph and sheet, with undo recording where a test
 * needs it. Wiring an input renames the node's layers, and links and types are expected to follow
 * those names; key edits on the column's tracks then decide what the node reads at a frame. Track
 * watchers carry such edits back to the node as a not-saved state. Further tests stream nodes out
 * and in, copy them, undo their changes and delete them while their column lives on in the sheet.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AffineNodeLibrary.h"
#include "BuiltinPluginProvider.h"
#include "CNodeAffineNodes.h"
#include "CNodeReg.h"
#include "CNodeReg2.h"
#include "CNodeRegBlur.h"
#include "CNodeRegMatte.h"
#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "ClassManager.h"
#include "Column.h"
#include "CompositorTestSupport.h"
#include "MoveColumn.h"
#include "NumericSubColumn.h"
#include "OrderColumn.h"
#include "QORColour.h"
#include "RecordingAlerts.h"
#include "RegColumn.h"
#include "RegPlugin.h"
#include "SampleSubColumn.h"
#include "StreamRoundTrip.h"
#include "XSheet.h"

namespace {

using testsupport::TestFilter;
using testsupport::TestSource;

QORStringDArray names_of(std::initializer_list<const char*> list) {
    // The array is sized once from the list and then filled by index, so the names keep the order
    // in which they were written.
    QORStringDArray a(static_cast<int>(list.size()));
    int i = 0;
    for (const char* n : list) a.elements[i++] = QORString(n);
    return a;
}

std::vector<std::string> texts(const QORStringDArray& names) {
    std::vector<std::string> v;
    for (int i = 0; i < names.size; ++i) v.emplace_back(names.elements[i].c_str());
    return v;
}

// A registration node of type T in a sheet with an undo history.
template <class T>
struct RegNodeScene {
    // The start-up calls come first because node_descriptor() and make_node() are used a few lines
    // later. The recorder is set on the sheet before the node's column is added, so the column
    // joins a sheet that already has an undo history.
    RegNodeScene() : recorder(manager) {
        testsupport::register_test_data_types();
        reg_plugin_start_up();
        graph.stop_type_checking();
        sheet.set_recorder(&recorder);
        unsigned char result = 1;
        node = static_cast<T*>(T::node_descriptor()->make_node(nullptr, &result));
        sheet.add_column(node->column(), nullptr);
        graph.add_node(node);
    }
    // Members are destroyed in reverse order, graph first and then sheet, while the recorder is
    // still alive. Detaching it here keeps that teardown out of the undo history.
    ~RegNodeScene() { sheet.set_recorder(nullptr); }
    template <class N = TestSource>
    N* add(const char* label) {
        auto* n = new N();
        n->label = QORString(label);
        n->create_channels();
        graph.add_node(n);
        return n;
    }
    // Sources are taken from their output 0, and channel picks the input on the receiving node.
    // Wiring several sources to the same channel adds connections in call order, which is the
    // order their layers get.
    void wire(CNode* from, CNode* to, int channel) {
        graph.connect(from->output_channel(0), to->input_channel(channel), true);
    }
    void wire(CNode* from, int channel) { wire(from, node, channel); }

    // Must stay above recorder, which is constructed from it and has to be destroyed before it.
    ChangeManager manager{20};
    ChangeRecorder recorder;
    XSheet sheet;
    CNodeGraph graph;
    T* node;
};

TEST(RegNodes, Descriptors) {
    reg_plugin_start_up();
    const struct {
        CNodeDescriptor* d;
        const char* menu;
        int inputs;
        // The expected value of hidden(): Reg is the one node of the four that is kept hidden.
        bool flag;
    } rows[] = {
            {CNodeReg::node_descriptor(), "Reg", 2, true},
            {CNodeReg2::node_descriptor(), "Register To", 3, false},
            {CNodeRegMatte::node_descriptor(), "Reg Matte", 2, false},
            {CNodeRegBlur::node_descriptor(), "Reg Blur", 1, false},
    };
    for (const auto& r : rows) {
        ASSERT_NE(r.d, nullptr) << r.menu;
        EXPECT_EQ(r.d->menu_name(), QORString(r.menu));
        EXPECT_EQ(r.d->category(), 41) << r.menu;
        EXPECT_EQ(r.d->input_count(), r.inputs) << r.menu;
        EXPECT_EQ(r.d->output_count(), 1) << r.menu;
        EXPECT_EQ(r.d->hidden(), r.flag) << r.menu;
        // The lookup by class name must return this very descriptor, not an equal copy, because
        // the addresses are compared.
        EXPECT_EQ(ClassManager::instance()->inq_descriptor(r.d->name().c_str()), r.d) << r.menu;
    }
    // The base class has no row above, yet it must still be found by name.
    EXPECT_NE(ClassManager::instance()->inq_descriptor("CNodeRegBase"), nullptr);
    EXPECT_NE(find_data_type(kDataDrawing), nullptr);
    EXPECT_NE(BuiltinPluginTable::instance().at(BuiltinPlugin::RegistrationLibrary), nullptr);
}

TEST(RegNodes, InputsAreNamedAfterTheirLeaves) {
    RegNodeScene<CNodeReg> s;
    // level -> transform -> node: "level via transform".
    auto* transform = s.add<TestFilter>("transform");
    s.wire(s.add("level"), transform, 0);
    s.wire(transform, 0);
    // drawing and matte -> reg matte -> node: only the drawing side counts.
    unsigned char result = 1;
    CNode* matte = CNodeRegMatte::node_descriptor()->make_node(nullptr, &result);
    s.graph.add_node(matte);
    s.wire(s.add("drawing"), matte, 0);
    s.wire(s.add("matte image"), matte, 1);
    s.wire(matte, 0);
    s.wire(s.add("overlay"), 1);
    const std::vector<std::string> expected = {"level via transform", "drawing via ", "overlay"};
    std::vector<std::string> got = texts(s.node->names());
    // Three names come from two channels: two connections on input 0, in the order they were
    // wired, followed by the overlay on input 1.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], expected[0]);
    // The name is checked by how it starts and by the absence of the matte's label, so the text
    // after "via" is left open.
    EXPECT_EQ(got[1].rfind("drawing", 0), 0u) << got[1];
    EXPECT_EQ(got[1].find("matte image"), std::string::npos) << got[1];
    EXPECT_EQ(got[2], expected[2]);
    QORString none;
    // Index 9 lies beyond the three layers. The call must cope with it by returning null and
    // putting a placeholder in the name.
    EXPECT_EQ(s.node->input_source(9, &none, nullptr), nullptr);
    EXPECT_EQ(none, QORString("(no node)"));
    // The overlay is a layer of its own but not a drawing input, hence two here against three
    // types below, where it has type 3.
    EXPECT_EQ(s.node->drawing_input_count(), 2);
    EXPECT_EQ(s.node->input_types(), (std::vector<int>{0, 0, 3}));
}

TEST(RegNodes, RegRenameKeepsLinksByNameAndReportsLostOnes) {
    RecordingAlerts alerts;
    ScopedAlertHandler guard(&alerts);
    RegNodeScene<CNodeReg> s;
    s.wire(s.add("A"), 0);
    s.wire(s.add("B"), 0);
    auto* key = dynamic_cast<RegKeyCell*>(s.node->reg_track()->make_key_at(1));
    // Links layer 1 (B) to layer 0 (A) through the undoable path, which also has to reach the
    // node's watcher.
    key->reg_data()->add_link_with_undo(1, 0);
    EXPECT_TRUE(s.node->not_saved()) << "the watcher heard of the edit";
    // The layers go from A, B to A, B, C. Both ends of the link keep their names, so it survives
    // and no alert is raised.
    s.wire(s.add("C"), 0);
    EXPECT_TRUE(s.node->links_at(1).has_link(1, 0));
    EXPECT_TRUE(alerts.texts.empty());
    // Removes the connection of A, leaving B and C. The link between B and A has lost one end, so
    // it is dropped and reported. It must not be carried over by index, which would turn it into a
    // link between C and B.
    s.graph.disconnect(s.node->input_channel(0)->connection(0), true);
    EXPECT_EQ(s.node->links_at(1).count(), 0);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_NE(alerts.texts[0].find(QORMessage("regnode/OneKeyCell").text.c_str()), std::string::npos);
}

TEST(RegNodes, WritingAnUnsavedRegistrationWarnsOncePerNode) {
    RecordingAlerts alerts;
    ScopedAlertHandler guard(&alerts);
    // Unconnected: a node read alone would hold the sources it was wired to.
    RegNodeScene<CNodeReg> s;
    s.node->set_names(names_of({"A"}));
    const std::string clean = roundtrip::write_object(true, s.node);
    EXPECT_TRUE(alerts.texts.empty());
    // Marks the track as modified without changing a key, so the warning can come from this state
    // alone.
    s.node->reg_track()->set_modified(true);
    const std::string written = roundtrip::write_object(true, s.node);
    EXPECT_FALSE(written.empty()) << "the node is still written";
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.titles[0], std::string(QORMessage("base/Warning").text.c_str()));
    // A message key that cannot be resolved would leave this marker in the alert text.
    EXPECT_EQ(alerts.texts[0].find("[Unknown:"), std::string::npos);
    auto back = roundtrip::round_trip<CNodeReg>(true, s.node);
    ASSERT_EQ(back.error, 0);
    ASSERT_NE(back.object, nullptr);
    // The unsaved state travels with the stream: the node read back is still out of date, as the
    // one written was.
    EXPECT_TRUE(back.object->not_saved());
    EXPECT_EQ(texts(back.object->names()), (std::vector<std::string>{"A"}));
}

// The chain runs from the input up to the source through every transform on
// the way, the one nearest the source applied first; its inverse undoes it.
TEST(RegNodes, ChainTransformAndItsInverseCancel) {
    AffineNodeLibrary::install();
    RegNodeScene<CNodeReg> s;
    unsigned char result = 1;
    auto* turn = static_cast<CNodeTransform*>(CNodeTransform::node_descriptor()->make_node(nullptr, &result));
    auto* move = static_cast<CNodeTranslate*>(CNodeTranslate::node_descriptor()->make_node(nullptr, &result));
    s.graph.add_node(turn);
    s.graph.add_node(move);
    // A quarter turn and a doubling about (10, 0), then a move by (5, 5); then a move by (7, -2).
    ASSERT_TRUE(key_position(turn->angle_track(), 1, 90));
    ASSERT_TRUE(key_position(turn->scale_track(), 1, 2));
    ASSERT_TRUE(key_position(turn->center_track(), 1, 10, 0));
    ASSERT_TRUE(key_position(turn->move_track(), 1, 5, 5));
    ASSERT_TRUE(key_position(move->move_track(), 1, 7, -2));
    s.wire(s.add("A"), turn, 0);
    s.wire(turn, move, 0);
    s.wire(move, 0);

    // The arguments are the layer, the frame and whether the inverse is wanted. Frame 1 is where
    // the keys above were set.
    const Matrix44 chain = s.node->chain_transform(0, 1, false);
    const Matrix44 inverse = s.node->chain_transform(0, 1, true);
    // Traced for (11, 0): its offset from the centre is (1, 0), turned to (0, 1) and doubled to
    // (0, 2), which gives (10, 2). The first move makes that (15, 7) and the second (22, 5).
    // Applying the last move first would shift the point before it is turned and end elsewhere.
    const struct {
        Vector2 source, placed;
    } points[] = {{{10, 0}, {22, 3}}, {{11, 0}, {22, 5}}, {{10, 1}, {20, 3}}, {{0, 0}, {22, -17}}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.source.x) + "," + std::to_string(p.source.y));
        const Vector2 placed = project_point(chain, p.source);
        EXPECT_NEAR(placed.x, p.placed.x, 1e-9);
        EXPECT_NEAR(placed.y, p.placed.y, 1e-9);
        const Vector2 back = project_point(inverse, p.placed);
        EXPECT_NEAR(back.x, p.source.x, 1e-9);
        EXPECT_NEAR(back.y, p.source.y, 1e-9);
    }
    // The product is tested in both orders and over the full 4 x 4 matrix, which also covers
    // entries that the projected points do not exercise.
    for (const Matrix44& m : {multiply(chain, inverse), multiply(inverse, chain)})
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.at(r, c), r == c ? 1.0 : 0.0, 1e-12) << r << c;
}

// A registration track of a derived class: the exact-type path misses it,
// the full cast still finds it.
class DerivedRegTrack : public RegSubColumn {};

// What the op reads per frame follows the column through edits made between
// reads, and the one-call reading matches the separate calls, as it does at
// every frame it says it holds for.
TEST(RegNodes, FrameReadingFollowsTheColumnBetweenReads) {
    enum Edit { kNone, kMoveOrderFirst, kRenameReg, kDeleteReg, kPlainTrackInRegsPlace, kDerivedTrackInRegsPlace };
    const struct {
        Edit edit;
        const char* what;
        bool reg_track;
        int links_from_3;
    } cases[] = {
        {kNone, "untouched", true, 1},
        {kMoveOrderFirst, "Order moved before Reg", true, 1},
        {kRenameReg, "Reg renamed", true, 1},
        {kDeleteReg, "Reg deleted", false, 0},
        {kPlainTrackInRegsPlace, "a plain track with Reg's id", false, 0},
        {kDerivedTrackInRegsPlace, "a derived Reg track with Reg's id", true, 1},
    };
    for (const auto& c : cases) {
        RegNodeScene<CNodeReg> s;
        s.wire(s.add("A"), 0);
        s.wire(s.add("B"), 0);
        auto* key = dynamic_cast<RegKeyCell*>(s.node->reg_track()->make_key_at(3));
        key->reg_data()->add_link_with_undo(1, 0);
        QOROrdering swapped(2);
        // Moves entry 1 to the front, so the order becomes 1, 0. With its key at frame 5, the
        // readings at frames 1 and 3 must still see the plain order.
        swapped.move(1, 0);
        dynamic_cast<OrderKeyCell*>(s.node->order_track()->make_key_at(5))->order_data()->set_ordering(swapped);
        // A reading before the edit, as a kept evaluation makes one.
        (void)s.node->read_frame(3);
        Column* column = s.node->column();
        SubColumn* reg = s.node->get_sub_column(1);
        // Removing a track hands it back to the caller, who deletes it. The replacement takes over
        // id 1, since the node looks for its Reg track by that id; a null track leaves the place
        // empty.
        auto replace_reg = [&](SubColumn* track) {
            delete column->remove_sub_column(reg);
            if (track == nullptr) return;
            track->set_id(1);
            column->add_sub_column(track, nullptr);
        };
        switch (c.edit) {
            case kNone: break;
            // This changes the position of the tracks but not their ids, so a lookup that relied
            // on position would now pick the wrong one.
            case kMoveOrderFirst: column->move_sub_column(s.node->order_track(), nullptr); break;
            case kRenameReg: reg->set_name(QORString("Renamed")); break;
            case kDeleteReg: replace_reg(nullptr); break;
            // The id matches but the type does not, so reg_track() must give null instead of a
            // miscast pointer.
            case kPlainTrackInRegsPlace: replace_reg(new SubColumn()); break;
            case kDerivedTrackInRegsPlace: {
                auto* derived = new DerivedRegTrack();
                // The new track starts without the old one's content, so it needs its arrays for
                // two layers and its own key at frame 3 with the same link before the readings can
                // match.
                derived->set_arrays({kRegInkPaint, kRegInkPaint}, {true, true});
                replace_reg(derived);
                ReggingLinks links;
                links.add_link(1, 0);
                dynamic_cast<RegKeyCell*>(derived->make_key_at(3))->reg_data()->set_links(links);
                break;
            }
        }
        EXPECT_EQ(s.node->reg_track() != nullptr, c.reg_track) << c.what;
        if (c.edit == kDerivedTrackInRegsPlace) {
            EXPECT_EQ(s.node->reg_track(), s.node->get_sub_column(1)) << c.what;
        }
        // Frame 1 lies before the first key, frame 3 is on the Reg key, and frame 5 is on the
        // Order key while the Reg key of frame 3 is still held.
        for (int frame : {1, 3, 5}) {
            const CNodeRegBase::FrameReading fast = s.node->read_frame(frame);
            // The qualified name calls the base class's version directly, giving a reference
            // result for the same frame.
            const CNodeRegBase::FrameReading general = s.node->CNodeRegBase::read_frame(frame);
            EXPECT_EQ(fast.ordering, general.ordering) << c.what << " at " << frame;
            EXPECT_EQ(fast.links, general.links) << c.what << " at " << frame;
            EXPECT_EQ(fast.input_types, general.input_types) << c.what << " at " << frame;
            EXPECT_EQ(fast.composite_flags, general.composite_flags) << c.what << " at " << frame;
            // The link counts from its key onwards: none at frame 1, one at 3 and still one at 5,
            // unless the Reg track is gone.
            EXPECT_EQ(fast.links->count(), frame >= 3 ? c.links_from_3 : 0) << c.what << " at " << frame;
            EXPECT_EQ(fast.ordering->at(0), frame == 5 ? 1 : 0) << c.what << " at " << frame << ": the Order track";
            EXPECT_EQ(fast.input_types->empty(), !c.reg_track) << c.what;
            // Without a Reg track the span of the reading is not checked.
            if (!c.reg_track) continue;
            ASSERT_TRUE(fast.first <= frame && frame <= fast.last) << c.what << " at " << frame;
            // The reading claims to hold from first to last. Clipping that to 0 to 8 keeps the
            // loop short however wide the span is, and still crosses the keys at 3 and 5, where a
            // span that is too long would be caught.
            for (int g = std::max(fast.first, 0); g <= std::min(fast.last, 8); ++g) {
                const CNodeRegBase::FrameReading there = s.node->CNodeRegBase::read_frame(g);
                EXPECT_EQ(there.ordering, fast.ordering) << c.what << " at " << g << ", read at " << frame;
                EXPECT_EQ(there.links, fast.links) << c.what << " at " << g << ", read at " << frame;
            }
        }
    }
}

TEST(RegisterTo, LayerNamesLinksAndTheSingleRegisteredDrawing) {
    RegNodeScene<CNodeReg2> s;
    s.wire(s.add("X"), 1);
    s.wire(s.add("Y"), 1);
    // Layer 0 is reserved for the registered drawing and is named even while nothing is wired to
    // it, so the ordinary inputs start at layer 1.
    EXPECT_EQ(texts(s.node->names()), (std::vector<std::string>{"Reg level", "X", "Y"})) << "channel 0 empty";
    EXPECT_EQ(s.node->links_at(1).count(), 0);
    s.wire(s.add("R"), 0);
    EXPECT_EQ(texts(s.node->names()), (std::vector<std::string>{"Reg level R", "X", "Y"}));
    EXPECT_FALSE(s.node->accepts_input_connection(0)) << "one registered drawing";
    EXPECT_TRUE(s.node->accepts_input_connection(1));
    EXPECT_EQ(s.node->composite_flags(), (std::vector<bool>{true, false, false})) << "one flag per layer";
    // Input 2's track shows a cell at frame 4: R is registered to it there.
    auto* track = new OnOffSubColumn();
    // The number given is one more than the layer's index: Y is layer 2 and uses 3.
    s.node->add_sub_column(3, track, QORString("Y"));
    // A hold length of 1 ends the cell after frame 4, which is why frame 9 has no link below.
    track->make_key_at(4)->set_hold_length(1);
    const ReggingLinks links = s.node->links_at(4);
    ASSERT_EQ(links.count(), 1);
    EXPECT_TRUE(links.has_link(2, 0));
    EXPECT_EQ(s.node->links_at(9).count(), 0);
}

TEST(RegisterTo, TypeChangesAreRecordedAndUndone) {
    RegNodeScene<CNodeReg2> s;
    for (const char* n : {"A", "B"}) s.wire(s.add(n), 1);
    // Drops what building the scene recorded, so is_recording() below speaks of the type changes
    // alone.
    s.manager.clear();
    int invalidated = 0;
    // Counts the change notices sent through the Order track, which is how a type change tells
    // listeners that their frames are stale.
    struct Counter : SubColumnWatcher {
        Counter(SubColumn* sub, int* n) : SubColumnWatcher(sub, next_column_watcher_id(), nullptr), n_(n) {}
        void frames_changed(int, int) override { ++*n_; }
        int* n_;
    } counter(s.node->order_track(), &invalidated);
    s.node->order_track()->add_watcher(&counter);

    // Layer 2 already has type 0, so this must neither send a notice nor open an undo step.
    s.node->change_input_type(2, 0);
    EXPECT_EQ(invalidated, 0) << "the same type builds nothing";
    EXPECT_FALSE(s.manager.is_recording());
    s.node->change_input_type(2, 1);
    EXPECT_EQ(s.node->input_types()[2], 1);
    EXPECT_GT(invalidated, 0);
    EXPECT_TRUE(s.manager.is_recording());
    // Closes the open recording into a step that undo() can take back.
    s.recorder.commit_unnamed();
    s.manager.undo();
    EXPECT_EQ(s.node->input_types()[2], 0);
    s.manager.redo();
    EXPECT_EQ(s.node->input_types()[2], 1);
    const int before = invalidated;
    // Layer 0 has a fixed type: the request is ignored and no notice is sent.
    s.node->set_input_type(0, 3);
    EXPECT_EQ(s.node->input_types()[0], 0) << "level 0 stays an ink-and-paint drawing";
    EXPECT_EQ(invalidated, before);
}

TEST(RegisterTo, LevelTracksMarkTheRegistrationOutOfDateOnce) {
    // Runs once with a single key edit and once with the whole track invalidated, as both must
    // mark the node.
    for (bool whole : {false, true}) {
        RegNodeScene<CNodeReg2> s;
        s.wire(s.add("R"), 0);
        s.wire(s.add("X"), 1);
        auto* track = new OnOffSubColumn();
        s.node->add_sub_column(2, track, QORString("X"));
        // Called after the track is added, so that the new track is among those watched. R has no
        // track of its own here, which leaves a count of one.
        s.node->rebuild_level_watchers();
        EXPECT_EQ(s.node->level_watcher_count(), 1);
        s.manager.clear();
        ASSERT_FALSE(s.node->not_saved());
        if (whole) {
            track->invalidate_all();
        } else {
            track->make_key_at(3);
        }
        EXPECT_TRUE(s.node->not_saved()) << whole;
        EXPECT_TRUE(s.manager.is_recording()) << whole;
        ASSERT_NE(s.node->column()->colour(), nullptr);
        // The out-of-date state also shows on the column, whose colour now has a red of 2/3.
        EXPECT_NEAR(s.node->column()->colour()->red(), 2.0 / 3, 1e-6);
        s.recorder.commit_unnamed();
        // The node is already marked, so a further edit adds no step, and the single undo below is
        // enough to bring back the saved state.
        track->changed_at(5);
        EXPECT_FALSE(s.manager.is_recording()) << "already out of date: nothing recorded";
        s.manager.undo();
        EXPECT_FALSE(s.node->not_saved()) << whole;
    }
}

TEST(RegisterTo, ADeletedNodeLeavesNoWatcherOnTheTracksThatStay) {
    XSheet sheet;
    auto* node = new CNodeReg2();
    node->create_channels();
    Column* column = node->column();
    sheet.add_column(column, nullptr);
    auto* track = new OnOffSubColumn();
    node->add_sub_column(2, track, QORString("X"));
    node->set_names(names_of({"X"}));
    node->rebuild_level_watchers();
    ASSERT_EQ(track->watchers().size(), 1u);
    node->rebuild_level_watchers();
    EXPECT_EQ(track->watchers().size(), 1u) << "a rebuild replaces the watchers";
    // The sheet owns the column and the column its tracks, so the track outlives the node. A
    // watcher left on it would be called through a dangling pointer at the next edit.
    delete node;  // the column stays with the sheet
    EXPECT_TRUE(track->watchers().empty());
    track->invalidate_all();  // reaches no watcher of the deleted node
}

TEST(RegisterTo, RoundTripAndCopyKeepTypesAndState) {
    RegNodeScene<CNodeReg2> s;
    for (const char* n : {"A", "B"}) s.wire(s.add(n), 1);
    s.node->change_input_type(2, 3);
    // Nodes are written with their column in a sheet.
    RegNodeScene<CNodeReg2> loose;
    loose.node->set_names(names_of({"A", "B"}));
    loose.node->set_input_type(2, 3);
    for (bool binary : {false, true}) {
        // Two names were set but three come back, because layer 0 is part of the list. That is
        // also why index 2 above sets the type of B.
        auto back = roundtrip::round_trip<CNodeReg2>(binary, loose.node);
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_EQ(texts(back.object->names()), (std::vector<std::string>{"Reg level", "A", "B"}));
        EXPECT_EQ(back.object->input_types(), (std::vector<int>{0, 0, 3}));
        EXPECT_EQ(back.object->not_saved(), loose.node->not_saved());
    }
    // Set by hand so that the copy is seen to carry the state over, not to start from a default.
    s.node->set_not_saved(true);
    std::unique_ptr<QORObject> copy(s.node->copy());
    auto* twin = dynamic_cast<CNodeReg2*>(copy.get());
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(twin->not_saved());
}

// The node's own part as each stream version held it: level types from 143 on,
// the not-saved flag from 145 on. (A whole older stream would need every class
// of the scene in its older form.)
class ReadingRegisterTo : public CNodeReg2 {
public:
    using CNodeReg2::read_fields;
};

// ReadingRegisterTo makes read_fields() callable here, so the bytes can be built by hand and read
// without the header of a whole object.
TEST(RegisterTo, OlderStreamsReadTheFieldsTheirVersionHeld) {
    struct Case {
        int version;
        std::vector<int> types;
        bool not_saved;
    };
    // Streams before 145 hold no flag and read back as not saved; the 145 case writes 0 and must
    // read back as saved.
    const Case cases[] = {
        {142, {0, 0, 0}, true},  // untyped drawings, not saved
        {143, {0, 1, 3}, true},
        {144, {0, 1, 3}, true},
        {145, {0, 1, 3}, false},
    };
    const QORStringDArray inputs = names_of({"A", "B"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        for (bool binary : {false, true}) {
            const std::string bytes = roundtrip::write(binary, [&](QOROStream& out) {
                // The stream holds the input names without "Reg level", which reading puts in
                // front. The types are written for all three layers, including layer 0.
                out << static_cast<const QORObject*>(&inputs);
                if (c.version >= 143)
                    for (int t : {0, 1, 3}) out << t;
                if (c.version >= 145) out << 0;
                out << 77;  // what follows the node
            });
            roundtrip::Reading r(bytes);
            ReadingRegisterTo node;
            node.read_fields(r.in, c.version);
            int next = 0;
            // Reading one int too few or too many would return something other than 77 here, or
            // set the stream's error.
            r.in >> next;
            EXPECT_EQ(r.in.error(), 0) << binary;
            EXPECT_EQ(next, 77) << binary << ": read exactly its own fields";
            EXPECT_EQ(texts(node.names()), (std::vector<std::string>{"Reg level", "A", "B"}));
            EXPECT_EQ(node.input_types(), c.types) << binary;
            EXPECT_EQ(node.not_saved(), c.not_saved) << binary;
        }
    }
}

}  // namespace
