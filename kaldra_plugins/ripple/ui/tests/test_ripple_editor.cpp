// The ripple editor and its glyph without a drawing window: the parts laid
// out from the node's tracks, the part a point picks, and each drag's keys
// and undo step (none for a drag that would leave no spacing, direction or
// finite value).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "DWNodeEditorRegistry.h"
#include "FakeEditing.h"
#include "Matrix.h"
#include "RippleEditor.h"
#include "RippleGlyph.h"
#include "RippleLibrary.h"
#include "RippleNodes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
enum Track { kSpacing = 1, kAngle = 2, kIntensity = 3, kEastWest = 4, kNorthSouth = 5 };

// Null when the id names no numeric track; the two helpers below use the result unchecked, so they
// need an id from Track.
NumericSubColumn* track_of(CNodeRipple& node, int id) {
    return dynamic_cast<NumericSubColumn*>(node.get_sub_column(id));
}

double value_of(CNodeRipple& node, int id) { return track_of(node, id)->value(0, 1); }

void set_value(CNodeRipple& node, int id, double v) { track_of(node, id)->set_defaults(Vector(1, v)); }

Matrix44 translation(double x, double y) {
    Matrix44 m;
    m.set_translation(Vector2(x, y));
    return m;
}

// A ripple node with its editor and a selected glyph, outside any scene.
template <class Node>
struct Ripple {
    // Members are built in this order and destroyed in reverse: the log is started before anything
    // can write to it, and the glyph goes before the editor and node it points to.
    EditLog& log = start_edit_log();
    FakeHost host;
    Node node;
    std::unique_ptr<RippleEditor> editor;
    std::unique_ptr<RippleGlyph> glyph;
    Ripple() {
        ripple_register_node_editors();
        editor.reset(static_cast<RippleEditor*>(create_dw_node_editor(node.class_name(), &host, &node).release()));
        glyph.reset(static_cast<RippleGlyph*>(editor->glyph()));
        // Unselected, the glyph would pass picks on to its base class and no ripple part could be
        // grabbed.
        glyph->select(0);
    }
    // Pressed at p (picking a part) and released after the drag.
    void drag(const Vector2& p, const Matrix44& d) {
        // The pick has to come first, as it sets the active part and the pressed point that the
        // other two calls work from; the release then clears the part.
        glyph->pick_distance(p, 0, 0);
        glyph->drag_transform(d);
        glyph->apply_transform(d);
    }
};

void expect_near(const Vector2& got, const Vector2& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-9) << what;
    EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

}  // namespace

TEST(RippleEditors, RegisteredForWaveAndGridButNotRadial) {
    ripple_plugin_start_up();
    ripple_register_node_editors();
    FakeHost host;
    CNodeRipple1D wave;
    CNodeRipple2D grid;
    CNodeRippleRadial radial;
    const std::unique_ptr<DWNodeEditor> w = create_dw_node_editor("CNodeRipple1D", &host, &wave);
    const std::unique_ptr<DWNodeEditor> g = create_dw_node_editor("CNodeRipple2D", &host, &grid);
    auto* we = dynamic_cast<RippleEditor*>(w.get());
    auto* ge = dynamic_cast<RippleEditor*>(g.get());
    ASSERT_NE(we, nullptr);
    ASSERT_NE(ge, nullptr);
    EXPECT_EQ(we->one_dimensional(), 1);
    EXPECT_EQ(ge->one_dimensional(), 0);
    EXPECT_TRUE(we->has_glyph());
    // The lookup depends on both the class name and the node: it gives null for a class without an
    // editor, and for a name that does not fit the node.
    EXPECT_EQ(create_dw_node_editor("CNodeRippleRadial", &host, &radial), nullptr) << "no ripple glyph for the radial ripple";
    EXPECT_EQ(create_dw_node_editor("CNodeRipple1D", &host, &grid), nullptr) << "a node of the other type";
}

// An untouched node gives the first numbers: half its spacing is 30, so the handles sit at -30 and
// 30, the line reaches 1.2 times as far, 36, and intensity 1 makes the ring 30.
TEST(RippleGlyph, PartsFollowTheTracks) {
    Ripple<CNodeRipple1D> wave;
    EXPECT_EQ(wave.glyph->handle_count(), 3);
    EXPECT_EQ(wave.glyph->line_count(), 1);
    EXPECT_TRUE(wave.glyph->no_handle_active());
    wave.glyph->update_handles();
    expect_near(wave.glyph->handles()[0], {0, 0}, "centre");
    expect_near(wave.glyph->handles()[1], {-30, 0}, "handle 1");
    expect_near(wave.glyph->handles()[2], {30, 0}, "handle 2");
    expect_near(wave.glyph->line_starts()[0], {36, 0}, "line start");
    expect_near(wave.glyph->line_ends()[0], {-36, 0}, "line end");
    EXPECT_DOUBLE_EQ(wave.glyph->radius(), 30.0);

    // Spacing 40 turned a quarter, intensity 0.5, centred on (10, 20): u = (0, 20), v = (-20, 0).
    Ripple<CNodeRipple2D> grid;
    set_value(grid.node, kSpacing, 40);
    set_value(grid.node, kAngle, 90);
    set_value(grid.node, kIntensity, 0.5);
    set_value(grid.node, kEastWest, 10);
    set_value(grid.node, kNorthSouth, 20);
    grid.glyph->update_handles();
    EXPECT_EQ(grid.glyph->handle_count(), 5);
    EXPECT_EQ(grid.glyph->line_count(), 6);
    // Handle 1 is c - u + v = (10 - 0 - 20, 20 - 20 + 0) = (-10, 0); the others follow round the
    // square with the signs of u and v changed.
    const Vector2 handles[5] = {{10, 20}, {-10, 0}, {-10, 40}, {30, 40}, {30, 0}};
    for (int i = 0; i < 5; ++i) expect_near(grid.glyph->handles()[i], handles[i], ("grid handle " + std::to_string(i)).c_str());
    // The middle line across the waves, and the last along them.
    expect_near(grid.glyph->line_starts()[1], {-14, 20}, "middle line start");
    // The middle line is c plus and minus 1.2 v, so x runs from 10 - 24 to 10 + 24; the last is
    // offset by v and runs 1.2 u, or 24, each way in y.
    expect_near(grid.glyph->line_ends()[1], {34, 20}, "middle line end");
    expect_near(grid.glyph->line_starts()[5], {-10, 44}, "last line start");
    expect_near(grid.glyph->line_ends()[5], {-10, -4}, "last line end");
    EXPECT_DOUBLE_EQ(grid.glyph->radius(), 10.0);
}

TEST(RippleGlyph, APointPicksThePartNearestIt) {
    // part is the expected active handle; -1 marks a point where just the distance is checked,
    // since a part can stay active even when out of reach. The ring point (21.2, -21.2) lies about
    // 29.98 from the centre, 0.02 inside the ring.
    const struct {
        Vector2 point;
        int part;
        const char* what;
    } cases[] = {
        {{0.5, 0}, 0, "the centre"},
        {{-29, 1}, 1, "handle 1"},
        {{33, 0}, 2, "handle 2, past it on the line"},
        {{0, 31}, RippleGlyph::kRing, "the ring"},
        {{21.2, -21.2}, RippleGlyph::kRing, "the ring between handles"},
        {{15, 0.5}, 0, "the line, as the body"},
        {{120, 120}, -1, "nothing near: too far to be picked"},
    };
    Ripple<CNodeRipple1D> wave;
    for (const auto& c : cases) {
        const double d = wave.glyph->pick_distance(c.point, 0, 0);
        if (c.part < 0) {
            EXPECT_GT(d, 26.0) << c.what;
        } else {
            EXPECT_EQ(wave.glyph->active_handle(), c.part) << c.what;
            EXPECT_LE(d, 26.0) << c.what;
        }
        expect_near(wave.glyph->pointer(), c.point, c.what);
    }
    wave.glyph->deselect();
    // The press is right on the centre, which a selected glyph would pick as part 0.
    wave.glyph->pick_distance(Vector2(0, 0), 0, 0);
    EXPECT_EQ(wave.glyph->active_handle(), RippleGlyph::kBase) << "unselected, only the base glyph is picked";
}

TEST(RippleGlyph, EachDragIsOneUndoStepFromThePressValues) {
    struct Key {
        int track;
        double value;
    };
    // tool is 0 for a plain drag, 1 to scale and 2 to rotate. The tool cases press at (100, 100),
    // off the ripple's parts, since a tool acts on the whole ripple whatever was picked. keys
    // lists the expected writes in order, without tracks whose value stays: the clockwise turn
    // keeps length 30, so spacing is not written, and the grid corner goes from (30, 30) to (60,
    // 60), doubling the spacing without a turn.
    const struct {
        const char* what;
        bool grid;
        Vector2 press;
        Matrix44 drag;
        int tool;
        Vector2 tool_scale;
        double tool_angle;
        const char* step;
        std::vector<Key> keys;
    } cases[] = {
        {"ring out to 60", false, {0, 30}, translation(0, 30), 0, {}, 0, "ripple/UndoEdit", {{kIntensity, 2.0}}},
        {"handle 2 to (0, 60)", false, {30, 0}, translation(-30, 60), 0, {}, 0, "ripple/UndoEdit",
         {{kSpacing, 120}, {kAngle, 90}}},
        {"handle 2 a quarter turn clockwise: the spacing stays", false, {30, 0}, translation(-30, -30), 0, {}, 0,
         "ripple/UndoEdit", {{kAngle, -90}}},
        {"grid body by (10, -5)", true, {15, 0}, translation(10, -5), 0, {}, 0, "ripple/UndoMove",
         {{kEastWest, 10}, {kNorthSouth, -5}}},
        {"grid corner handle outwards", true, {30, 30}, translation(30, 30), 0, {}, 0, "ripple/UndoEdit", {{kSpacing, 120}}},
        {"the transform tool scales", false, {100, 100}, Matrix44(), 1, {1.5, 1.5}, 0, "ripple/UndoResize",
         {{kSpacing, 90}}},
        {"the transform tool rotates", true, {100, 100}, Matrix44(), 2, {}, kPi / 4, "ripple/UndoRotate", {{kAngle, 45}}},
        {"the ring onto the centre: the least intensity", false, {0, 30}, translation(0, -30), 0, {}, 0, "ripple/UndoEdit",
         {{kIntensity, RippleParameters::kMinIntensity}}},
    };
    // Worked through: the ring dragged to 60 over a half spacing of 30 is intensity 2, and dragged
    // onto the centre it asks for 0, which ends as the least intensity. The scale tool makes 60 *
    // 1.5 = 90, and the rotate tool's pi / 4 radians become 45 degrees.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Just one of the two is filled per case; glyph, node and log borrow from it and stay
        // valid to the end of the iteration.
        std::unique_ptr<Ripple<CNodeRipple1D>> wave;
        std::unique_ptr<Ripple<CNodeRipple2D>> grid;
        RippleGlyph* glyph;
        CNodeRipple* node;
        EditLog* log;
        if (c.grid) {
            grid = std::make_unique<Ripple<CNodeRipple2D>>();
            glyph = grid->glyph.get(), node = &grid->node, log = &grid->log;
        } else {
            wave = std::make_unique<Ripple<CNodeRipple1D>>();
            glyph = wave->glyph.get(), node = &wave->node, log = &wave->log;
        }
        std::vector<double> before;
        for (const Key& k : c.keys) before.push_back(value_of(*node, k.track));
        glyph->tool_mode = c.tool;
        glyph->tool_scale = c.tool_scale;
        glyph->tool_angle = c.tool_angle;
        glyph->pick_distance(c.press, 0, 0);
        glyph->drag_transform(c.drag);
        EXPECT_TRUE(log->writes.empty()) << "the drag only previews";
        glyph->apply_transform(c.drag);
        ASSERT_EQ(log->steps.size(), 1u);
        EXPECT_EQ(log->steps[0].name, c.step);
        ASSERT_EQ(log->steps[0].writes.size(), c.keys.size());
        for (size_t i = 0; i < c.keys.size(); ++i) {
            const KeyWrite& w = log->steps[0].writes[i];
            EXPECT_EQ(w.track, track_of(*node, c.keys[i].track)) << i;
            EXPECT_NEAR(w.new_value, c.keys[i].value, 1e-9) << i;
            EXPECT_EQ(w.old_value, before[i]) << "the value at the press";
        }
        EXPECT_TRUE(glyph->no_handle_active()) << "after every drag";
    }
}

// The glyph itself holds back a handle scale or tool scale that vanishes, and a tool scale that is
// infinite or NaN. The other cases, such as an infinite ring radius, a NaN angle or an unchanged
// value, do reach the editor, so its refusal to write them is tested too.
TEST(RippleGlyph, DegenerateDragsWriteNothing) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        Vector2 press;
        Matrix44 drag;
        int tool;
        Vector2 tool_scale;
        double tool_angle;
    } cases[] = {
        {"handle 2 onto the centre", {30, 0}, translation(-30, 0), 0, {}, 0},
        {"handle 1 onto the centre", {-30, 0}, translation(30, 0), 0, {}, 0},
        {"no movement of the body", {15, 0}, Matrix44(), 0, {}, 0},
        {"no movement of a handle", {30, 0}, Matrix44(), 0, {}, 0},
        {"no movement of the ring", {0, 30}, Matrix44(), 0, {}, 0},
        {"the body moved by a non-number", {0, 0}, translation(nan, 1), 0, {}, 0},
        {"the ring carried to infinity", {0, 30}, translation(0, inf), 0, {}, 0},
        {"a handle carried to infinity", {30, 0}, translation(inf, 0), 0, {}, 0},
        {"scaled to nothing about the centre", {0, 0}, Matrix44(), 1, {0, 0}, 0},
        {"scaled without bound (pressed on the centre)", {0, 0}, Matrix44(), 1, {inf, inf}, 0},
        {"scaled by a non-number", {0, 0}, Matrix44(), 1, {nan, nan}, 0},
        {"turned by a non-number", {0, 0}, Matrix44(), 2, {}, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Ripple<CNodeRipple1D> wave;
        wave.glyph->tool_mode = c.tool;
        wave.glyph->tool_scale = c.tool_scale;
        wave.glyph->tool_angle = c.tool_angle;
        wave.drag(c.press, c.drag);
        EXPECT_TRUE(wave.log.writes.empty());
        EXPECT_TRUE(wave.log.steps.empty());
        for (int id : {kSpacing, kAngle, kIntensity, kEastWest, kNorthSouth}) EXPECT_TRUE(std::isfinite(value_of(wave.node, id)));
    }
}

TEST(RippleGlyph, PreviewCarriesThePartsAsTheReleaseWill) {
    Ripple<CNodeRipple1D> wave;
    wave.glyph->pick_distance(Vector2(30, 0), 0, 0);
    // Doubles and turns a quarter about the centre: (-30, 0) goes to (0, -60), the line's start
    // (36, 0) to (0, 72), and the ring from 30 to 60. dragged_shape works from the last pick, so
    // no drag has to be started.
    const RippleGlyph::Shape turned = wave.glyph->dragged_shape(translation(-30, 60));
    expect_near(turned.handles[0], {0, 0}, "the centre stays");
    expect_near(turned.handles[2], {0, 60}, "the dragged handle");
    expect_near(turned.handles[1], {0, -60}, "the other, opposite");
    expect_near(turned.line_starts[0], {0, 72}, "the line");
    EXPECT_NEAR(turned.radius, 60.0, 1e-9) << "the ring grows with the spacing";

    wave.glyph->pick_distance(Vector2(0, 30), 0, 0);
    EXPECT_NEAR(wave.glyph->dragged_shape(translation(0, 15)).radius, 45.0, 1e-9) << "the ring reaches the pointer";
    // Half a unit from the centre picks part 0, whose matrix is the drag itself, so (30, 0) lands
    // on (35, 6).
    wave.glyph->pick_distance(Vector2(0, 0.5), 0, 0);
    expect_near(wave.glyph->dragged_shape(translation(5, 6)).handles[2], {35, 6}, "the body moves whole");
    EXPECT_TRUE(wave.log.writes.empty());
}

TEST(RippleEditor, EditsWhileAnotherIsAppliedAreIgnored) {
    Ripple<CNodeRipple1D> wave;
    // From here until end_edit the editor counts as busy; the two edits are dropped, not held back
    // for later, or the log below would show more than one step.
    ASSERT_FALSE(wave.editor->begin_edit());
    wave.editor->set_intensity(3);
    wave.editor->move_centre(4, 5);
    EXPECT_TRUE(wave.log.writes.empty());
    wave.editor->end_edit();
    // The same value as the refused call, so it was the busy state that stopped it.
    wave.editor->set_intensity(3);
    ASSERT_EQ(wave.log.steps.size(), 1u);
    EXPECT_EQ(wave.host.updates, std::vector<int>{wave.node.serial()}) << "the window redraws the node alone meanwhile";
    EXPECT_EQ(wave.host.ended, 1);
    EXPECT_FALSE(wave.editor->active());
}
