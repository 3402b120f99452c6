/*
 * Drives a DWView and its glyphs through small hand-built node graphs and checks frame stepping,
 * tiling, light box lists, repainting and the view transform. Each test gets a fresh Rig; nodes
 * are added and wired towards rig.camera first, and make_view then builds the view over them.
 * Expected numbers follow from the matrices and frame lists set in the test, so changing a fixture
 * value means working the results out again. The canvas redraw queue is the exception to this
 * isolation: it is a single shared instance, so the test using it empties it before and after.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "CanvasRedrawQueue.h"
#include "CoverSheet.h"
#include "DWGlyph.h"
#include "DWLevelNodeGlyph.h"
#include "AffineTestSupport.h"
#include "DWTestSupport.h"
#include "DWViewGlyph.h"
#include "DWWorldBounds.h"
#include "QORFieldChart.h"
#include "RecordingAlerts.h"
#include "TrimmedXSheetConverter.h"
#include "XSheet.h"

using dwtest::ChainNode;
using dwtest::Rig;

namespace {

// Keeps the order given; an empty list yields an empty SlotList, which the stepping cases use for
// a view without a frame set.
std::unique_ptr<SlotList> slots(std::initializer_list<int> frames) {
    auto s = std::make_unique<SlotList>();
    for (int f : frames) s->add_slot(f);
    return s;
}

// Scales x and y alike. A factor of 0 gives a matrix with no inverse, which the singular chain
// tests rely on.
Matrix44 scale_of(double k) {
    Matrix44 m;
    m.set_scale(Vector2(k, k));
    return m;
}

// The offsets land in the last column, so shift_of(10, 0) has 10 at (0, 3), the element the
// transform tests read.
Matrix44 shift_of(double x, double y) {
    Matrix44 m;
    m.set_translation(Vector2(x, y));
    return m;
}

}  // namespace

// With two or more frames in the set, steps go from member to member and wrap. Otherwise they wrap
// in the range left by the trims: of 12 frames, trims 2 and 3 leave 3 to 9, so next at 9 gives 3.
// Frame 1 lies outside that range and simply moves on to 2.
TEST(DWViewFrames, StepsWrapInTheFrameSetOrTheRenderRange) {
    struct Case {
        const char* name;
        // An initializer_list does not own its elements. Here they live as long as the cases
        // array; a Case copied somewhere longer-lived would be left pointing at nothing.
        std::initializer_list<int> set;
        int trim_start, trim_end;
        int from;
        bool next;
        int to;
    };
    // 12 frames in the sheet.
    const Case cases[] = {
        {"previous at 1 wraps to the last", {}, 0, 0, 1, false, 12},
        {"next at the last wraps to 1", {}, 0, 0, 12, true, 1},
        {"next inside", {}, 0, 0, 5, true, 6},
        {"trimmed: next at the range's end wraps to its start", {}, 2, 3, 9, true, 3},
        {"trimmed: previous at the range's start wraps to its end", {}, 2, 3, 3, false, 9},
        {"trimmed: outside the range steps on", {}, 2, 3, 1, true, 2},
        {"set: next", {3, 7, 12}, 0, 0, 7, true, 12},
        {"set: next wraps", {3, 7, 12}, 0, 0, 12, true, 3},
        {"set: previous wraps", {3, 7, 12}, 0, 0, 3, false, 12},
        {"a set of one frame steps as without one", {7}, 0, 0, 12, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.scene.xsheet()->adopt_frame_count(12);
        rig.scene.cover_sheet()->trimmed_sheet()->set_trim_start(c.trim_start);
        rig.scene.cover_sheet()->trimmed_sheet()->set_trim_end(c.trim_end);
        DWView& view = rig.make_view(c.from);
        // The temporary list is destroyed at the end of this statement, before the step below
        // runs.
        view.set_frame_set(*slots(c.set));
        if (c.next) {
            view.next_frame();
        } else {
            view.previous_frame();
        }
        EXPECT_EQ(view.current_frame(), c.to);
        // The new frame number is readable at once, while the change itself is still marked as
        // pending.
        EXPECT_TRUE(view.frame_change_pending());
    }
}

// Rows are numbered upwards, so the first frames get the highest row. With three columns, the
// frame at index i lands in column i % 3 and row 2 - i / 3: frame 8 has index 3 and goes to column
// 0, row 1.
TEST(DWViewScenes, TiledDisplayPlacesTheShownFramesInRowsFromTheTop) {
    Rig rig;
    rig.scene.xsheet()->adopt_frame_count(12);
    DWView& view = rig.make_view(4);
    view.set_frame_set(*slots({2, 4, 6, 8, 10}));
    view.set_display_mode(DWView::kTiled);
    view.update();
    ASSERT_EQ(view.scenes().size(), 5u);
    // Keyed by frame, so the comparison does not depend on the order in which the view holds its
    // scenes.
    std::map<int, std::pair<int, int>> at;
    for (auto& s : view.scenes()) {
        EXPECT_TRUE(s->tile_scene());
        at[s->frame()] = {s->tile_column(), s->tile_row()};
    }
    // The main scene follows the current frame, not the first frame of the set.
    EXPECT_EQ(view.main_scene()->frame(), 4);
    const std::map<int, std::pair<int, int>> expected{
        {2, {0, 2}}, {4, {1, 2}}, {6, {2, 2}}, {8, {0, 1}}, {10, {1, 1}}};
    EXPECT_EQ(at, expected);
}

TEST(DWViewScenes, LightBoxNeedsAMarkedNodeAndListsTheLevelsToLeaveOut) {
    Rig rig;
    auto* a = rig.add<ChainNode>();
    auto* b = rig.add<ChainNode>();
    auto* other = rig.add<ChainNode>();
    a->level = b->level = other->level = true;
    auto* join = rig.add<ChainNode>();
    rig.wire(a, join);
    rig.wire(join, rig.camera);
    (void)b;
    RecordingAlerts alerts;
    // Has to be in place before the refused mode change, so that the message ends up in
    // alerts.texts.
    ScopedAlertHandler answer(&alerts);
    DWView& view = rig.make_view();
    // Starting from tiled display shows that a refusal keeps the mode in force.
    view.set_display_mode(DWView::kTiled);
    // Nothing marked: the alert, and tiled display stays.
    view.set_display_mode(DWView::kLightBox);
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], QORMessage("drawwindow/CantLightBox").text.c_str());
    EXPECT_EQ(view.display_mode(), DWView::kTiled);

    // join is marked: list 1 holds the levels upstream of it, list 2 the other levels.
    view.set_light_box_marks({join->serial()});
    view.set_display_mode(DWView::kLightBox);
    EXPECT_EQ(view.display_mode(), DWView::kLightBox);
    EXPECT_TRUE(view.is_tagged(join->serial()));
    EXPECT_EQ(view.first_light_box_list(), (std::vector<int>{a->serial()}));
    // Sorted on both sides because only the membership of this list matters. It includes b, which
    // is wired to nothing.
    std::vector<int> second = view.second_light_box_list();
    std::sort(second.begin(), second.end());
    std::vector<int> others{b->serial(), other->serial()};
    std::sort(others.begin(), others.end());
    EXPECT_EQ(second, others);
}

// A change of the scene's output format (its field chart) repaints the window.
TEST(DWViewScenes, AFormatChangeRepaintsTheCanvas) {
    Rig rig;
    rig.make_view();
    CanvasRedrawQueue& queue = CanvasRedrawQueue::instance();
    // Clears whatever building the view queued, so an entry found later comes from the format
    // change. A negative result from find means the canvas is not queued.
    queue.flush();
    ASSERT_LT(queue.find(&rig.canvas), 0);
    rig.scene.cover_sheet()->set_field_size(16);
    rig.scene.field_chart()->notify_watchers();
    EXPECT_GE(queue.find(&rig.canvas), 0);
    // The queue outlives this rig, so it is emptied while the canvas still exists.
    queue.flush();
}

// The test changes no setting, so these are the values a newly made view starts with.
TEST(DWViewSettings, TheViewReadsItsSettingsOnce) {
    Rig rig;
    DWView& view = rig.make_view();
    EXPECT_EQ(view.show_boxes(), 0);
    EXPECT_EQ(view.show_tags(), 0);
    EXPECT_TRUE(view.show_camera());
    EXPECT_TRUE(view.crosshair());
    EXPECT_FALSE(view.action_safe());
    EXPECT_FALSE(view.title_safe());
    EXPECT_TRUE(view.rendering_enabled());
    EXPECT_TRUE(view.preview_rendering_enabled());
    EXPECT_EQ(view.render_settings(), (RenderSettings{false, true, 0, false, false}));
    EXPECT_EQ(view.partial_node(), -1);
    EXPECT_EQ(rig.host.label, "Output");
}

// The view transform through the nodes between the output (the camera) and
// the view node.
class DWViewTransform : public testing::Test {
protected:
    // Builds the chain lens, peg, camera. Wiring comes before make_view, so the view is built over
    // the finished graph.
    void SetUp() override {
        peg = rig.add<ChainNode>();
        peg->label = "peg";
        // Entry 0 serves the frames that have no entry of their own; the world bounds test adds
        // one for frame 2 alone.
        peg->matrices[0] = shift_of(10.0, 0.0);
        lens = rig.add<ChainNode>();
        lens->label = "lens";
        lens->camera = true;
        lens->matrices[0] = scale_of(2.0);
        rig.wire(lens, peg);
        rig.wire(peg, rig.camera);
        rig.make_view();
    }
    DWGlyphScene& scene() { return *rig.view->main_scene(); }
    DWViewGlyph& glyph() { return *scene().view_glyph(); }
    // Takes the nodes from the output side upstream and puts the camera in front. Tests set
    // matrices and flags before calling this, and call it again after changing them.
    void view_through(std::vector<CNode*> nodes) {
        nodes.insert(nodes.begin(), rig.camera);
        scene().restore_view_path(nodes);
    }
    Rig rig;
    ChainNode* peg = nullptr;
    ChainNode* lens = nullptr;
};

TEST_F(DWViewTransform, WithoutAViewNodeTheTransformIsTheIdentity) {
    EXPECT_FALSE(glyph().has_view_node());
    EXPECT_EQ(glyph().view_node_name(), QORString(""));
    EXPECT_EQ(rig.view->view_node_name(), QORString("Output"));
    EXPECT_EQ(glyph().first_effective_node(), rig.camera);
    // The path holds only the camera, so the shift of peg and the scale of lens do not enter the
    // product.
    const Matrix44 m = glyph().chain_matrix(1);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m.at(i, j), i == j ? 1.0 : 0.0);
}

TEST_F(DWViewTransform, AChainEndingAtACameraIncludesItAndOneEndingAtAPegBarDoesNot) {
    view_through({peg});
    EXPECT_EQ(glyph().view_node_name(), QORString("peg"));
    // The peg bar is the last node and no camera: its own transform is left out.
    EXPECT_EQ(glyph().chain_matrix(1).at(0, 3), 0.0);
    view_through({peg, lens});
    EXPECT_EQ(glyph().view_node_name(), QORString("lens"));
    // The node nearer the output is applied last: x becomes 2x + 10. The opposite order would put
    // 20 at (0, 3).
    const Matrix44 m = glyph().chain_matrix(1);
    EXPECT_EQ(m.at(0, 3), 10.0);
    EXPECT_EQ(m.at(0, 0), 2.0);
    // The view transform is its inverse.
    EXPECT_DOUBLE_EQ(glyph().view_transform().at(0, 0), 0.5);
    // Solving x' = 2x + 10 for x gives 0.5x' - 5.
    EXPECT_DOUBLE_EQ(glyph().view_transform().at(0, 3), -5.0);
    EXPECT_EQ(rig.view->chain_matrix(1).at(0, 3), 10.0);
}

TEST_F(DWViewTransform, ANodeThatIsNotFlatBecomesTheRenderSource) {
    peg->flat = false;
    view_through({peg, lens});
    EXPECT_FALSE(glyph().path_all_flat());
    EXPECT_EQ(glyph().first_effective_node(), peg);
    EXPECT_EQ(scene().rendered_image()->source_node(), peg);
    // The view matrix starts at that node; the chain still holds every node.
    EXPECT_EQ(glyph().view_matrix(1).at(0, 3), 10.0);
    // The extra scale of 3 tells the two matrices apart: the view matrix starts at lens and holds
    // 2, while the whole chain holds 3 * 2 = 6. Both nodes are now not flat, and the one nearer
    // the view node wins.
    peg->matrices[0] = multiply(shift_of(10.0, 0.0), scale_of(3.0));
    lens->flat = false;
    view_through({peg, lens});
    EXPECT_EQ(glyph().first_effective_node(), lens);
    EXPECT_EQ(glyph().view_matrix(1).at(0, 0), 2.0);
    EXPECT_EQ(glyph().chain_matrix(1).at(0, 0), 6.0);
}

TEST_F(DWViewTransform, ASingularChainGivesTheIdentityAndSaysSo) {
    lens->matrices[0] = scale_of(0.0);
    // Capturing starts before the path is set because the message is written during that call.
    testing::internal::CaptureStderr();
    view_through({peg, lens});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("DW failed to invert view transform\n"), std::string::npos) << err;
    EXPECT_EQ(glyph().view_transform().at(0, 0), 1.0);
    EXPECT_EQ(glyph().view_transform().at(0, 3), 0.0);
}

// Every element starts with a different value, from 1 to 16, so one that is kept can be
// recognised: (2, 1) holds 10 and (1, 3) holds 8. The (2, 2) element changes from 11 to 1.
TEST_F(DWViewTransform, FlatteningKeepsOnlyThePlaneAndElementTwoOne) {
    Matrix44 m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.elem(i, j) = 1 + i * 4 + j;
    DWViewGlyph::flatten(m);
    for (auto [i, j] : {std::pair{0, 2}, std::pair{1, 2}, std::pair{2, 0}, std::pair{3, 2}, std::pair{2, 3}})
        EXPECT_EQ(m.at(i, j), 0.0) << i << j;
    EXPECT_EQ(m.at(2, 2), 1.0);
    EXPECT_EQ(m.at(2, 1), 10.0);
    EXPECT_EQ(m.at(0, 0), 1.0);
    EXPECT_EQ(m.at(1, 3), 8.0);
}

TEST_F(DWViewTransform, TheCameraViewNodeIsTheOutputsCameraInput) {
    // The output's one input is not a camera: the camera view drops the view node.
    rig.view->set_view_node(DWView::kCamera);
    EXPECT_FALSE(glyph().has_view_node());
    EXPECT_EQ(rig.host.label, "Output");
    // Each call moves one node upstream, first to peg and then to lens; past the end of the chain
    // it returns to the output. The host label follows each step.
    rig.view->view_next_node();
    EXPECT_EQ(glyph().view_node_name(), QORString("peg"));
    EXPECT_EQ(rig.host.label, "peg");
    rig.view->view_next_node();
    EXPECT_EQ(rig.host.label, "lens");
    rig.view->view_next_node();
    EXPECT_EQ(rig.host.label, "Output");
}

TEST_F(DWViewTransform, WorldBoundsLeaveOutFramesWhoseChainDoesNotInvert) {
    rig.scene.xsheet()->adopt_frame_count(3);
    // At frame 2 the chain collapses everything onto the point (1010, 0).
    lens->matrices[2] = multiply(shift_of(1000.0, 0.0), scale_of(0.0));
    view_through({peg, lens});
    DWWorldBounds bounds(rig.view.get());
    // Keeps the inversion message for frame 2 out of the test log; the captured text is dropped.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(bounds.compute(true, nullptr));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bounds.singular_frames(), 1);
    // The camera frame (720 by 540) seen through the inverse chain, frames 1 and 3 alike.
    const QORRectangle& r = bounds.bounds();
    // The inverse chain halves the frame, 720 to 360 and 540 to 270, and moves its centre from 0
    // to (0 - 10) / 2 = -5. An identity fallback for frame 2 would have widened the result to the
    // full 720.
    EXPECT_DOUBLE_EQ(r.width(), 360.0);
    EXPECT_DOUBLE_EQ(r.height(), 270.0);
    EXPECT_DOUBLE_EQ(r.centre().x, -5.0);
}

TEST(DWLevelGlyph, ADisabledLevelShowsNoBoxAndCannotBeHit) {
    Rig rig;
    auto* level = rig.add<ChainNode>();
    level->level = true;
    level->bounds = BoundRect(QORRectangle(Vector2(-10, -10), Vector2(10, 10)));
    rig.wire(level, rig.camera);
    rig.make_view();
    auto* g = dynamic_cast<DWLevelNodeGlyph*>(rig.view->main_scene()->glyph_of(level));
    ASSERT_NE(g, nullptr);
    struct Case {
        bool disabled;
        int filter;
        bool hit;
    };
    // All cases share one glyph, so each sets the disabled flag and updates the bounds before
    // testing. The point (0, 0) lies inside the level's box, so a miss comes from the filter or
    // the flag.
    for (const Case c : {Case{false, 0, true}, Case{false, 103, true}, Case{false, 101, false}, Case{true, 0, false}}) {
        SCOPED_TRACE(std::to_string(c.disabled) + " " + std::to_string(c.filter));
        level->set_disabled(c.disabled);
        g->update_bounds();
        EXPECT_EQ(g->pick_distance(Vector2(0, 0), c.filter, 0) >= 0, c.hit);
        // The filter affects picking alone: with 101 the pick misses, yet the box is still there.
        EXPECT_EQ(g->box().is_empty(), c.disabled);
    }
}
