/*
 * Tests the sample and on-off columns, and the node that lets its input through only where an
 * on-off track is on. The column tests place keys with keys_at and then ask the track about single
 * frames. The node tests link a FrameSource to the on-off node in an OnOffGraph and evaluate one
 * frame at a time. The source writes the frame of its request into its result, so the text that
 * arrives at the output shows what was asked. It also logs requests in a static list, which
 * OnOffGraph::at empties before each evaluation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BaseCellList.h"
#include "CNodeDescriptor.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodeOnOff.h"
#include "CNodeOp.h"
#include "ClassManager.h"
#include "ColumnsTestSupport.h"
#include "QORIStream.h"
#include "SampleSubColumn.h"
#include "StreamRoundTrip.h"

namespace {

using coltest::SheetTrack;

// Keys at the frames in the mode, each with the step.
template <class T>
void keys_at(T& track, std::initializer_list<int> frames, int mode, int step = 1) {
    for (int f : frames) {
        KeyCell* k = track.make_key_at(f);
        k->set_interpolation_mode(mode);
        k->set_step(step);
    }
}

TEST(SampleColumn, SamplesDownToTheStep) {
    SheetTrack<SampleSubColumn> s;
    EXPECT_EQ(s.track->title(), QORString(""));
    EXPECT_EQ(s.track->sampled_frame(7), 7) << "no key governs the frame";
    keys_at(*s.track, {1}, kKeyInterpolate, 3);
    std::vector<int> sampled;
    // Frames are counted from the key and rounded down to a whole step: frame 6 is 5 past the key
    // at 1, 5 rounds down to 3, so it samples 1 + 3 = 4.
    for (int f = 1; f <= 7; ++f) sampled.push_back(s.track->sampled_frame(f));
    EXPECT_EQ(sampled, (std::vector<int>{1, 1, 1, 4, 4, 4, 7}));
    EXPECT_EQ(s.track->step_at(1), 3);
    EXPECT_EQ(s.track->step_at(2), 1) << "inside the stretch, not at its start";
    EXPECT_EQ(s.track->title(), QORString("3"));
    EXPECT_EQ(s.track->type_code(), 23);
}

TEST(SampleColumn, EachKeyCountsFromItsOwnFrame) {
    SheetTrack<SampleSubColumn> s;
    keys_at(*s.track, {1}, kKeyInterpolate, 2);
    keys_at(*s.track, {10}, kKeyInterpolate, 5);
    // Counted from the key's place in the list (2), frame 10 would go back to 7,
    // inside the first key's stretch.
    const struct {
        int frame, sampled;
    } rows[] = {{9, 9}, {10, 10}, {11, 10}, {14, 10}, {15, 15}, {3, 3}, {4, 3}};
    // Frame 14 is 4 past the second key, less than its step of 5, so it stays at 10, while 15
    // starts the next step. Frame 4 is 3 past the first key, which rounds down to 2 and gives 3.
    for (const auto& r : rows) EXPECT_EQ(s.track->sampled_frame(r.frame), r.sampled) << r.frame;
    // The title shows the first key's step, with dots now that a second key has a different one.
    EXPECT_EQ(s.track->title(), QORString("2..."));
    // A step of 0 leaves the frame alone.
    s.track->find_key(10)->set_step(0);
    // With the step of 5 still set, frame 13 would go back to 10.
    EXPECT_EQ(s.track->sampled_frame(13), 13);
}

TEST(SampleColumn, KeysInterpolateOnly) {
    SampleKeyCell k;
    EXPECT_EQ(k.mode(), kKeyInterpolate);
    EXPECT_NE(k.fairing(), nullptr);
    // The two key classes accept opposite modes: sample keys take only interpolation, on-off keys
    // only hold and own frame.
    EXPECT_TRUE(k.allows_interpolation(kKeyInterpolate));
    EXPECT_FALSE(k.allows_interpolation(kKeyHold));
    EXPECT_FALSE(k.allows_interpolation(kKeyOwnFrame));
    OnOffKeyCell o;
    EXPECT_FALSE(o.allows_interpolation(kKeyInterpolate));
    EXPECT_TRUE(o.allows_interpolation(kKeyHold));
    EXPECT_TRUE(o.allows_interpolation(kKeyOwnFrame));
    EXPECT_EQ(o.type_code(), 19);
}

TEST(OnOffColumn, OnWhereItShowsACell) {
    SheetTrack<OnOffSubColumn> s;
    EXPECT_EQ(s.track->title(), QORString("Off"));
    keys_at(*s.track, {5}, kKeyHold);
    s.track->find_key(5)->set_hold_length(3);
    ASSERT_EQ(s.track->find_key(5)->length(), 3);
    std::vector<int> on;
    for (int f = 1; f <= 12; ++f)
        if (s.track->is_on(f)) on.push_back(f);
    // The hold length counts the frames after the key's own, so a length of 3 at frame 5 covers
    // four frames, 5 to 8.
    EXPECT_EQ(on, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(s.track->title(), QORString("Off..."));
    keys_at(*s.track, {1}, kKeyOwnFrame);
    // The title follows the start of the track: a key at frame 1 turns it to On, and the dots go
    // although the key at 5 remains.
    EXPECT_EQ(s.track->title(), QORString("On"));
}

TEST(SampleAndOnOff, RoundTripsInBothCodecs) {
    // These columns stand alone instead of in a SheetTrack, so their header cells are made here
    // before the first key is added.
    SampleSubColumn sample;
    sample.make_header_cells();
    keys_at(sample, {1, 9}, kKeyInterpolate, 4);
    OnOffSubColumn onoff;
    onoff.make_header_cells();
    keys_at(onoff, {3}, kKeyOwnFrame);
    for (bool binary : {false, true}) {
        auto s = roundtrip::round_trip<SampleSubColumn>(binary, &sample);
        ASSERT_EQ(s.error, 0);
        ASSERT_NE(s.object, nullptr);
        EXPECT_EQ(s.object->step_at(9), 4);
        EXPECT_STREQ(s.object->keys().head()->class_name(), "SampleKeyCell");
        auto o = roundtrip::round_trip<OnOffSubColumn>(binary, &onoff);
        ASSERT_EQ(o.error, 0);
        ASSERT_NE(o.object, nullptr);
        EXPECT_TRUE(o.object->is_on(3));
        // Off at 4 shows that the own-frame mode was read back too; a hold could have run on past
        // frame 3.
        EXPECT_FALSE(o.object->is_on(4));
    }
}

// Data of the tests: the frame asked for, and what was made.
class FrameData : public CData {
public:
    CDataTypeInfo* type_info() const override { return info(); }
    int type() const override { return kDataImage; }
    int frame() const override { return frame_; }
    void copy_request_from(const CData& other) override { frame_ = other.frame(); }
    // -1 marks a cleared request; the source answers it with an empty result.
    void reset_request() override { frame_ = -1; }
    void release_result() override { result.clear(); }
    // Only the result text is handed over; the receiver keeps its own frame, and data of another
    // type is left untouched.
    void pass_result_to(CData& other, ProgressMonitor*) override {
        if (auto* o = dynamic_cast<FrameData*>(&other)) o->result = result;
    }
    static CDataTypeInfo* info() {
        // Made on the first call and kept for the life of the process. OnOffGraph calls info() for
        // this effect before it makes its nodes.
        static CDataTypeInfo* record =
            new CDataTypeInfo("CDataImage", "BG/OL", kDataImage, [] { return static_cast<CData*>(new FrameData); },
                              true, true);
        return record;
    }
    int frame_ = -1;
    std::string result;
};

// A source that makes "made@frame" for every frame it is asked for, and
// counts the requests it saw.
class FrameSource : public CNode {
    CNODE_DECLARE_CLASS(FrameSource)
public:
    FrameSource() = default;
    explicit FrameSource(QORIStream& in) : CNode(in) {}
    QORString name() const override { return QORString("source"); }
    CNodeOp* make_op(int) override;
    // Shared by the sources of all graphs, so entries from an earlier evaluation stay until the
    // list is cleared.
    static inline std::vector<int> requests;
};

class FrameSourceOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void generate_data(ProgressMonitor*) override {
        auto* d = dynamic_cast<FrameData*>(own_data());
        if (d == nullptr) return;
        // Logged before the frame is looked at, so cleared requests are recorded as well: -1
        // enters the list though its result is empty.
        FrameSource::requests.push_back(d->frame());
        d->result = d->frame() >= 0 ? "made@" + std::to_string(d->frame()) : "";
    }
};

CNodeOp* FrameSource::make_op(int) { return new FrameSourceOp(this); }

CNode* make_source(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new FrameSource;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(FrameSource, "CNode", -1, "Frames", 30, false, 0, 1, kDataImage, &make_source)

namespace {

struct OnOffGraph {
    OnOffGraph() {
        FrameData::info();
        graph.stop_type_checking();
        unsigned char result = 1;
        source = FrameSource::node_descriptor()->make_node(nullptr, &result);
        node = static_cast<CNodeOnOff*>(CNodeOnOff::node_descriptor()->make_node(nullptr, &result));
        EXPECT_EQ(result, 0);
        graph.add_node(source);
        graph.add_node(node);
        graph.connect(source->output_channel(0), node->input_channel(0), false);
        graph.set_output_node(node);
    }
    // The result at the frame and the frames the source was asked for.
    std::string at(int frame, bool disabled = false) {
        FrameSource::requests.clear();
        node->set_disabled(disabled);
        CNodeEvaluation e(kDataImage, node, 0);
        auto* out = dynamic_cast<FrameData*>(e.result_data());
        // A text of its own, because an empty string already means that the node is off at the
        // frame.
        if (out == nullptr) return "<no result>";
        // The frame has to be in the output data before prepare and generate run, since the
        // request starts from there.
        out->frame_ = frame;
        e.prepare();
        e.generate(nullptr);
        return out->result;
    }
    CNodeGraph graph;
    CNode* source;
    CNodeOnOff* node;
};

TEST(OnOffNode, DescriptorAndTrack) {
    CNodeDescriptor* d = CNodeOnOff::node_descriptor();
    EXPECT_EQ(d->menu_name(), QORString("OnOff"));
    EXPECT_EQ(d->base_name(), QORString("DWNode"));
    EXPECT_EQ(d->input_count(), 1);
    EXPECT_EQ(d->output_count(), 1);
    EXPECT_EQ(d->category(), 0);
    EXPECT_FALSE(d->hidden());
    // The class manager must find the very same descriptor under the class name, not an equal one.
    EXPECT_EQ(ClassManager::instance()->inq_descriptor("CNodeOnOff"), d);
    OnOffGraph g;
    ASSERT_NE(g.node->on_off_track(), nullptr);
    EXPECT_EQ(QORString(*g.node->on_off_track()->name()), QORString("OnOff"));
    EXPECT_EQ(g.node->on_off_track()->id(), 1);
    EXPECT_TRUE(g.node->is_structural());
    EXPECT_EQ(g.node->type_id(), g.node->type_id());
}

TEST(OnOffNode, PassesItsInputOnlyWhereItIsOn) {
    OnOffGraph g;
    // Empty: off everywhere, and the source gets only cleared requests.
    for (int f : {1, 5, 40}) {
        EXPECT_EQ(g.at(f), "") << f;
        // There may be no requests at all; those that do arrive must carry no frame.
        for (int asked : FrameSource::requests) EXPECT_EQ(asked, -1);
    }
    keys_at(*g.node->on_off_track(), {5}, kKeyHold);
    g.node->on_off_track()->find_key(5)->set_hold_length(3);
    const struct {
        int frame;
        const char* result;
    } rows[] = {{4, ""}, {5, "made@5"}, {8, "made@8"}, {9, ""}};
    // Frames 4 and 9 lie just outside the stretch of 5 to 8, so both of its edges are tested.
    for (const auto& r : rows) EXPECT_EQ(g.at(r.frame), r.result) << r.frame;
    // A disabled node hands the request on as it came.
    EXPECT_EQ(g.at(9, true), "made@9");
}

}  // namespace

namespace {

TEST(OnOffNode, ReadsBackAsItsOwnClassAndCopiesWithItsOwnTrack) {
    unsigned char result = 1;
    // No graph takes part here, so the test itself owns the node, and likewise the copy.
    std::unique_ptr<CNode> node(CNodeOnOff::node_descriptor()->make_node(nullptr, &result));
    auto* onoff = static_cast<CNodeOnOff*>(node.get());
    keys_at(*onoff->on_off_track(), {2}, kKeyOwnFrame);
    std::unique_ptr<QORObject> copy(node->copy());
    auto* twin = dynamic_cast<CNodeOnOff*>(copy.get());
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(twin->on_off_track(), nullptr);
    // With a shared track, a key changed in one node would change the other as well.
    EXPECT_NE(twin->on_off_track(), onoff->on_off_track());
    EXPECT_TRUE(twin->on_off_track()->is_on(2));
    EXPECT_FALSE(twin->on_off_track()->is_on(3));
    for (bool binary : {false, true}) {
        auto back = roundtrip::round_trip<CNodeOnOff>(binary, node.get());
        ASSERT_EQ(back.error, 0) << binary;
        ASSERT_NE(back.object, nullptr);
        EXPECT_STREQ(back.object->class_name(), "CNodeOnOff");
        EXPECT_EQ(back.object->type_id(), node->type_id());
    }
}

}  // namespace
