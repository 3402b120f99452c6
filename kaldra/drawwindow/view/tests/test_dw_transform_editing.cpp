// The transform-node editors, their registration, the Scale and Rotate tools
// and the shear glyph: every drag keys its node through the key edits and
// files one undo step, the tools' matrices snap, and degenerate drags never
// hand a node an infinity or a NaN.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iostream>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AffineTestSupport.h"
#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "DWEditorHost.h"
#include "DWHandleGlyphs.h"
#include "DWHandleNodeEditors.h"
#include "DWLevelNodeGlyph.h"
#include "DWNodeEditorRegistry.h"
#include "DWPathEditor.h"
#include "DWCameraPathGlyph.h"
#include "DWInverterGlyph.h"
#include "DWPathCurveGlyph.h"
#include "DWPathKeyLabels.h"
#include "DWPathNodeGlyph.h"
#include "DWTransformPathGlyph.h"
#include "GlyphFont.h"
#include "KaldraColourPrefs.h"
#include "PathTestSupport.h"
#include "DWPathNodeEditors.h"
#include "DWShearEditor.h"
#include "DWShearGlyph.h"
#include "DWTransformEditorRegistrar.h"
#include "DWTestSupport.h"
#include "DWGlyphToolkit.h"
#include "DWTransformTool.h"
#include "GlyphCanvas.h"
#include "GraphicKeyEvent.h"
#include "GraphicEvent.h"
#include "KeyboardState.h"
#include "MoveColumn.h"
#include "NumericKeyEdit.h"
#include "NumericSubColumn.h"

namespace {

constexpr double kXformPi = 3.14159265358979323846;

// What the key edits were asked: the value follows every write; filed writes
// pend until a named write or the host's commit closes them into one step.
struct XformWrite {
    // Not owned. The tests compare it by address with a node's track to see which value was
    // written.
    SubColumn* track;
    int frame;
    // A single-number write uses x and leaves y at 0; a pair write uses both.
    Vector2 old_value, new_value;
    // False for a live move during a drag, true for the write that should go into an undo step.
    bool filed;
    std::string message;
};
struct XformStep {
    std::string name;
    std::vector<XformWrite> writes;
};
// Collects what the editors wrote. writes keeps the lot since the last reset, pending the filed
// writes not yet named, and steps the groups that a name has closed, so a test can tell live
// traffic from undo records.
struct XformLog {
    std::vector<XformWrite> writes, pending;
    std::vector<XformStep> steps;
    void close(const std::string& name) {
        // An empty name keeps the pending writes for a later one, and a name with nothing pending
        // adds no empty step. A commit that follows a write which already named its step therefore
        // changes nothing.
        if (pending.empty() || name.empty()) return;
        steps.push_back(XformStep{name, pending});
        pending.clear();
    }
    void add(const XformWrite& w) {
        writes.push_back(w);
        // Live writes stay out of pending, so a drag of 50 moves still gives a step with just its
        // final write.
        if (!w.filed) return;
        pending.push_back(w);
        // A filed write with its own message closes the step at once and takes earlier unnamed
        // ones along: an unnamed x followed by a named y becomes one step of two writes.
        close(w.message);
    }
    // Every value handed to a track was a number.
    bool all_finite() const {
        // The old values are checked too, since they are what an undo would put back into the
        // node.
        for (const XformWrite& w : writes)
            if (!std::isfinite(w.new_value.x) || !std::isfinite(w.new_value.y) || !std::isfinite(w.old_value.x) ||
                !std::isfinite(w.old_value.y))
                return false;
        return true;
    }
};
// The key edit services are plain function pointers with no room for context, so both callbacks
// reach the log through this one static object. It outlives the rigs, which is why they clear it
// when they are built.
XformLog& xform_log() {
    static XformLog log;
    return log;
}

bool xform_numeric(SubColumn* track, int frame, double old_value, double new_value, bool file, const char* message) {
    // The track is really keyed before the log entry is made, so later reads of the node see the
    // value. A refused key reports false to the editor and leaves no record.
    if (!key_position(track, frame, new_value)) return false;
    xform_log().add({track, frame, Vector2(old_value, 0), Vector2(new_value, 0), file, message != nullptr ? message : ""});
    return true;
}

bool xform_pair(SubColumn* track, int frame, const Vector2& old_value, const Vector2& new_value, bool file,
                const char* message) {
    // Both components are keyed in one call and logged as one write, so a step that moves a centre
    // or a position on a pair track holds one record, not two.
    if (!key_position(track, frame, new_value.x, new_value.y)) return false;
    xform_log().add({track, frame, old_value, new_value, file, message != nullptr ? message : ""});
    return true;
}

// Stands in for the editor's window: the drawing updates do nothing, the camera rectangle is a
// fixed 720 by 540 about the origin, and a commit closes the log's pending writes into a step.
// Tests change the frame and the offset directly.
class XformHost : public DWEditorHost {
public:
    int frame() const override { return frame_number; }
    void begin_drawing_update(int) override {}
    void end_drawing_update() override {}
    // A null message turns into an empty name, which leaves the pending writes open.
    void commit(const char* message) override { xform_log().close(message != nullptr ? message : ""); }
    QORRectangle camera_rect() const override { return QORRectangle(Vector2(-360, -270), Vector2(360, 270)); }
    int first_frame_offset() const override { return offset; }
    // Tests that keep this value key their nodes at frame 3; those with a glyph that reads its
    // node at frame 1 set it to 1, so that the edits land on the frame shown.
    int frame_number = 3;
    int offset = 0;
};

// The key edits replaced by the log, a host at frame 3.
struct XformRig {
    // Sets up the affine support and swaps in the logging callbacks, then clears the log, so that
    // whatever an earlier test left there does not count.
    XformRig() {
        install_affine_for_tests();
        KeyEditServices s;
        s.set_numeric = &xform_numeric;
        s.edit_pair = &xform_pair;
        install_key_edit_services(s);
        xform_log() = XformLog();
    }
    // A default-constructed service table takes the place of the logging callbacks, so they do not
    // stay installed once the test is over.
    ~XformRig() { install_key_edit_services(KeyEditServices()); }
    XformLog& log() const { return xform_log(); }
    XformHost host;
};

// Answers NaN for a track that is not numeric. NaN fails any equality or tolerance check, so a
// wrong track type shows up as a failed test instead of passing as 0.
double value_at(SubColumn* track, int frame, int component = 0) {
    auto* n = dynamic_cast<NumericSubColumn*>(track);
    return n != nullptr ? n->value(component, frame) : std::nan("");
}

// A drag as glyphs make it: moves sent live with the press value as the old
// value, then one filed write.
template <class Write>
void drag_writes(int moves, double from, double to, Write write) {
    // The live moves stop short of the end: with 50 moves from 10 to 40 the last one is 10 + 30 *
    // 50 / 51, about 39.41. The value at the end must then come from the filed write.
    for (int i = 1; i <= moves; ++i) write(from, from + (to - from) * i / (moves + 1), false);
    // The old value is still the press value and not that of the last live move, which is what
    // lets one undo cancel the whole drag.
    write(from, to, true);
}

// A level glyph of a fixed box, as the input of a node glyph.
class XformBox : public DWLevelNodeGlyph {
public:
    // Needs neither of the base's two constructor objects, because both box calls answer from the
    // fixed rectangle.
    explicit XformBox(const QORRectangle& r) : DWLevelNodeGlyph(nullptr, nullptr), box_(r) {}
    const BoundRect& box() override { return box_; }
    BoundRect inner_box() override { return box_; }

private:
    BoundRect box_;
};

Matrix44 xform_shift(double x, double y) {
    Matrix44 m;
    m.set_translation(Vector2(x, y));
    return m;
}

// With modifiers left at 0 no key counts as held, so the tools apply their snapping.
GraphicEvent xform_event(double x, double y, int modifiers = 0) {
    GraphicEvent e;
    e.position = Vector2(x, y);
    e.modifiers = modifiers;
    return e;
}

}  // namespace

// ---- registration ----

TEST(DWTransformEditorRegistrar, ElevenClassesFindTheirEditorsAndASecondRegistrarChangesNothing) {
    XformRig rig;
    // Registration happens in the constructor. The factories are looked up before the second
    // registrar exists, so comparing the pointers afterwards shows that nothing was replaced.
    DWTransformEditorRegistrar first;
    const char* names[] = {"CNodeTransform", "CNodeShearTransform", "CNodeScale",      "CNodeXScale",
                           "CNodeYScale",    "CNodeXYScale",        "CNodeEWTranslate", "CNodeNSTranslate",
                           "CNodeRotate",    "CNodeCamera",         "CNodeTranslate"};
    std::vector<DWNodeEditorFactory*> factories;
    for (const char* n : names) factories.push_back(DWNodeEditorRegistry::instance().factory_of(n));
    DWTransformEditorRegistrar second;
    for (size_t i = 0; i < factories.size(); ++i) {
        SCOPED_TRACE(names[i]);
        ASSERT_NE(factories[i], nullptr);
        EXPECT_EQ(DWNodeEditorRegistry::instance().factory_of(names[i]), factories[i]);
    }
    struct Case {
        const char* name;
        std::unique_ptr<CNode> node;
        // The four scale classes share one editor class and the two axis translations another, so
        // the kind is what tells them apart. For the axis editor north-south is 0 and east-west is
        // 1.
        int kind;  // -1: no kind
        bool (*is_right)(DWNodeEditor*);
    };
    Case cases[] = {
        {"CNodeTransform", std::make_unique<CNodeTransform>(), -1,
         [](DWNodeEditor* e) { return dynamic_cast<DWTransformEditor*>(e) != nullptr; }},
        {"CNodeShearTransform", std::make_unique<CNodeShearTransform>(), -1,
         [](DWNodeEditor* e) { return dynamic_cast<DWShearEditor*>(e) != nullptr; }},
        {"CNodeScale", std::make_unique<CNodeScale>(), 0, nullptr},
        {"CNodeXScale", std::make_unique<CNodeXScale>(), 1, nullptr},
        {"CNodeYScale", std::make_unique<CNodeYScale>(), 2, nullptr},
        {"CNodeXYScale", std::make_unique<CNodeXYScale>(), 3, nullptr},
        {"CNodeEWTranslate", std::make_unique<CNodeEWTranslate>(), 1, nullptr},
        {"CNodeNSTranslate", std::make_unique<CNodeNSTranslate>(), 0, nullptr},
        {"CNodeRotate", std::make_unique<CNodeRotate>(), -1,
         [](DWNodeEditor* e) { return dynamic_cast<DWRotateNodeEditor*>(e) != nullptr; }},
        {"CNodeCamera", std::make_unique<CNodeCamera>(), -1,
         [](DWNodeEditor* e) { return dynamic_cast<DWCameraEditor*>(e) != nullptr; }},
        {"CNodeTranslate", std::make_unique<CNodeTranslate>(), -1,
         [](DWNodeEditor* e) { return dynamic_cast<DWTranslateEditor*>(e) != nullptr; }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The editor is destroyed at the end of each pass, while the node it points to lives on in
        // the table.
        std::unique_ptr<DWNodeEditor> e = create_dw_node_editor(c.name, &rig.host, c.node.get());
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->has_glyph());
        if (c.is_right != nullptr) {
            EXPECT_TRUE(c.is_right(e.get()));
        }
        const std::string name = c.name;
        if (name.find("Scale") != std::string::npos && name != "CNodeShearTransform") {
            auto* s = dynamic_cast<DWScaleNodeEditor*>(e.get());
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->kind(), c.kind);
        } else if (name == "CNodeEWTranslate" || name == "CNodeNSTranslate") {
            auto* a = dynamic_cast<DWAxisTranslateNodeEditor*>(e.get());
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->kind(), c.kind);
        }
    }
    // A node of the wrong class for the name gets no editor.
    CNodeRotate rotate;
    // The registry finds a factory by name, and the factory then has to check the node's real
    // class: a rotate node under the transform name must give null, not an editor with a bad cast
    // inside.
    EXPECT_EQ(create_dw_node_editor("CNodeTransform", &rig.host, &rotate), nullptr);
}

// ---- one undo step per drag ----

TEST(DWTransformNodeEditors, ADragOfManyLiveMovesIsOneNamedStepWhoseOldValueIsThePressValue) {
    XformRig rig;
    CNodeRotate rotate;
    CNodeTransform transform;
    CNodeXScale xscale;
    CNodeXYScale xyscale;
    CNodeEWTranslate ew;
    CNodeNSTranslate ns;
    // The keys at the host's frame are the press values. They differ from the neutral 0 and 1, so
    // an editor that ignored the node's value and started from a default would be caught.
    key(rotate.angle_track(), 3, 10);
    key(transform.angle_track(), 3, 10);
    key(transform.scale_track(), 3, 2);
    key(xscale.scale_track(), 3, 2);
    key(xyscale.x_scale_track(), 3, 2);
    key(xyscale.y_scale_track(), 3, 3);
    key(ew.get_sub_column(1), 3, 5);
    key(ns.get_sub_column(1), 3, 5);
    DWRotateNodeEditor rotate_editor(&rig.host, &rotate);
    DWTransformEditor transform_editor(&rig.host, &transform);
    DWScaleNodeEditor x_editor(&rig.host, &xscale, DWScaleEditor::kXScale);
    DWScaleNodeEditor xy_editor(&rig.host, &xyscale, DWScaleEditor::kXYScale);
    DWAxisTranslateNodeEditor ew_editor(&rig.host, &ew, DWAxisTranslateEditor::kEastWest);
    DWAxisTranslateNodeEditor ns_editor(&rig.host, &ns, DWAxisTranslateEditor::kNorthSouth);
    // The rotation setters take radians while the tracks hold degrees. The table is written in
    // degrees and its lambdas convert, so 10 to 40 goes in as about 0.1745 to 0.698.
    const double r = kXformPi / 180;
    struct Case {
        const char* name;
        // Takes the old value, the new value and whether to file. The lambdas hide that set_angle,
        // apply_scale and apply_move want the flag first, while set_rotation and set_scale want it
        // last.
        std::function<void(double, double, bool)> write;
        double from, to;
        const char* step;
        std::vector<SubColumn*> tracks;  // the tracks the step files
        std::vector<double> after;       // their values after the drag
        std::vector<double> before;      // the values the step's records go back to
    };
    const Case cases[] = {
        {"rotate 10 to 40 degrees", [&](double a, double b, bool c) { rotate_editor.set_angle(c, a * r, b * r); }, 10, 40,
         "nodeedit/UndoRotate", {rotate.angle_track()}, {40}, {10}},
        {"transform rotation", [&](double a, double b, bool c) { transform_editor.set_rotation(a * r, b * r, c); }, 10,
         40, "nodeedit/UndoRotate", {transform.angle_track()}, {40}, {10}},
        {"transform scale", [&](double a, double b, bool c) { transform_editor.set_scale(a, b, c); }, 2, 3,
         "nodeedit/UndoScale", {transform.scale_track()}, {3}, {2}},
        {"an X scale below 1", [&](double a, double b, bool c) { x_editor.apply_scale(c, {a, 1}, {b, 1}); }, 2, 0.5,
         "nodeedit/UndoXScale", {xscale.scale_track()}, {0.5}, {2}},
        {"an XY scale files both tracks in one step",
         [&](double a, double b, bool c) { xy_editor.apply_scale(c, {a, a + 1}, {b, b + 1}); }, 2, 4,
         "nodeedit/UndoXYScale", {xyscale.x_scale_track(), xyscale.y_scale_track()}, {4, 5}, {2, 3}},
        {"east-west takes the horizontal part",
         [&](double a, double b, bool c) { ew_editor.apply_move(c, {a, 100}, {b, -100}); }, 5, 9,
         "nodeedit/UndoEWMove", {ew.get_sub_column(1)}, {9}, {5}},
        {"north-south takes the vertical part",
         [&](double a, double b, bool c) { ns_editor.apply_move(c, {100, a}, {-100, b}); }, 5, 9,
         "nodeedit/UndoNSMove", {ns.get_sub_column(1)}, {9}, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each row because a row expects exactly one step. The rows share
        // the nodes but no row keys a track that another one uses, so their order does not matter.
        rig.log() = XformLog();
        // Makes 50 live writes and one filed write per track. For the two-track XY scale that is
        // 102 log entries, of which two end up in the step.
        drag_writes(50, c.from, c.to, c.write);
        ASSERT_EQ(rig.log().steps.size(), 1u);
        const XformStep& step = rig.log().steps[0];
        EXPECT_EQ(step.name, c.step);
        // One record per track, so the XY scale must file x and y together under a single name,
        // with no second step for y.
        ASSERT_EQ(step.writes.size(), c.tracks.size());
        EXPECT_TRUE(rig.log().pending.empty());
        for (size_t i = 0; i < c.tracks.size(); ++i) {
            // The records are matched by position, so the order counts: the XY scale has to file x
            // before y.
            EXPECT_EQ(step.writes[i].track, c.tracks[i]);
            EXPECT_EQ(step.writes[i].frame, 3);
            // The live moves have already overwritten the track by now. The recorded old value
            // must still be the press value, for instance 10 degrees and not about 39.4.
            EXPECT_NEAR(step.writes[i].old_value.x, c.before[i], 1e-9) << "undo goes back to the press value";
            EXPECT_NEAR(value_at(c.tracks[i], 3), c.after[i], 1e-9);
        }
    }
}

TEST(DWTransformNodeEditors, ASetterInsideAnOpenEditChangesNothing) {
    XformRig rig;
    CNodeRotate rotate;
    key(rotate.angle_track(), 3, 10);
    DWRotateNodeEditor editor(&rig.host, &rotate);
    // While an edit is open the setters have to hold back, even with the filing flag on. Without
    // that the track would leave its 10 degrees and the log would have an entry.
    editor.begin_edit();
    editor.set_angle(true, 0, kXformPi);
    editor.end_edit();
    EXPECT_TRUE(rig.log().writes.empty());
    EXPECT_DOUBLE_EQ(value_at(rotate.angle_track(), 3), 10);
}

TEST(DWTransformNodeEditors, TheCameraKeysItsTurnAndSizeOnlyAtTheEndOfAGesture) {
    XformRig rig;
    CNodeCamera camera;
    key(camera.angle_track(), 3, 10);
    key(camera.size_track(), 3, 400);
    DWCameraEditor editor(&rig.host, &camera);
    // The gesture calls are measured from here, so the values keyed at frame 3 are the base for
    // both the turn and the scale below.
    editor.begin_gesture();
    // Live turns of 0 to 0.4 radians. For the camera none of them may reach a track, unlike the
    // other editors, which write on every live move.
    for (int i = 0; i < 5; ++i) editor.gesture_turn(0.1 * i, false);
    EXPECT_TRUE(rig.log().writes.empty());
    // The turn is the total since the gesture began and not an addition to the live ones: 10 + 30
    // gives 40 degrees, whatever the earlier calls passed.
    editor.gesture_turn(30 * kXformPi / 180, true);
    // The size is multiplied by the factor, 400 * 1.5 = 600. Turn and scale are closed under their
    // own names, so a single gesture leaves two steps.
    editor.gesture_scale(1.5, true);
    ASSERT_EQ(rig.log().steps.size(), 2u);
    EXPECT_EQ(rig.log().steps[0].name, "nodeedit/UndoRotate");
    EXPECT_EQ(rig.log().steps[1].name, "nodeedit/UndoScale");
    EXPECT_NEAR(value_at(camera.angle_track(), 3), 40, 1e-9);
    EXPECT_NEAR(value_at(camera.size_track(), 3), 600, 1e-9);
}

TEST(DWTransformNodeEditors, TheCentreMoveIsAStepOfItsOwnAndInPathModeLeavesThePath) {
    XformRig rig;
    CNodeTransform transform;
    // The pivot is the position plus the centre, so with (10, 20) and (1, 1) it lies at x = 11.
    // The centre's own track holds an offset from the node, not a place on the canvas.
    key(transform.move_track(), 3, 10, 20);
    key(transform.center_track(), 3, 1, 1);
    key(transform.angle_track(), 3, 0);
    DWTransformEditor editor(&rig.host, &transform);
    EXPECT_FALSE(editor.uses_path());
    EXPECT_NEAR(editor.pivot().x, 11, 1e-9);
    // A turn is filed and left pending (its drag is not over) when the centre moves.
    editor.set_rotation(0, 0.5, true);
    // The turn has its own step by now, so the centre move has to add a second one and must not
    // join the first.
    ASSERT_EQ(rig.log().steps.size(), 1u);
    editor.move_center(Vector2(15, 25));
    ASSERT_EQ(rig.log().steps.size(), 2u);
    EXPECT_EQ(rig.log().steps[1].name, "nodeedit/UndoMoveCenter");
    ASSERT_EQ(rig.log().steps[1].writes.size(), 1u) << "the centre alone";
    EXPECT_EQ(rig.log().steps[1].writes[0].track, transform.center_track());
    EXPECT_NEAR(rig.log().steps[1].writes[0].old_value.x, 1, 1e-9);
    // The target less the node's position: (15, 25) - (10, 20) = (5, 5). The position track is not
    // written, as the single record above shows.
    EXPECT_NEAR(value_at(transform.center_track(), 3, 0), 5, 1e-9);
    EXPECT_NEAR(value_at(transform.center_track(), 3, 1), 5, 1e-9);

    // Path mode: the centre becomes the point in the node's own coordinates.
    rig.log() = XformLog();
    transform.move_track()->set_mode(MoveColumn::kPath);
    EXPECT_TRUE(editor.uses_path());
    Matrix44 back = transform.transform_at(3);
    // invert works in place and reports failure through its result, so the matrix may not be used
    // for the projection until this has passed.
    ASSERT_TRUE(back.invert());
    // Worked out before the centre moves, so the expected point comes from the matrix as it stood
    // when the editor was asked. Reading the matrix afterwards could mix in the new centre.
    const Vector2 local = project_point(back, Vector2(40, 0));
    editor.move_center(Vector2(40, 0));
    ASSERT_EQ(rig.log().steps.size(), 1u);
    EXPECT_EQ(rig.log().steps[0].name, "nodeedit/UndoMoveCenter");
    ASSERT_EQ(rig.log().steps[0].writes.size(), 1u);
    EXPECT_NEAR(value_at(transform.center_track(), 3, 0), local.x, 1e-9);
    EXPECT_NEAR(value_at(transform.center_track(), 3, 1), local.y, 1e-9);
    // In path mode the place comes from a curve, so the editor refuses a plain move and says so
    // with false, even when asked to file it.
    EXPECT_FALSE(editor.move_node(Vector2(0, 0), Vector2(5, 5), true)) << "a path is not moved as a position";
}

TEST(DWTransformNodeEditors, AKeyChangeAtTheEditorsFrameRefreshesItAndOneElsewhereDoesNot) {
    XformRig rig;
    // Replaces refresh with a counter and does not call the base, so the test sees the
    // notification alone and none of the work that normally follows.
    struct Counting : DWTranslateEditor {
        using DWTranslateEditor::DWTranslateEditor;
        void refresh() override { ++refreshes; }
        int refreshes = 0;
    };
    CNodeTranslate node;
    Counting editor(&rig.host, &node);
    // The path editor must already be attached to the node's move column, although no glyph has
    // been asked for.
    ASSERT_NE(editor.path_editor()->move_column(), nullptr) << "the path watcher attached the path editor";
    // The host stands at frame 3, so a key at 7 does not change what the editor shows and must not
    // cause a refresh.
    key(node.move_track(), 7, 1, 1);
    EXPECT_EQ(editor.refreshes, 0);
    key(node.move_track(), 3, 2, 2);
    // At least one, because the key writes an x and a y and the test leaves open whether they are
    // announced together.
    EXPECT_GE(editor.refreshes, 1);
}

// ---- the shear editor ----

TEST(DWShearEditor, ValuesPassSinglePrecisionAndASlopeOfOneIsMinus45Degrees) {
    XformRig rig;
    CNodeShearTransform node;
    DWShearEditor editor(&rig.host, &node);
    // A slope of 1 is an angle of 45 degrees, and the shear track keeps it with the opposite sign,
    // as -45.
    editor.set_shear(0, 1, true);
    editor.set_angle(0, kXformPi / 6, true);
    editor.set_scale_pair(Vector2(1, 1), Vector2(2, 0.1), true);
    editor.set_position(Vector2(0, 0), Vector2(0.1, -3), true);
    // The setters above were all told to file, yet the writes must wait without a name. That is
    // what lets one drag of the glyph put position, angle, scales and shear into a single undo
    // step.
    EXPECT_TRUE(rig.log().steps.empty()) << "nothing is committed before commit_shear";
    editor.commit_shear();
    ASSERT_EQ(rig.log().steps.size(), 1u);
    EXPECT_EQ(rig.log().steps[0].name, "nodeedit/UndoShear");
    // One write for the shear, one for the angle, two for the scales and two for the position.
    EXPECT_EQ(rig.log().steps[0].writes.size(), 6u);
    // The tolerance is as wide as 1e-5 because the angle has been through single precision, which
    // keeps about seven digits.
    EXPECT_NEAR(value_at(node.shear_track(), 3), -45, 1e-5);
    EXPECT_NEAR(value_at(node.angle_track(), 3), 30, 1e-5);
    // Compared exactly on purpose: 0.1f widened to a double is about 0.10000000149, so a value
    // kept in double precision all the way would fail here.
    EXPECT_EQ(value_at(node.y_scale_track(), 3), static_cast<double>(0.1f)) << "through a float";
    EXPECT_EQ(value_at(node.ew_track(), 3), static_cast<double>(0.1f));
    // A small whole number survives single precision unchanged, so -3 must come back exactly.
    EXPECT_EQ(value_at(node.ns_track(), 3), -3);
}

// ---- the shear glyph ----

namespace {

// A shear node over a 40 x 20 box, keyed at frame 1 (the frame a glyph
// without a scene shows), with its editor and glyph.
struct XformShear {
    // Builds the node, its editor and a glyph already in step with it. The defaults use every kind
    // of change at once, and a test that needs simple numbers passes the neutral values instead.
    explicit XformShear(XformRig& rig, Vector2 position = {5, -3}, double degrees = 20, Vector2 scale = {1.5, 0.8},
                        double shear_degrees = 10)
        : input(QORRectangle(Vector2(-20, -10), Vector2(20, 10))), editor(&rig.host, &node), glyph(&editor, nullptr, &node) {
        // The edits go to the host's frame and the glyph reads frame 1, so the two have to agree
        // or the glyph would not show what the editor writes.
        rig.host.frame_number = 1;
        node.bind_to_owner();  // lets the scales go negative, as in a scene
        key(node.ew_track(), 1, position.x);
        key(node.ns_track(), 1, position.y);
        key(node.angle_track(), 1, degrees);
        key(node.x_scale_track(), 1, scale.x);
        key(node.y_scale_track(), 1, scale.y);
        key(node.shear_track(), 1, shear_degrees);
        glyph.add_input(&input);
        // Gives the glyph its corners from the keys just set. Values keyed after this stay unknown
        // to the glyph until it is updated again or a drag begins.
        glyph.update_bounds();
        rig.log() = XformLog();
    }
    // The input box is a member of this struct, so the glyph lets go of it before the members are
    // destroyed.
    ~XformShear() { glyph.forget_inputs(); }
    // The box's corners as the node's matrix at frame 1 places them.
    DWShearGlyph::Corners placed() {
        // Read from the node on each call, independently of the glyph, so a test can compare what
        // the glyph believes with what the node does.
        const Matrix44 m = node.transform_at(1);
        // The corners run bottom left, bottom right, top right, top left. Corners 0 and 2 are
        // therefore opposite, as are 1 and 3, and edge 0 to 1 is the bottom one.
        const QORRectangle r(Vector2(-20, -10), Vector2(20, 10));
        return {project_point(m, Vector2(r.min_x(), r.min_y())), project_point(m, Vector2(r.max_x(), r.min_y())),
                project_point(m, Vector2(r.max_x(), r.max_y())), project_point(m, Vector2(r.min_x(), r.max_y()))};
    }
    // The order of these members matters: the editor and the glyph are given the node's address,
    // so the node has to come before them and go after them.
    CNodeShearTransform node;
    XformBox input;
    DWShearEditor editor;
    DWShearGlyph glyph;
};

// The largest distance between matching corners, so a single misplaced corner cannot be hidden by
// three good ones.
double corner_error(const DWShearGlyph::Corners& a, const DWShearGlyph::Corners& b) {
    double worst = 0;
    for (size_t i = 0; i < 4; ++i) worst = std::max(worst, (a[i] - b[i]).length());
    return worst;
}

}  // namespace

TEST(DWShearGlyph, ParallelogramsAreSolvedIntoValuesThatPlaceTheBoxOnThem) {
    struct Case {
        const char* name;
        Vector2 position;
        double degrees;
        Vector2 scale;
        double shear;
    };
    const Case cases[] = {
        {"the unchanged box", {0, 0}, 0, {1, 1}, 0},
        {"moved, turned, scaled and sheared", {5, -3}, 20, {1.5, 0.8}, 10},
        {"edge 0 to 1 vertical, pointing up", {2, 2}, 90, {1, 2}, 0},
        {"turned past a quarter", {0, 0}, 120, {1, 1}, -25},
        {"mirrored", {0, 0}, 0, {-1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XformRig rig;
        XformShear s(rig, c.position, c.degrees, c.scale, c.shear);
        // The glyph's corners must match the node before anything is solved. Otherwise a good
        // round trip below could start from the wrong quad.
        EXPECT_LT(corner_error(s.glyph.corners(), s.placed()), 1e-9);
        // Solves the quad back into position, angle, scales and shear and writes them live.
        // Feeding in the current corners makes it a round trip, whose result should look the same.
        ASSERT_TRUE(s.glyph.apply_corners(s.glyph.corners(), false));
        EXPECT_TRUE(rig.log().steps.empty()) << "live writes make no step";
        EXPECT_TRUE(rig.log().all_finite());
        // The solver keeps the angle between -90 and 90 degrees. A turn of 120 with scales (1, 1)
        // looks the same as one of -60 with scales (-1, -1), so the node's numbers may differ from
        // those keyed while the quad does not.
        const double angle = s.node.angle_degrees_at(1);
        EXPECT_GT(angle, -90.0);
        // The vertical edge gives 90 itself, which may come out slightly higher after single
        // precision, hence the slack on this side.
        EXPECT_LE(angle, 90.0 + 1e-4);
        // Looser than the 1e-9 above because the node's values have now passed through floats.
        EXPECT_LT(corner_error(s.placed(), s.glyph.corners()), 1e-3) << "the solved node shows the same quad";
        // Of the rows here the unchanged box alone gets through this condition. For the others the
        // quad is compared and not the numbers, since several sets of values can place the same
        // quad.
        if (c.degrees == 0 && c.shear == 0 && c.scale.x > 0) {
            EXPECT_NEAR(s.node.scale_at(1).x, c.scale.x, 1e-5);
            EXPECT_NEAR(s.node.offset_at(1).x, c.position.x, 1e-4);
        }
    }
}

TEST(DWShearGlyph, PicksACornerWithinToleranceBeforeAnEdgeAndAnEdgeSelectsItsTwoCorners) {
    XformRig rig;
    XformShear s(rig, {0, 0}, 0, {1, 1}, 0);
    struct Case {
        const char* name;
        Vector2 point;
        std::array<bool, 4> selected;
    };
    const Case cases[] = {
        {"on corner 0", {-20, -10}, {true, false, false, false}},
        {"on the bottom edge near corner 1", {18, -10}, {false, true, false, false}},
        {"the right edge", {20.5, 0}, {false, true, true, false}},
        {"the left edge", {-21, 3}, {true, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Picking has a lasting effect: besides the distance, where a negative value means a miss,
        // it stores which corners a drag will move. One glyph serves all the rows, so a pick must
        // also replace the selection left by the row before.
        EXPECT_GE(s.glyph.pick_distance(c.point, 0, 0), 0);
        // The point (18, -10) lies right on the bottom edge and 2 units from corner 1, and still
        // the corner wins. At (20.5, 0) no corner is near, so the right edge selects its ends, 1
        // and 2.
        EXPECT_EQ(s.glyph.corner_selection(), c.selected);
    }
}

TEST(DWShearGlyph, OneCornerDraggedCarriesItsOppositeTheOtherWayAndTheToolMovesAllFour) {
    XformRig rig;
    XformShear s(rig, {0, 0}, 0, {1, 1}, 0);
    // Kept as the reference for the second half of the test, where the drag has to start from
    // these corners again.
    const DWShearGlyph::Corners start = s.glyph.corners();
    s.glyph.pick_distance(Vector2(-20, -10), 0, 0);
    // Corner 0 goes from (-20, -10) to (-24, -12), and corner 2 takes the inverse shift from (20,
    // 10) to (24, 12). The quad stays a parallelogram about the same centre, which the solver
    // needs.
    s.glyph.drag_transform(xform_shift(-4, -2));
    const DWShearGlyph::Corners& d = s.glyph.dragged();
    EXPECT_LT((d[0] - Vector2(-24, -12)).length(), 1e-9);
    EXPECT_LT((d[2] - Vector2(24, 12)).length(), 1e-9) << "the opposite corner the inverse way";
    EXPECT_LT((d[1] - start[1]).length(), 1e-9);
    EXPECT_LT((DWShearGlyph::diagonal_intersection(d) - Vector2(0, 0)).length(), 1e-9) << "the centre stays";
    EXPECT_FALSE(s.glyph.refused());

    s.glyph.pick_distance(Vector2(100, 100), 0, 0);  // nothing selected
    // With no corner selected and a tool mode set, the matrix applies to all four corners instead
    // of to a grabbed pair.
    s.glyph.tool_mode = DWTransformableGlyph::kToolScale;
    Matrix44 twice;
    twice.set_scale(Vector2(2, 2));
    s.glyph.drag_transform(twice);
    // Twice the starting corners, with nothing left of the earlier shift. A drag matrix gives the
    // whole change since the press and does not build on the last live step.
    for (size_t i = 0; i < 4; ++i) EXPECT_LT((s.glyph.dragged()[i] - start[i] * 2).length(), 1e-9) << i;
    s.glyph.apply_transform(twice);
    ASSERT_EQ(rig.log().steps.size(), 1u);
    EXPECT_EQ(rig.log().steps[0].name, "nodeedit/UndoShear");
    // The doubled quad is solved into the node as scales of 2 on both axes, within the precision
    // of a float.
    EXPECT_NEAR(s.node.scale_at(1).x, 2, 1e-5);
    EXPECT_NEAR(s.node.scale_at(1).y, 2, 1e-5);
}

TEST(DWShearGlyph, BothDiagonalsVerticalReportTroubleAndGiveTheMidpoint) {
    // Both diagonals lie on the line x = 0, so they have no single crossing point. Corners 0 and 2
    // are (0, 0) and (0, 10), and their midpoint (0, 5) is the expected answer; corners 1 and 3
    // would give (0, 3).
    const DWShearGlyph::Corners flat = {Vector2(0, 0), Vector2(0, 4), Vector2(0, 10), Vector2(0, 2)};
    std::ostringstream err;
    // Redirects the error stream into a string. The old buffer has to be put back before the
    // string stream goes away, or std::cerr would be left writing to a dead buffer.
    std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
    const Vector2 c = DWShearGlyph::diagonal_intersection(flat);
    std::cerr.rdbuf(saved);
    // The whole text is compared, so it has to match letter for letter, newline included.
    EXPECT_EQ(err.str(), "Trouble line parralell\n");
    EXPECT_DOUBLE_EQ(c.x, 0);
    EXPECT_DOUBLE_EQ(c.y, 5);
}

// ---- degenerate drags ----

TEST(DWTransformEditing, DegenerateDragsNeverHandANodeAnInfinityOrANaN) {
    struct Case {
        const char* name;
        Matrix44 drag;
        int tool_mode;
        Vector2 grab;  // the corner or edge picked
        bool refused;
    };
    Matrix44 zero_scale;
    zero_scale.set_scale(Vector2(0, 0));
    Matrix44 flatten;  // every point onto the x axis
    // Starts from an identity matrix and clears its y scale, so (20, 10) lands on (20, 0) and the
    // quad has no area.
    flatten.elem(1, 1) = 0;
    // The grab decides what moves. (100, 100) hits nothing, so the tool takes all four corners.
    // (0, 10) takes the top edge, which a shift of -20 puts on the bottom one. (20, -10) takes
    // corner 1, which ends at (1e-9, 0), almost on its opposite.
    const Case cases[] = {
        {"a zero-length drag", Matrix44(), 0, {-20, -10}, false},
        {"the whole quad scaled to nothing", zero_scale, DWTransformableGlyph::kToolScale, {100, 100}, true},
        {"an edge pulled onto the opposite edge", xform_shift(0, -20), 0, {0, 10}, true},
        {"a corner carried to within a hair of the centre", xform_shift(-20 + 1e-9, 10), 0, {20, -10}, true},
        {"the quad flattened onto a line", flatten, DWTransformableGlyph::kToolScale, {100, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XformRig rig;
        XformShear s(rig, {0, 0}, 0, {1, 1}, 0);
        // The pick comes first, since it fixes the corners that the drag will carry.
        s.glyph.pick_distance(c.grab, 0, 0);
        s.glyph.tool_mode = c.tool_mode;
        std::ostringstream err;
        // Captured because a degenerate quad may make the glyph print a message. The text is not
        // compared here.
        std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
        s.glyph.drag_transform(c.drag);
        // Read before the drag is applied, so it tells what the live step decided and not what the
        // release left behind.
        const bool refused = s.glyph.refused();
        s.glyph.apply_transform(c.drag);
        std::cerr.rdbuf(saved);
        EXPECT_EQ(refused, c.refused) << "a refused step shows its outline red";
        // Covers the live writes as well as the filed one, in their old and their new values.
        EXPECT_TRUE(rig.log().all_finite());
        const Matrix44 m = s.node.transform_at(1);
        // Visits the 4 by 4 matrix by row i / 4 and column i % 4. Finite track values could still
        // make a bad matrix, so the result is checked on its own.
        for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(m.at(i / 4, i % 4))) << i;
        // The zero-length drag is left out here: the test does not say whether it files a step,
        // just that its numbers stay finite.
        if (c.refused) {
            EXPECT_TRUE(rig.log().steps.empty()) << "nothing is filed";
            EXPECT_DOUBLE_EQ(s.node.scale_at(1).x, 1) << "the node is as before the drag";
            EXPECT_DOUBLE_EQ(s.node.scale_at(1).y, 1);
        }
    }
}

// ---- the Scale and Rotate tools ----

TEST(DWTransformTool, RotationSnapsToTheStartLineAndItsPerpendicularUnlessRightAltIsHeld) {
    struct Case {
        const char* name;
        Vector2 press, pointer;
        int modifiers;
        double angle;
        bool snapped;
    };
    const int alt = held_keys::kRightAlt;
    // The pointer (3, 3) is about 4.24 from the pivot, inside the radius of about 5.10, so it
    // gives no turn. (60, 3) is 3 units off the start line and snaps to exactly 0 although its raw
    // angle is about 0.05. (40, 40) is far from both lines and keeps its angle.
    const Case cases[] = {
        {"within root 26 of the pivot", {50, 0}, {3, 3}, 0, 0, false},
        {"near the start line", {50, 0}, {60, 3}, 0, 0, true},
        {"near the start line behind the pivot", {50, 0}, {-60, 2}, 0, kXformPi, true},
        {"near the perpendicular", {50, 0}, {2, 60}, 0, kXformPi / 2, true},
        {"near the perpendicular below", {50, 0}, {-3, -60}, 0, -kXformPi / 2, true},
        {"right Alt: the raw angle", {50, 0}, {60, 3}, alt, std::atan2(3.0, 60.0), false},
        {"below a millionth of a radian", {50, 0}, {50, 1e-5}, alt, 0, false},
        {"an eighth turn", {50, 0}, {40, 40}, 0, kXformPi / 4, false},
        {"a press on the pivot has no start line", {0, 0}, {40, 40}, 0, kXformPi / 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag makes this a rotating tool. Without a canvas its pivot is at the origin, so the
        // table's points can be read as offsets from the pivot.
        DWTransformTool tool(nullptr, true);
        GraphicEvent press = xform_event(c.press.x, c.press.y);
        tool.on_press(press);
        // The result tells whether there is a turn to apply. It is false for a snap onto the start
        // line too, since that gives an angle of 0.
        EXPECT_EQ(tool.rotate_matrix(xform_event(c.pointer.x, c.pointer.y, c.modifiers)), c.angle != 0);
        EXPECT_NEAR(tool.angle(), c.angle, 1e-12);
        // A snapped angle has to be the constant itself and not something close to it, so that a
        // quarter turn leaves no tiny error behind.
        if (c.snapped || c.angle == 0) {
            EXPECT_EQ(tool.angle(), c.angle) << "exactly";
        }
        EXPECT_EQ(tool.is_snapped(), c.snapped);
        // Turns a point on the x axis, which checks the direction as well as the size: a quarter
        // turn must take (10, 0) to (0, 10) and not to (0, -10).
        const Vector2 turned = project_point(tool.result(), Vector2(10, 0));
        EXPECT_NEAR(turned.x, 10 * std::cos(c.angle), 1e-9);
        EXPECT_NEAR(turned.y, 10 * std::sin(c.angle), 1e-9);
    }
}

TEST(DWTransformTool, UniformScaleHasADeadZoneAndAPressOrPointerOnThePivotChangesNothing) {
    struct Case {
        const char* name;
        Vector2 press, pointer;
        int modifiers;
        bool changes;
        double k;
    };
    const int alt = held_keys::kRightAlt;
    // The factor is the pointer's distance from the pivot over the press's distance. 100 / 50
    // gives 2, and (0, 25) gives 0.5 although it lies in another direction. The pointer at 52
    // would make 1.04 but falls in the dead zone. 50.00001 / 50 differs from 1 by 2e-7, which
    // counts as no change.
    const Case cases[] = {
        {"inside the dead zone", {50, 0}, {52, 0}, 0, false, 1},
        {"twice as far", {50, 0}, {100, 0}, 0, true, 2},
        {"half as far, across", {50, 0}, {0, 25}, 0, true, 0.5},
        {"a ratio within a millionth of 1", {50, 0}, {50.00001, 0}, alt, false, 1},
        {"a press on the pivot", {0, 0}, {100, 0}, alt, false, 1},
        {"the pointer on the pivot", {50, 0}, {0, 0}, alt, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWTransformTool tool(nullptr, false);
        GraphicEvent press = xform_event(c.press.x, c.press.y);
        tool.on_press(press);
        // True when there is a scale to apply. In the rows that answer false the factors still
        // have to read 1, so a caller that uses them gets the identity.
        EXPECT_EQ(tool.scale_matrix(xform_event(c.pointer.x, c.pointer.y, c.modifiers)), c.changes);
        EXPECT_NEAR(tool.scale_factors().x, c.k, 1e-12);
        EXPECT_NEAR(tool.scale_factors().y, c.k, 1e-12);
        // A press on the pivot would divide by zero, and a pointer on the pivot would scale
        // everything to nothing. Both have to end in an ordinary matrix before the projection
        // below means anything.
        for (int i = 0; i < 16; ++i) ASSERT_TRUE(std::isfinite(tool.result().at(i / 4, i % 4)));
        const Vector2 p = project_point(tool.result(), Vector2(10, 4));
        EXPECT_NEAR(p.x, 10 * c.k, 1e-9);
        EXPECT_NEAR(p.y, 4 * c.k, 1e-9);
    }
}

namespace {
// A drawing window over a 40 x 20 level through a shear node, the shear
// glyph selected and the toolkit's tool of this id made.
struct XformToolRig {
    // The toolkit is built on the canvas of the rig, which is declared before it and so already
    // exists.
    explicit XformToolRig(int tool_id) : toolkit(rig.canvas.inq_root()) {
        // Registers the editors once per run, and rigs built later reuse them. The view below
        // needs them to make the shear node's glyph.
        static DWTransformEditorRegistrar registrar;
        KeyEditServices services;
        // No pair edit is installed, since each of the shear node's six values has a single-number
        // track of its own.
        services.set_numeric = &xform_numeric;
        install_key_edit_services(services);
        xform_log() = XformLog();
        level = rig.add<dwtest::ChainNode>();
        level->level = true;
        level->bounds = BoundRect(QORRectangle(Vector2(-20, -10), Vector2(20, 10)));
        shear = rig.add<CNodeShearTransform>();
        // Puts the node at (6, 2). The level's box is centred on the origin, so this is also the
        // centre of the quad and the place where the tool's pivot is expected.
        key(shear->ew_track(), 1, 6);
        key(shear->ns_track(), 1, 2);
        // The level feeds the shear node and that feeds the camera. The wiring and the keys come
        // before the view, which shows the network as it finds it.
        rig.wire(level, shear);
        rig.wire(shear, rig.camera);
        rig.make_view();
        // Finds the shear glyph by way of the camera. The path is null when the scene has no such
        // glyph, so it is checked before it is used.
        path.reset(rig.view->main_scene()->path_to({rig.camera, shear}));
        if (path != nullptr) path->select(0);
        // The tool stays null if this id makes another kind of tool, so the tests assert on it
        // before going on.
        tool.reset(dynamic_cast<DWTransformTool*>(toolkit.make_tool(tool_id)));
        // Cleared a second time, so anything written while the nodes and the view were set up does
        // not count as part of a drag.
        xform_log() = XformLog();
    }
    ~XformToolRig() { install_key_edit_services(KeyEditServices()); }
    // Tells the tool which modifier keys are held. The tests call it, with 0 if need be, before
    // they read the target or the pivot.
    void keys(int modifiers) {
        GraphicKeyEvent e;
        e.kind = GraphicKeyEvent::kModifiersChanged;
        e.modifiers = modifiers;
        tool->on_modifiers_changed(e);
    }
    // Both points are offsets from the pivot, so the tests can use small round numbers wherever
    // the view puts the node. Right Alt is held on the measured event to keep snapping out of the
    // factors.
    Vector2 factors(const Vector2& from, const Vector2& to) {
        const Vector2 p = tool->pivot();
        GraphicEvent press = xform_event(p.x + from.x, p.y + from.y);
        tool->on_press(press);
        tool->scale_matrix(xform_event(p.x + to.x, p.y + to.y, held_keys::kRightAlt));
        return tool->scale_factors();
    }
    dwtest::Rig rig;
    DWGlyphToolkit toolkit;
    dwtest::ChainNode* level = nullptr;
    CNodeShearTransform* shear = nullptr;
    std::unique_ptr<GlyphCanvas> path;
    // Declared last and so destroyed first, while the canvas, the toolkit and the nodes it works
    // on still exist.
    std::unique_ptr<DWTransformTool> tool;
};
}  // namespace

TEST(DWTransformTool, TheToolkitsScaleToolSwitchesSubModesOnTheShearGlyphAndRotateIgnoresThem) {
    // Id 5 makes the Scale tool and id 6, further down, the Rotate tool. Both come from the same
    // class.
    XformToolRig scale(5);
    ASSERT_NE(scale.tool, nullptr);
    ASSERT_NE(scale.path, nullptr);
    scale.keys(0);
    ASSERT_NE(dynamic_cast<DWShearGlyph*>(scale.tool->target()), nullptr) << "the selected shear glyph is the target";
    // The node's position is carried through the matrix of its canvas path, because the tool
    // compares it with pointer positions, which are in canvas units.
    const Vector2 centre = project_point(scale.path->inq_matrix(), Vector2(6, 2));
    EXPECT_NEAR(scale.tool->pivot().x, centre.x, 1e-9) << "its centre, in canvas units";
    EXPECT_NEAR(scale.tool->pivot().y, centre.y, 1e-9);
    const struct {
        int modifiers;
        int sub_mode;
    } modes[] = {{held_keys::kShift, DWTransformTool::kDirectional},
                 {held_keys::kControl, DWTransformTool::kPreserveVolume},
                 {0, DWTransformTool::kUniform}};
    // The last row lets go of the keys, so it also shows that the tool returns to the uniform mode
    // and does not stay in the one before.
    for (const auto& m : modes) {
        scale.keys(m.modifiers);
        EXPECT_EQ(scale.tool->sub_mode(), m.sub_mode) << m.modifiers;
    }
    XformToolRig rotate(6);
    ASSERT_NE(rotate.tool, nullptr);
    rotate.keys(held_keys::kShift);
    // Shift would make the Scale tool directional. The Rotate tool stays uniform but still finds
    // its target.
    EXPECT_EQ(rotate.tool->sub_mode(), DWTransformTool::kUniform);
    EXPECT_NE(rotate.tool->target(), nullptr);
}

TEST(DWTransformTool, DirectionalScalesAlongTheDragAndPreserveVolumeKeepsTheProductOne) {
    XformToolRig rig(5);
    ASSERT_NE(rig.tool, nullptr);
    rig.keys(held_keys::kShift);
    ASSERT_EQ(rig.tool->sub_mode(), DWTransformTool::kDirectional);
    struct Case {
        const char* name;
        Vector2 from, to, factors;
    };
    // The cosine and the sine of 45 degrees, so the slanted drags also go from 50 to 100 units and
    // have a ratio of 2.
    const double h = std::sqrt(0.5);
    // The y factor is 1 + (1 - k) * sin * cos + (k - 1) * sin * sin, with the ratio k and the
    // angle of the drag. For k = 2 at 45 degrees that is 1 - 0.5 + 0.5 = 1, and at -45 degrees it
    // is 1 + 0.5 + 0.5 = 2.
    const Case cases[] = {
        {"horizontal", {50, 0}, {100, 0}, {2, 1}},
        {"vertical", {0, 50}, {0, 100}, {1, 2}},
        {"at 45 degrees", {50 * h, 50 * h}, {100 * h, 100 * h}, {1, 1}},
        {"at -45 degrees", {50 * h, -50 * h}, {100 * h, -100 * h}, {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector2 f = rig.factors(c.from, c.to);
        EXPECT_NEAR(f.x, c.factors.x, 1e-6);
        EXPECT_NEAR(f.y, c.factors.y, 1e-6);
    }
    rig.keys(held_keys::kControl);
    // The distances are 50 and 150, so x grows by 3 and y has to shrink to a third, which keeps
    // the area the same.
    const Vector2 f = rig.factors(Vector2(30, 40), Vector2(90, 120));
    EXPECT_NEAR(f.x * f.y, 1, 1e-12);
    EXPECT_NEAR(f.x, 3, 1e-12);
}

TEST(DWTransformTool, ALineSnapInASubModeIsReportedWhileTheFactorsFollowThePointer) {
    XformToolRig rig(5);
    ASSERT_NE(rig.tool, nullptr);
    rig.keys(held_keys::kShift);
    const Vector2 p = rig.tool->pivot();
    ASSERT_NE(rig.tool->target(), nullptr);
    GraphicEvent press = xform_event(p.x + 50, p.y);
    rig.tool->on_press(press);
    // No right Alt here, so the pointer, 2 units off the start line, counts as snapped.
    ASSERT_TRUE(rig.tool->scale_matrix(xform_event(p.x + 100, p.y + 2)));
    EXPECT_TRUE(rig.tool->is_snapped());
    // Rounded to a float before the sine and cosine are taken, to follow the precision of the
    // tool's own angle.
    const double theta = static_cast<float>(std::atan2(2.0, 100.0));
    // Comes to about 0.980, since the ratio is about 2.0004 and the sine about 0.02. Had the
    // factors followed the snapped line, y would be exactly 1, and the tolerance of 1e-5 tells the
    // two apart.
    EXPECT_NEAR(rig.tool->scale_factors().y, 1 + (1 - std::hypot(100.0, 2.0) / 50) * std::sin(theta) * std::cos(theta) +
                                                 (std::hypot(100.0, 2.0) / 50 - 1) * std::sin(theta) * std::sin(theta),
                1e-5)
        << "the raw pointer's factors";
}

TEST(DWTransformTool, TheFirstMotionOnlyStartsTheDragAndTheReleaseFilesOneStep) {
    XformToolRig rig(6);
    ASSERT_NE(rig.tool, nullptr);
    rig.keys(0);
    const Vector2 p = rig.tool->pivot();
    // The press lies off both axes, so an angle measured from the x axis instead of from the press
    // would give a wrong turn.
    GraphicEvent press = xform_event(p.x + 50, p.y + 30);
    rig.tool->on_press(press);
    ASSERT_NE(rig.tool->target(), nullptr);
    GraphicEvent first = xform_event(p.x + 30, p.y + 50);
    // This motion is far from the press and would turn the quad if it were applied. It has to
    // start the drag and nothing more.
    rig.tool->on_drag(first);
    EXPECT_TRUE(xform_log().writes.empty()) << "the first motion changes nothing";
    for (int i = 0; i < 10; ++i) {
        GraphicEvent e = xform_event(p.x + 30 - i, p.y + 50 + i);
        rig.tool->on_drag(e);
    }
    // The later motions write live values, yet none of them may close a step.
    EXPECT_FALSE(xform_log().writes.empty());
    EXPECT_TRUE(xform_log().steps.empty());
    // The press direction turned by 60 degrees at the press's own distance of about 58.3. That is
    // well away from the start line and its perpendicular, so no snap changes the angle.
    GraphicEvent end = xform_event(p.x + 50 * std::cos(kXformPi / 3 + std::atan2(30.0, 50.0)) * std::hypot(50.0, 30.0) / 50,
                                   p.y + 50 * std::sin(kXformPi / 3 + std::atan2(30.0, 50.0)) * std::hypot(50.0, 30.0) / 50);
    rig.tool->on_release(end);
    // Filed for the scene's commit: position, angle, scales and shear, from the press values.
    ASSERT_EQ(xform_log().pending.size(), 6u);
    // The rig has no XformHost whose commit would close the log, so the six filed writes are still
    // pending when they are checked.
    for (const XformWrite& w : xform_log().pending) EXPECT_TRUE(w.filed);
    // The first record is the angle. Its old value is 0, the one at the press, although the live
    // motions have turned the node since.
    EXPECT_NEAR(xform_log().pending[0].old_value.x, 0, 1e-6) << "the angle before the drag";
    const double turned = kXformPi / 3;
    EXPECT_NEAR(rig.shear->angle_degrees_at(1), turned * 180 / kXformPi, 1e-3);
    // The release has to clear the mode on the glyph, or the next plain drag would still be
    // treated as the tool's.
    EXPECT_EQ(rig.tool->target()->tool_mode, DWTransformableGlyph::kNoTool);
}

TEST(DWShearGlyph, ADragFilesTheNodesValuesAtThePressEvenWhenTheGlyphWasNotResynced) {
    XformRig rig;
    XformShear s(rig, {0, 0}, 0, {1, 1}, 0);
    // The node changes behind the glyph's back (an undo, an edit in the sheet).
    key(s.node.x_scale_track(), 1, 1.5);
    // Taken from the node after the change: the quad is now 60 units wide, while the glyph still
    // holds corners for a width of 40.
    DWShearGlyph::Corners expected = s.placed();
    // Far from everything, so no corner is selected and the turn applies to the whole quad. The
    // start of the drag is also where the glyph has to take up the node's new values.
    s.glyph.pick_distance(Vector2(1e6, 1e6), 0, 0);
    s.glyph.tool_mode = DWTransformableGlyph::kToolRotate;
    Matrix33 turn;
    turn.set_rotation_about(0.3, Vector2(0, 0));
    // The same matrix ten times over. Because it gives the change since the press, the quad ends
    // up turned by 0.3 radians and not by 3.
    for (int i = 0; i < 10; ++i) s.glyph.drag_transform(Matrix44(turn));
    s.glyph.apply_transform(Matrix44(turn));
    ASSERT_EQ(rig.log().steps.size(), 1u);
    for (const XformWrite& w : rig.log().steps[0].writes) {
        if (w.track == s.node.x_scale_track()) {
            // Had the glyph kept its stale corners, the old value would be 1, and an undo would
            // throw away the change made behind its back.
            EXPECT_NEAR(w.old_value.x, 1.5, 1e-6) << "undo goes back to 1.5";
        }
    }
    for (Vector2& p : expected) p = transform_point(turn, p);
    EXPECT_LT(corner_error(s.placed(), expected), 1e-3) << "the quad turned is the node's at the press";
}

// ---- the path node glyphs ----

namespace {

// What the path glyphs draw, in canvas units through the painter's matrix
// (the identity): the labels' texts and boxes, the curves and the markers.
class PathGlyphPainter : public GlyphPainter {
public:
    // The colour is stored with the place, because the painter's current colour may have changed
    // again by the time a test looks.
    struct Mark {
        Vector2 at;
        QORColour colour;
    };
    void set_colour(const QORColour& c) override { colour = c; }
    void set_font(GlyphFont*) override {}
    void fill_rect_canvas(const QORRectangle& r) override { boxes.push_back(r); }
    // Keeps the colour and not the rectangle, since the label tests ask whether a frame is black
    // or dimmed. The rectangles come from the filled boxes.
    void stroke_rect_canvas(const QORRectangle&) override { frames.push_back(colour); }
    void text_centred_canvas(const Vector2&, const QORString& t) override { texts.push_back(t.c_str()); }
    void move_to(const Vector2&) override {}
    void line_to(const Vector2&) override {}
    void curve_to(const Vector2&, const Vector2&, const Vector2&) override { ++segments; }
    void move_to_canvas(const Vector2&) override {}
    void line_to_canvas(const Vector2&) override {}
    void stroke_rect(const QORRectangle&) override {}
    void close_path() override {}
    void stroke_path() override { ++strokes; }
    void draw_symbol(const Vector2& p, char) override { marks.push_back({p, colour}); }
    QORColour colour;
    std::vector<std::string> texts;
    std::vector<QORRectangle> boxes;
    // The colours of the label frames, in the order in which they were stroked.
    std::vector<QORColour> frames;
    std::vector<Mark> marks;
    int segments = 0, strokes = 0;
};

// Compares red, green and blue with a small tolerance, because a faded colour is the result of
// arithmetic.
bool same_colour(const QORColour& a, const QORColour& b) {
    return std::fabs(a.red() - b.red()) < 1e-9 && std::fabs(a.green() - b.green()) < 1e-9 &&
           std::fabs(a.blue() - b.blue()) < 1e-9;
}

// A translate node in Path mode: an open curve (0,0) (30,0) (60,0) with keys
// at frames 1 and 12 on its beads, a second curve (0,50) (40,50), and a key
// at frame 7 whose bead is gone; its editor and glyph at frame 3.
struct PathGlyphRig {
    PathGlyphRig() {
        node.move_track()->set_mode(MoveColumn::kPath);
        PathNumericColumnPolicy& p = *path()->path_policy();
        // Three points joined by two segments, the number the curve test expects to see drawn. It
        // is the first curve in the set and carries the beads of both keys that have one.
        curve = pathtest::polygon(*p.curves(), {{0, 0}, {30, 0}, {60, 0}}, false);
        pathtest::polygon(*p.curves(), {{0, 50}, {40, 50}}, false);
        // The bead at the start of the first segment, at (0, 0), which gives the label test a
        // simple place to measure from.
        pathtest::path_key(*path(), 1, pathtest::bead(p, *curve, 0, 0.0));
        pathtest::path_key(*path(), 12, pathtest::bead(p, *curve, 1, 0.5));
        // No bead is passed, so the key exists in time but has no place on a curve.
        pathtest::path_key(*path(), 7, nullptr);
        // Built once the curves and keys are in place, so the editor and its glyph find a complete
        // path.
        editor = std::make_unique<DWTranslateEditor>(&rig.host, &node);
        glyph = dynamic_cast<DWTranslatePathGlyph*>(editor->glyph());
    }
    ~PathGlyphRig() {
        // The editor hands its glyph over to the caller, so the rig deletes it, and does so before
        // the editor it was made from. The node and the host outlive both.
        delete glyph;
        editor.reset();
    }
    PathSubColumn* path() const { return dynamic_cast<PathSubColumn*>(node.move_track()->path_track()); }
    XformRig rig;
    CNodeTranslate node;
    std::unique_ptr<DWTranslateEditor> editor;
    DWTranslatePathGlyph* glyph = nullptr;
    SetSquidge* curve = nullptr;
};

}  // namespace

TEST(DWPathNodeGlyph, PathModeShowsACurveGlyphPerCurveWithLabelsAndLeavingItTakesThemDownAndOffersNoToolkit) {
    PathGlyphRig r;
    ASSERT_NE(r.glyph, nullptr);
    ASSERT_TRUE(r.glyph->path_shown());
    ASSERT_NE(r.glyph->path_squidges(), nullptr) << "the path editor's working copy";
    EXPECT_EQ(r.glyph->curves().size(), 2u);
    EXPECT_NE(r.glyph->labels(), nullptr);
    EXPECT_EQ(r.glyph->inverter()->content()->inq_sub_glyphs()->size(), 3u) << "both curves and the labels";
    EXPECT_TRUE(r.glyph->has_edit_toolkit());

    r.node.move_track()->set_mode(MoveColumn::kSeparate);
    // The mode change is followed by a refresh, after which the glyph has dropped its curves and
    // labels and answers that it has no path to edit.
    r.editor->refresh();
    EXPECT_FALSE(r.glyph->path_shown());
    EXPECT_TRUE(r.glyph->curves().empty());
    EXPECT_EQ(r.glyph->labels(), nullptr);
    EXPECT_TRUE(r.glyph->inverter()->content()->inq_sub_glyphs()->empty());
    EXPECT_FALSE(r.glyph->has_edit_toolkit());
    GlyphCanvas cursor;
    // With no path there is nothing for a toolkit to work on, so the call has to answer null
    // without needing its first argument, which is null here.
    EXPECT_EQ(r.glyph->make_edit_toolkit(nullptr, &cursor), nullptr);
}

TEST(DWPathKeyLabels, EveryKeyIsLabelledWithItsShownFrameBesideItsBeadAndAKeyWithoutABeadHasNone) {
    struct Case {
        const char* name;
        int offset;
        bool curve_hidden;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"the frames as they are", 0, false, {"1", "12"}},
        {"less the scene's first-frame offset, plainly", 3, false, {"-2", "9"}},
        {"a hidden curve's keys", 0, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathGlyphRig r;
        // Set after the glyph was built, so the labels have to read the offset when they draw.
        // With an offset of 3, frames 1 and 12 show as -2 and 9, with no special case below zero.
        r.rig.host.offset = c.offset;
        ASSERT_NE(r.glyph->labels(), nullptr);
        // The labels follow the path editor's working copy, so the curve is hidden there and not
        // in the node's own set.
        SquidgeSet* working = r.glyph->path_squidges();
        auto* shown = static_cast<SetSquidge*>(working->squidges().head()->object());
        shown->set_display_flag(!c.curve_hidden);
        PathGlyphPainter painter;
        r.glyph->labels()->draw(&painter);
        EXPECT_EQ(painter.texts, c.texts) << "the key at 7 lost its bead";
        // A hidden curve leaves no label, so there are no boxes or frames to measure.
        if (c.texts.empty()) continue;
        // The first label sits 8 units up and right of its bead at (0, 0), 2 units of margin round its text.
        ASSERT_FALSE(painter.boxes.empty());
        const QORRectangle& box = painter.boxes[0];
        EXPECT_DOUBLE_EQ(box.min_x(), 8);
        EXPECT_DOUBLE_EQ(box.min_y(), 8);
        // The text's own width plus the margin of 2 units on either side.
        EXPECT_DOUBLE_EQ(box.width(), DWPathKeyLabels::font()->inq_width(QORString(c.texts[0].c_str())) + 4);
        EXPECT_TRUE(same_colour(painter.frames[0], QORColour(0, 0, 0)));
    }
    // The drag's ghost labels every key, the beadless one at the origin, dimmed and carried by the drag.
    PathGlyphRig r;
    PathGlyphPainter ghost;
    const Matrix44 drag = xform_shift(100, 0);
    r.glyph->labels()->draw_with_drag(&ghost, &drag, true);
    // Unlike the plain drawing, the ghost includes the key at frame 7, and the labels come in
    // frame order.
    EXPECT_EQ(ghost.texts, (std::vector<std::string>{"1", "7", "12"}));
    ASSERT_EQ(ghost.boxes.size(), 3u);
    // A key without a bead counts as lying at the origin, so its box starts at 0 + 8 and the drag
    // adds 100.
    EXPECT_DOUBLE_EQ(ghost.boxes[1].min_x(), 108);
    EXPECT_TRUE(same_colour(ghost.frames[1], QORColour(0.5, 0.5, 0.5)));
}

TEST(DWPathCurveGlyph, AShownCurveIsDrawnInThePreferencesColourFadedWhenDimmedAndAHiddenOneNotAtAll) {
    PathGlyphRig r;
    ASSERT_FALSE(r.glyph->curves().empty());
    DWPathCurveGlyph& g = *r.glyph->curves()[0];
    // Taken from the preferences instead of being written out, so the test holds whatever colour
    // is set there.
    const QORColour base = KaldraColourPrefs::instance().colours();
    QORColour faded = base;
    // Fading changes the colour in place, so it is done on a copy and the plain rows still have
    // the original to compare with.
    faded.fade_to_white(0.5);
    struct Case {
        const char* name;
        bool shown, dimmed;
        QORColour colour;
        int segments;
    };
    const Case cases[] = {
        {"shown", true, false, base, 2},
        {"dimmed", true, true, faded, 2},
        {"hidden", false, false, QORColour(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each row, because the same glyph is drawn three times and would otherwise
        // keep the flag of the row before.
        g.path_squidge()->set_display_flag(c.shown);
        PathGlyphPainter painter;
        g.draw_curve(&painter, c.dimmed, false);
        EXPECT_EQ(painter.segments, c.segments);
        // A hidden curve draws nothing, so the painter's colour says nothing about it and is not
        // checked.
        if (c.segments > 0) {
            EXPECT_TRUE(same_colour(painter.colour, c.colour));
        }
    }
}

TEST(DWInverterGlyph, UndoesTheNodeMatrixAndASingularOneGivesTheIdentityWithItsMessageAtEveryUpdate) {
    // The node's own scale stops short of 0: a node flattened onto a line stands in.
    struct Flattening : CNodeTransform {
        Matrix44 transform_at(int frame) override {
            Matrix44 m = CNodeTransform::transform_at(frame);
            // With no turn keyed, clearing this element leaves a row that scales y by 0, so the
            // matrix has no inverse.
            if (flat) m.elem(1, 1) = 0;
            return m;
        }
        bool flat = false;
    };
    XformRig rig;
    Flattening node;
    rig.host.frame_number = 1;  // a glyph outside a scene reads its node at frame 1
    key(node.move_track(), 1, 10, 5);
    key(node.scale_track(), 1, 2);
    DWTransformEditor editor(&rig.host, &node);
    std::unique_ptr<DWTransformPathGlyph> glyph(dynamic_cast<DWTransformPathGlyph*>(editor.glyph()));
    ASSERT_NE(glyph, nullptr);
    // The scale of 2 is there without a call to update_bounds, so the glyph reads its node as soon
    // as it is made.
    EXPECT_DOUBLE_EQ(glyph->node_matrix().at(0, 0), 2);
    // The node's matrix times the inverter's must give the identity, which is what lets path
    // points be drawn in canvas units inside a scaled and moved node.
    const Matrix44 both = multiply(glyph->node_matrix(), glyph->inverter()->matrix());
    // In a 4 by 4 matrix counted row by row, the multiples of 5 are the diagonal: 0, 5, 10 and 15.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(both.at(i / 4, i % 4), i % 5 == 0 ? 1 : 0, 1e-12) << i;

    node.flat = true;
    std::ostringstream err;
    std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
    glyph->update_bounds();
    // Updated twice without any change, to show that the message is given at both updates and not
    // just at the first failure.
    glyph->update_bounds();
    std::cerr.rdbuf(saved);
    const std::string message = "DW inverter glyph( affine) invert failed\n";
    size_t count = 0;
    // Counts the message wherever it appears, starting each search one character after the last
    // find. The captured text no longer changes, so the positions stay valid from one copy to the
    // next.
    for (size_t at = err.str().find(message); at != std::string::npos; at = err.str().find(message, at + 1)) ++count;
    EXPECT_EQ(count, 2u) << err.str();
    // Exactly the identity: the inverse from before the node went flat must not be left in place.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(glyph->inverter()->matrix().at(i / 4, i % 4), i % 5 == 0 ? 1 : 0) << i;
}

TEST(DWPathNodeGlyph, ADragUnderAHundredthWritesNothingAndTwoDragEndsBeforeADrawFileOnce) {
    XformRig rig;
    CNodeTranslate node;
    key(node.move_track(), 3, 10, 20);
    DWTranslateEditor editor(&rig.host, &node);
    std::unique_ptr<DWPathNodeGlyph> glyph(dynamic_cast<DWPathNodeGlyph*>(editor.glyph()));
    ASSERT_NE(glyph, nullptr);
    EXPECT_FALSE(glyph->path_shown());
    rig.log() = XformLog();

    // Both parts are below 0.01, so this counts as a hand that did not move. It keeps a plain
    // click from writing a key.
    glyph->drag_matrix_hook(xform_shift(0.009, -0.009));
    EXPECT_TRUE(rig.log().writes.empty()) << "a drag under 0.01 both ways";
    glyph->drag_matrix_hook(xform_shift(5, 3));
    EXPECT_FALSE(rig.log().writes.empty()) << "a live move";
    EXPECT_TRUE(rig.log().steps.empty());

    glyph->drag_point_hook(xform_shift(5, 3));
    // Without the guard this would file the same drag a second time and leave an extra undo step.
    glyph->drag_point_hook(xform_shift(5, 3));
    ASSERT_EQ(rig.log().steps.size(), 1u) << "the second end before a draw is a no-op";
    // 10 + 5, and not 20: the shift counts from the press position, although the live move has
    // already put the node at 15.
    EXPECT_NEAR(node.move_offset_at(3).x, 15, 1e-9);
    EXPECT_NEAR(node.move_offset_at(3).y, 23, 1e-9);

    PathGlyphPainter painter;
    // Drawing is what lets the glyph accept a drag end again.
    glyph->draw(&painter);
    glyph->drag_point_hook(xform_shift(1, 1));
    EXPECT_EQ(rig.log().steps.size(), 2u) << "after a draw a drag end files again";
    // The new drag starts from where the last one ended, 15 + 1.
    EXPECT_NEAR(node.move_offset_at(3).x, 16, 1e-9);
}

TEST(DWPathNodeGlyph, PicksAtKindZeroAndItsOwnCodeAtHalfTheBoxDistance) {
    XformRig rig;
    CNodeTranslate translate;
    CNodeCamera camera;
    DWTranslateEditor translate_editor(&rig.host, &translate);
    DWCameraEditor camera_editor(&rig.host, &camera);
    XformBox input(QORRectangle(Vector2(-20, -10), Vector2(20, 10)));
    struct Case {
        const char* name;
        DWNodeEditor* editor;
        int code;
        // A translate glyph answers -1, a miss. The camera's handle answers the squared distance
        // from the origin, 23 * 23 + 4 * 4 = 545.
        double other_code;  // what a pick of another glyph's kind answers
    };
    // The camera's position handle (at the origin) answers any kind.
    const Case cases[] = {{"translate", &translate_editor, 101, -1}, {"camera", &camera_editor, 102, 23 * 23 + 4 * 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* glyph = dynamic_cast<DWPathNodeGlyph*>(c.editor->glyph());
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->pick_code(), c.code);
        glyph->add_input(&input);
        glyph->update_bounds();
        // Three units outside the right side, far from the camera's position handle.
        const Vector2 p(23, 4);
        // Distances are squared: 3 units outside the right side make 9, and the glyph gives half
        // of that, so it wins over something equally near that reports the full value.
        EXPECT_DOUBLE_EQ(glyph->pick_distance(p, 0, 0), 4.5);
        EXPECT_DOUBLE_EQ(glyph->pick_distance(p, c.code, 0), 4.5);
        // Asks for the kind of the other row, so each glyph is tested with a code that it should
        // not take as its own.
        EXPECT_DOUBLE_EQ(glyph->pick_distance(p, c.code == 101 ? 102 : 101, 0), c.other_code);
        // The input lives on this function's stack and the glyph is about to be deleted, so the
        // link is cut first.
        glyph->forget_inputs();
        delete glyph;
    }
}

TEST(DWTransformPathGlyph, APivotGrabMovesTheCentreInOneStepAndTheToolScalesByItsXFactor) {
    XformRig rig;
    CNodeTransform node;
    key(node.move_track(), 3, 10, 20);
    key(node.center_track(), 3, 0, 0);
    key(node.scale_track(), 3, 2);
    DWTransformEditor editor(&rig.host, &node);
    std::unique_ptr<DWTransformPathGlyph> glyph(dynamic_cast<DWTransformPathGlyph*>(editor.glyph()));
    ASSERT_NE(glyph, nullptr);
    XformBox input(QORRectangle(Vector2(-20, -10), Vector2(20, 10)));
    glyph->add_input(&input);
    glyph->update_bounds();
    EXPECT_NEAR(glyph->pivot().x, 10, 1e-9);
    rig.log() = XformLog();

    // Beside the pivot the centre is grabbed; on the box's edge far from it, the box.
    EXPECT_DOUBLE_EQ(glyph->pick_distance(Vector2(10.5, 20), 0, 0), 0.25);
    EXPECT_TRUE(glyph->centre_grabbed());
    EXPECT_EQ(glyph->inq_state_flag(), 1);
    glyph->drag_matrix_hook(xform_shift(5, 5));
    // The centre differs from a node move here: the live drag shows feedback and leaves the tracks
    // alone.
    EXPECT_TRUE(rig.log().writes.empty()) << "the centre is written at the release";
    PathGlyphPainter feedback;
    const Matrix44 drag = xform_shift(5, 5);
    glyph->feedback_hook(&feedback, &drag, 0);
    ASSERT_EQ(feedback.marks.size(), 1u);
    // The pivot's x of 10 carried by the drag's 5. The node has not changed yet, so the marker is
    // all that shows where the centre will go.
    EXPECT_NEAR(feedback.marks[0].at.x, 15, 1e-9);
    EXPECT_TRUE(same_colour(feedback.marks[0].colour, QORColour(1, 0, 0))) << "the marker follows in red";
    glyph->drag_point_hook(drag);
    ASSERT_EQ(rig.log().steps.size(), 1u);
    EXPECT_EQ(rig.log().steps[0].name, "nodeedit/UndoMoveCenter");
    EXPECT_NEAR(node.move_offset_at(3).x, 10, 1e-9) << "the node stays";
    // The centre was (0, 0) and takes the whole shift of 5, while the position track keeps its 10.
    EXPECT_NEAR(node.center_at(3).x, 5, 1e-9);
    EXPECT_NEAR(node.center_at(3).y, 5, 1e-9);

    // Drops the grab of the centre, so that the drag below scales the node and does not move the
    // centre again.
    glyph->deselect();
    EXPECT_FALSE(glyph->centre_grabbed());
    rig.log() = XformLog();
    glyph->tool_mode = DWTransformableGlyph::kToolScale;
    glyph->tool_scale = Vector2(1.5, 2);
    // The matrix is the identity in both calls, so the change has to come from tool_scale and not
    // from the matrix.
    glyph->drag_matrix_hook(Matrix44());
    glyph->drag_point_hook(Matrix44());
    glyph->tool_mode = DWTransformableGlyph::kNoTool;
    ASSERT_EQ(rig.log().steps.size(), 1u);
    EXPECT_EQ(rig.log().steps[0].name, "nodeedit/UndoScale");
    // 2 * 1.5 = 3. The node has one scale for both axes, so the y factor of 2 has no track to go
    // to.
    EXPECT_NEAR(value_at(node.scale_track(), 3), 3, 1e-9) << "the x factor alone";
    // The input was declared after the glyph and is destroyed before it, so the glyph has to
    // forget it here.
    glyph->forget_inputs();
}

TEST(DWCameraPathGlyph, TheToolTurnsTheCameraInOneStepAndItsHandleOnAPathChangesNothing) {
    XformRig rig;
    CNodeCamera camera;
    key(camera.angle_track(), 3, 10);
    DWCameraEditor editor(&rig.host, &camera);
    std::unique_ptr<DWCameraPathGlyph> glyph(dynamic_cast<DWCameraPathGlyph*>(editor.glyph()));
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(glyph->transform_is_own());
    rig.log() = XformLog();
    glyph->tool_mode = DWTransformableGlyph::kToolRotate;
    // The tool's angle is in radians and the track in degrees: 30 degrees go in, and the key rises
    // from 10 to 40.
    glyph->tool_angle = 30 * kXformPi / 180;
    // A live drag of the camera leaves the tracks alone, in line with the editor's gesture calls.
    glyph->drag_matrix_hook(Matrix44());
    EXPECT_TRUE(rig.log().writes.empty()) << "the camera changes when the drag ends";
    glyph->drag_point_hook(Matrix44());
    glyph->tool_mode = DWTransformableGlyph::kNoTool;
    ASSERT_EQ(rig.log().steps.size(), 1u);
    EXPECT_EQ(rig.log().steps[0].name, "nodeedit/UndoRotate");
    EXPECT_NEAR(value_at(camera.angle_track(), 3), 40, 1e-9);

    camera.move_track()->set_mode(MoveColumn::kPath);
    // Lets the glyph learn of the path mode before the handle is tried.
    editor.refresh();
    rig.log() = XformLog();
    // The pick goes exactly where the handle lies, so a miss can be put down to the path mode and
    // not to the distance.
    const Vector2 at = glyph->node_position();
    glyph->pick_distance(at, 0, 0);
    EXPECT_FALSE(glyph->position_grabbed()) << "a camera on a path";
    // With nothing grabbed and no tool mode set, even a drag of 30 units must end without a write,
    // live or filed.
    glyph->drag_point_hook(xform_shift(30, 0));
    EXPECT_TRUE(rig.log().writes.empty());
}
