// The image node library at start-up, the output node and the camera part
// nodes: their descriptors, old stream layouts, the old camera's column, their
// matrices and the workers that carry them upstream.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CDataImage.h"
#include "CNodeAffineTransform.h"
#include "CNodeCameraParts.h"
#include "CNodeEvaluation.h"
#include "CNodeGraph.h"
#include "CNodePassOp.h"
#include "CNodePremultiply.h"
#include "CNodeRostrum.h"
#include "ClassManager.h"
#include "Column.h"
#include "ImageLibTestSupport.h"
#include "ImageNodeLibrary.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "StandInCNode.h"
#include "StreamRoundTrip.h"
#include "SubColumnWatcher.h"

namespace {

// Runs the start-up before each test, so that a test finds the classes registered whichever order
// the tests run in. The once guard in image_nodes_start_up is what makes the repeated calls
// acceptable.
class ImageLibrary : public testing::Test {
protected:
    void SetUp() override { image_nodes_start_up(); }
};
using OutputNode = ImageLibrary;
using CameraParts = ImageLibrary;

// Null both for an unknown name and for a class whose descriptor is not a node descriptor.
CNodeDescriptor* descriptor_of(const char* name) {
    return dynamic_cast<CNodeDescriptor*>(ClassManager::instance()->inq_descriptor(name));
}

// A node made by class name, as a stream or a dropped type makes it.
std::unique_ptr<CNode> make_by_name(const char* name) {
    CNodeDescriptor* d = descriptor_of(name);
    if (d == nullptr) return nullptr;
    // Starts at 1 so that a factory which never reports success by writing 0 counts as failed; the
    // node it made is then deleted along with n.
    unsigned char result = 1;
    std::unique_ptr<CNode> n(d->make_node(nullptr, &result));
    return result == 0 ? std::move(n) : nullptr;
}

// Puts a key with the given value on a numeric track; y is used only when the track has more than
// one component. The assertion returns from this helper alone, so after a failure the calling test
// carries on.
void key(SubColumn* track, int frame, double x, double y = 0.0) {
    auto* t = dynamic_cast<NumericSubColumn*>(track);
    ASSERT_NE(t, nullptr);
    auto* k = static_cast<NumericKeyCell*>(t->new_key());
    k->set_data(k->make_data());
    t->insert_key_cell(k, frame);
    auto* d = static_cast<BaseNumericCellData*>(k->data());
    d->set_component(0, x);
    if (t->components() > 1) d->set_component(1, y);
}

// Projects a point through a matrix and compares both coordinates within 1e-9. As a macro it
// reports failures at the line of the test, and the do/while wrapper makes it a single statement.
#define EXPECT_MAPS(M_, X_, Y_, EX_, EY_)                            \
    do {                                                             \
        const Vector2 p_ = project_point((M_), Vector2((X_), (Y_))); \
        EXPECT_NEAR(p_.x, (EX_), 1e-9);                              \
        EXPECT_NEAR(p_.y, (EY_), 1e-9);                              \
    } while (0)

}  // namespace

// Checks the registered rows that have one input and one output; the source nodes, which have no
// input, are not in this table.
TEST_F(ImageLibrary, RegistersItsRowsAtStartUp) {
    struct Row {
        const char* name;
        const char* base;
        const char* menu;
        int category;
        bool hidden;
    } rows[] = {
        {"CNodeRostrum", "DWNode", "Output", 1, true},
        {"CNodePremultiply", "DWNode", "Premultiply Alpha", 20, false},
        {"CNodeCameraTranslate", "CNodeTranslate", "Camera Move", 10, true},
        {"CNodeCameraRotate", "CNodeAffineTransform", "Camera Rotate", 10, true},
        {"CNodeCameraSize", "CNodeAffineTransform", "Camera Size", 10, true},
    };
    // Must stay in the same order as rows, because the loop pairs the two arrays by index.
    const CNodeDescriptor* kept[] = {CNodeRostrum::node_descriptor(), CNodePremultiply::node_descriptor(),
                                     CNodeCameraTranslate::node_descriptor(), CNodeCameraRotate::node_descriptor(),
                                     CNodeCameraSize::node_descriptor()};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        CNodeDescriptor* d = descriptor_of(r.name);
        ASSERT_NE(d, nullptr);
        // The same object, not just an equal one: the class and the registry have to share a
        // single descriptor.
        EXPECT_EQ(d, kept[i]);
        EXPECT_EQ(d->base_name(), QORString(r.base));
        EXPECT_EQ(d->menu_name(), QORString(r.menu));
        EXPECT_EQ(d->category(), r.category);
        EXPECT_EQ(d->hidden(), r.hidden);
        EXPECT_EQ(d->input_count(), 1);
        EXPECT_EQ(d->output_count(), 1);
        EXPECT_EQ(d->common_type(), kDataImage);
        std::unique_ptr<CNode> n = make_by_name(r.name);
        ASSERT_NE(n, nullptr);
        EXPECT_STREQ(n->class_name(), r.name);
        EXPECT_EQ(n->class_descriptor(), d);
    }

    // Each class has a type id of its own.
    std::vector<int> ids;
    for (const Row& r : rows) ids.push_back(make_by_name(r.name)->type_id());
    std::sort(ids.begin(), ids.end());
    // Sorting puts equal ids side by side, so std::unique returns the end only when no id occurs
    // twice.
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end());

    EXPECT_TRUE(CNodeCameraTranslate().is_a("CNodeTranslate"));
    EXPECT_TRUE(CNodeCameraRotate().is_a("CNodeAffineTransform"));
    // The negative checks guard against a base name that is too broad: the size part is an affine
    // transform but not a translate node, and the output node is neither.
    EXPECT_FALSE(CNodeCameraSize().is_a("CNodeTranslate"));
    EXPECT_FALSE(CNodeRostrum().is_a("CNodeAffineTransform"));
}

TEST_F(ImageLibrary, KeepsTheHiddenTypesOutOfTheMenus) {
    std::vector<std::string> labels;
    for (const auto& n : StandInCNode::palette()) labels.emplace_back(n->type_label().c_str());
    for (const char* hidden : {"Output", "Camera Move", "Camera Rotate", "Camera Size"})
        EXPECT_EQ(std::count(labels.begin(), labels.end(), hidden), 0) << hidden;
    // A visible type has to show up exactly once; without this, an empty palette would pass the
    // zero counts above.
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "Premultiply Alpha"), 1);
}

TEST_F(ImageLibrary, RegistersTheTransformImageOperationsByExactClassName) {
    for (const char* name : {"CNodeTransform", "CNodeCamera", "CNodeTranslate", "CNodeRotate", "CNodeHorFlip",
                             "CNodeShearTransform"}) {
        SCOPED_TRACE(name);
        CNodeDescriptor* d = descriptor_of(name);
        ASSERT_NE(d, nullptr);
        const std::vector<int> types = d->handled_types();
        // Exactly one entry: zero would mean the image operation was never added, two that it was
        // added twice.
        EXPECT_EQ(std::count(types.begin(), types.end(), kDataImage), 1);
    }
    // The camera parts get none through their bases.
    for (const char* name : {"CNodeCameraTranslate", "CNodeCameraRotate", "CNodeCameraSize"})
        EXPECT_TRUE(descriptor_of(name)->handled_types().empty()) << name;
}


// Writes each class in versions on both sides of a layout change, with as many extra ints as that
// version carries, and checks that the reader stops right at the sentinel.
TEST_F(ImageLibrary, ReadsTheOldStreamLayouts) {
    struct Case {
        const char* name;
        int version;
        int dropped;
    } cases[] = {
        {"CNodeRostrum", 94, 0},  {"CNodeRostrum", 93, 4},        {"CNodeRostrum", 90, 4},
        {"CNodeRostrum", 87, 4},  {"CNodeRostrum", 86, 2},        {"CNodeRostrum", 80, 2},
        {"CNodeCameraRotate", 95, 0}, {"CNodeCameraRotate", 94, 1}, {"CNodeCameraSize", 95, 0},
        {"CNodeCameraSize", 94, 1}, {"CNodeCameraTranslate", 95, 0}, {"CNodeCameraTranslate", 94, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(c.version));
        // For CNodeRostrum at version 86 the record holds 1000 and 1001 after the node part. The
        // reader drops both and next is 4242; dropping only one would give 1001.
        auto [node, next] = read_then_sentinel(old_record(c.name, c.version, c.dropped), c.name);
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->class_name(), c.name);
        EXPECT_EQ(next, kSentinel);
    }
    // A record cut short in the dropped ints is an error, not a node read past its end.
    const std::string cut = old_record("CNodeRostrum", 90, 1);
    // Version 90 calls for four ints, but only one and the sentinel are there, so the drop loop
    // runs out of data and the stream error turns next into -1.
    auto [node, next] = read_then_sentinel(cut, "CNodeRostrum");
    EXPECT_EQ(next, -1);
}

// Writes each node without naming an old version and reads it back. A class that stored a field of
// its own would leave that field where the sentinel is expected.
TEST_F(ImageLibrary, StoresOnlyTheBasePart) {
    for (const char* name : {"CNodeRostrum", "CNodeCameraTranslate", "CNodeCameraRotate", "CNodeCameraSize"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CNode> n = make_by_name(name);
        ASSERT_NE(n, nullptr);
        const std::string bytes = roundtrip::write(false, [&](QOROStream& o) { o << n.get() << kSentinel; });
        auto [back, next] = read_then_sentinel(bytes, name);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(next, kSentinel);
    }
}

namespace {
// Counts the change notices it receives; the attaching and releasing of child watchers is left to
// the base class.
class ColumnRecorder : public ColumnWatcher {
public:
    using ColumnWatcher::ColumnWatcher;
    void frames_changed(int, int) override { ++heard; }
    int heard = 0;
};
}  // namespace

TEST_F(OutputNode, EmptiesAnOldCameraColumnOnceWithAWarning) {
    CNodeRostrum out;
    // The tracks come from new because bind_to_owner deletes the ones it removes.
    for (int i = 1; i <= 3; ++i) out.add_sub_column(i, new NumericSubColumn(1), "old");
    ASSERT_EQ(out.column()->track_count(), 3);
    ColumnRecorder watcher(out.column(), next_column_watcher_id(), nullptr);
    out.column()->add_watcher(&watcher);
    watcher.attach_all();
    // One child watcher per track is attached before the bind, so the later count of zero proves
    // that each was released rather than never there.
    ASSERT_EQ(watcher.children().count(), 3);

    testing::internal::CaptureStdout();
    // The false comes from DWNode::bind_to_owner, whose result is returned unchanged whether or
    // not tracks were thrown away.
    EXPECT_FALSE(out.bind_to_owner());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: old style camera node, column data ignored.\n");
    EXPECT_EQ(out.column()->track_count(), 0);
    // The watcher heard of each track going and let go of it.
    EXPECT_EQ(watcher.children().count(), 0);
    // A lower bound, so that notices beyond one per removed track do not fail the test.
    EXPECT_GE(watcher.heard, 3);

    testing::internal::CaptureStdout();
    // The column is now empty, so the second bind returns before the refresh and the warning.
    EXPECT_FALSE(out.bind_to_owner());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A new output node has an empty column and binds silently.
    CNodeRostrum fresh;
    testing::internal::CaptureStdout();
    fresh.bind_to_owner();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Checks the output node first on its own and then at the end of a small graph, where the source's
// pixel has to arrive unaltered.
TEST_F(OutputNode, IsATerminalThatPassesItsInputOn) {
    CNodeGraph g;
    g.stop_type_checking();
    unsigned char result = 1;
    auto* source = static_cast<PixmapSource*>(PixmapSource::node_descriptor()->make_node(nullptr, &result));
    auto* out = static_cast<CNodeRostrum*>(CNodeRostrum::node_descriptor()->make_node(nullptr, &result));
    g.add_node(source);
    g.add_node(out);
    // Fully connected with nothing wired, and no output to show.
    EXPECT_TRUE(out->is_fully_connected());
    EXPECT_TRUE(out->is_terminal());
    // The descriptor is registered with one output, yet the node itself reports none.
    EXPECT_EQ(out->output_count(), 0);
    EXPECT_EQ(out->input_count(), 1);
    std::unique_ptr<CNodeOp> op(out->make_op(0));
    EXPECT_NE(dynamic_cast<CNodePassOp*>(op.get()), nullptr);

    g.connect(source->output_channel(0), out->input_channel(0), false);
    g.set_output_node(out);
    source->pixmap = pixel(QORPixmap::RGBA8, {200, 100, 50, 128});
    CNodeEvaluation e(kDataImage, out, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    ASSERT_NE(d, nullptr);
    // The request is filled in before prepare and generate run: frame 1, a default matrix and a
    // region for the one pixel.
    d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect(IntRect(1, 0, 0, 1)));
    e.prepare();
    e.generate(nullptr);
    // take_image gives up ownership, so the image is held in a unique_ptr that deletes it.
    std::unique_ptr<QORPixmap> image(d->take_image());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(samples_of(*image), (std::vector<int>{200, 100, 50, 128}));
}

// Checks the tracks each camera part has right after construction, what binding adds to the
// translate node, and the kind of worker they make.
TEST_F(CameraParts, BuildTheirTracks) {
    CNodeCameraRotate rotate;
    auto* angle = dynamic_cast<AngleSubColumn*>(rotate.get_sub_column(1));
    ASSERT_NE(angle, nullptr);
    // Exactly one track, so nothing else was added beside the one the cast has just identified.
    EXPECT_EQ(rotate.column()->track_count(), 1);

    CNodeCameraSize size;
    auto* width = dynamic_cast<WidthSubColumn*>(size.get_sub_column(1));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->measure_type(), 2);
    EXPECT_EQ(size.column()->track_count(), 1);

    CNodeCameraTranslate move;
    auto* pair = dynamic_cast<NumericSubColumn*>(move.get_sub_column(1));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->components(), 2);
    EXPECT_STREQ(pair->name()->c_str(), "E/W - N/S");
    EXPECT_EQ(move.column()->track_count(), 1);
    // Bound, it is a translate node with its Move track, and moves by +position.
    EXPECT_FALSE(move.bind_to_owner());
    // The node had one track before the bind, so a second one here was added by binding.
    ASSERT_NE(move.get_sub_column(2), nullptr);
    const Vector2 p = move.position_at(1);
    // The position is not keyed, so the expectation is built from what position_at returns: the
    // point (1, 2) has to move by exactly that much.
    EXPECT_MAPS(move.transform_at(1), 1, 2, 1 + p.x, 2 + p.y);

    for (CNode* n : std::initializer_list<CNode*>{&rotate, &size, &move}) {
        EXPECT_TRUE(n->follows_input_type());
        std::unique_ptr<CNodeOp> op(n->make_op(0));
        EXPECT_NE(dynamic_cast<CNodeImageAffineOp*>(op.get()), nullptr);
    }
}

// Pins the direction of the turn and the scale rule. A counter-clockwise turn by 90 would take (0,
// 10) to (-10, 0); the expected (10, 0) means the matrix turns by the negated angle. The scale is
// 720 divided by the width: 360 doubles (10, 0) to (20, 0), and 1440 halves (10, 6) to (5, 3).
TEST_F(CameraParts, TurnAgainstTheAngleAndScaleTheStandardWidth) {
    struct Case {
        const char* what;
        bool rotate;
        double value;
        Vector2 from, to;
    } cases[] = {
        {"rotate 90", true, 90, {0, 10}, {10, 0}},
        {"rotate -90", true, -90, {0, 10}, {-10, 0}},
        {"rotate 0", true, 0, {3, 4}, {3, 4}},
        {"size 360", false, 360, {10, 0}, {20, 0}},
        {"size 720", false, 720, {10, 0}, {10, 0}},
        {"size 1440", false, 1440, {10, 6}, {5, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CNodeAffineTransform> n;
        if (c.rotate) {
            n = std::make_unique<CNodeCameraRotate>();
        } else {
            n = std::make_unique<CNodeCameraSize>();
        }
        // Keyed at frame 1, the same frame the matrix is then asked for.
        key(n->get_sub_column(1), 1, c.value);
        EXPECT_MAPS(n->transform_at(1), c.from.x, c.from.y, c.to.x, c.to.y);
    }
    // Unkeyed, the width is the standard one.
    EXPECT_MAPS(CNodeCameraSize().transform_at(5), 10, 0, 10, 0);
    // A size node that lost its track leaves the image alone instead of scaling it without bound.
    CNodeCameraSize lost;
    // remove_sub_column hands the track back to the caller, who has to delete it.
    delete lost.column()->remove_sub_column(lost.get_sub_column(1));
    ASSERT_EQ(lost.get_sub_column(1), nullptr);
    EXPECT_MAPS(lost.transform_at(1), 10, 0, 10, 0);
}

// Wires source, rotate, size and output in a row and checks the matrix that reaches the source,
// which PixmapSource keeps in requested.
TEST_F(CameraParts, CarryTheirMatricesToTheSource) {
    CNodeGraph g;
    g.stop_type_checking();
    unsigned char result = 1;
    auto* source = static_cast<PixmapSource*>(PixmapSource::node_descriptor()->make_node(nullptr, &result));
    CNode* rotate = CNodeCameraRotate::node_descriptor()->make_node(nullptr, &result);
    CNode* size = CNodeCameraSize::node_descriptor()->make_node(nullptr, &result);
    CNode* out = CNodeRostrum::node_descriptor()->make_node(nullptr, &result);
    // The cast on the first element gives the braced list one common type, CNode*; without it the
    // list's type could not be deduced.
    for (CNode* n : {static_cast<CNode*>(source), rotate, size, out}) g.add_node(n);
    key(static_cast<XSNode*>(rotate)->get_sub_column(1), 1, 90);
    key(static_cast<XSNode*>(size)->get_sub_column(1), 1, 360);
    g.connect(source->output_channel(0), rotate->input_channel(0), false);
    g.connect(rotate->output_channel(0), size->input_channel(0), false);
    g.connect(size->output_channel(0), out->input_channel(0), false);
    g.set_output_node(out);
    // The sample values do not matter here; the source just needs a pixmap so that an image comes
    // out.
    source->pixmap = pixel(QORPixmap::RGBA8, {1, 2, 3, 4});

    CNodeEvaluation e(kDataImage, out, 0);
    auto* d = dynamic_cast<CDataImage*>(e.result_data());
    ASSERT_NE(d, nullptr);
    d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect(IntRect(1, 0, 0, 1)));
    e.prepare();
    e.generate(nullptr);
    std::unique_ptr<QORPixmap> image(d->take_image());
    ASSERT_NE(image, nullptr);
    // The turn by 90 takes (0, 10) to (10, 0), and width 360 doubles that to (20, 0). Scaling
    // first would end at the same point, so this shows that both matrices arrive, not their order.
    EXPECT_MAPS(source->requested, 0, 10, 20, 0);
}
