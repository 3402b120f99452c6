// The glyph scene's tree of node glyphs, their boxes, tags and picks, the node
// editor registry and edit bracket, and the handle glyphs of the transform
// nodes driven with recording editors.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DWCameraGlyph.h"
#include "DWEditor.h"
#include "DWGlyphToolkit.h"
#include "DWInverterGlyph.h"
#include "DWHandleGlyphs.h"
#include "DWLevelNodeGlyph.h"
#include "DWNodeEditorRegistry.h"
#include "DWNodeTag.h"
#include "AffineTestSupport.h"
#include "DWTestSupport.h"
#include "DWTransformEditors.h"
#include "GlyphToolkit.h"
#include "KaldraColourPrefs.h"
#include "NodeQueries.h"
#include "SlotList.h"
#include "XSheet.h"

using dwtest::ChainNode;
using dwtest::Rig;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Used as the class's node factory. Being a template, it gives each class its own plain function
// address to hand to the registration macro. The graph argument is ignored, and the result byte is
// written only when the caller passes one.
template <class T>
CNode* make_edited(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}

// Node classes of their own, so that editors registered here reach no other test.
class EditedBase : public DWNode {
    CNODE_DECLARE_CLASS(EditedBase)
public:
    EditedBase() = default;
    explicit EditedBase(QORIStream& in) : DWNode(in) {}
    QORString name() const override { return "edited"; }
    CNodeOp* make_op(int) override { return nullptr; }
};

class EditedDerived : public EditedBase {
    CNODE_DECLARE_CLASS(EditedDerived)
public:
    EditedDerived() = default;
    explicit EditedDerived(QORIStream& in) : EditedBase(in) {}
};

// The second argument names the base class, and this chain of names is what the editor lookup
// climbs: EditedDerived leads to EditedBase, which leads to DWNode. The strings must match those
// given to register_dw_node_editor.
CNODE_DEFINE_CLASS_COMMON(EditedBase, "DWNode", -1, "EditedBase", 30, true, 1, 1, 100, &make_edited<EditedBase>)
CNODE_DEFINE_CLASS_COMMON(EditedDerived, "EditedBase", -1, "EditedDerived", 30, true, 1, 1, 100,
                          &make_edited<EditedDerived>)

// A glyph that offers an editor toolkit, made by the editor below.
class ToolkitGlyph : public DWNodeGlyph {
public:
    using DWNodeGlyph::DWNodeGlyph;
    // Answers true without looking at the node, so a glyph of this class always counts as having
    // an editor toolkit.
    bool has_edit_toolkit() override { return true; }
    GlyphToolkit* make_edit_toolkit(GlyphCanvasRoot* host, GlyphCanvas*) override { return new GlyphToolkit(host); }
};

class ToolkitEditor : public DWNodeEditor {
public:
    ToolkitEditor(DWEditorHost* scene, CNode* node) : DWNodeEditor(scene), node_(node) {}
    bool has_glyph() override { return true; }
    // Each call makes a new glyph. The cast yields null when the host is null or is not a glyph
    // scene, so the glyph must cope with having no scene.
    DWGlyph* glyph() override {
        auto* g = new ToolkitGlyph(node_, dynamic_cast<DWGlyphScene*>(scene()), true);
        return g;
    }

private:
    CNode* node_;
};

// Counts factory calls. It has to be a global because the registry takes a plain function, which
// can carry no state of its own. Tests that read it reset it first.
int editors_made = 0;
DWNodeEditor* make_toolkit_editor(DWEditorHost* scene, CNode* node) {
    ++editors_made;
    return new ToolkitEditor(scene, node);
}

// A level glyph with a fixed box and box angle.
class BoxGlyph : public DWLevelNodeGlyph {
public:
    // No node and no scene are attached, so the box and the angle given here are all that a glyph
    // or tag built on it can read.
    BoxGlyph(const QORRectangle& r, double angle) : DWLevelNodeGlyph(nullptr, nullptr), box_(r) {
        set_box_angle(angle);
    }
    // Box and inner box are the same rectangle: no node matrix comes between them, so a test can
    // work out expected unions straight from the constructor argument.
    const BoundRect& box() override { return box_; }
    BoundRect inner_box() override { return box_; }

private:
    BoundRect box_;
};

Matrix44 glyph_shift(double x, double y) {
    Matrix44 m;
    m.set_translation(Vector2(x, y));
    return m;
}

Matrix44 glyph_scale(double k) {
    Matrix44 m;
    m.set_scale(Vector2(k, k));
    return m;
}

// Written for points taken as columns: (1, 0) goes to (cos a, sin a), so a positive angle turns
// counter-clockwise. Swapping the two sine signs would reverse the rotation the rotate test
// expects.
Matrix44 glyph_turn(double a) {
    Matrix44 m;
    m.elem(0, 0) = std::cos(a);
    m.elem(0, 1) = -std::sin(a);
    m.elem(1, 0) = std::sin(a);
    m.elem(1, 1) = std::cos(a);
    return m;
}

// One more connection from the node to the mix's only input.
void feed(Rig& rig, CNode* from, CNode* to) { rig.scene.graph()->connect(from->output_channel(0), to->input_channel(0), false); }

// The tolerance is absolute and applies to each coordinate separately, which suits the small scene
// coordinates used here. A NaN in either point compares as different.
bool same_point(const Vector2& a, const Vector2& b) { return std::fabs(a.x - b.x) < 1e-9 && std::fabs(a.y - b.y) < 1e-9; }

int placements_of(Glyph* g) { return static_cast<int>(g->inq_placements().size()); }

}  // namespace

// Editor registry and edit bracket.

TEST(DWNodeEditorRegistry, ABaseClassFactoryServesDerivedClassesAndUnknownNamesGetNone) {
    // Only the base class is registered, so EditedDerived can get an editor only by the climb to
    // its ancestor. The registration outlives this test.
    register_dw_node_editor(&make_toolkit_editor, "EditedBase");
    struct Case {
        const char* name;
        bool made;
    };
    const Case cases[] = {
        {"EditedBase", true},
        {"EditedDerived", true},  // nearest registered ancestor
        {"ChainNode", false},     // its chain reaches the root without a factory
        {"NoSuchClass", false},   // unknown to the class manager
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so the check below shows that the factory ran exactly once for a
        // found class and not at all otherwise.
        editors_made = 0;
        // The caller owns the editor. Scene and node may be null here because the factory passes
        // them on without reading them.
        std::unique_ptr<DWNodeEditor> e = create_dw_node_editor(c.name, nullptr, nullptr);
        EXPECT_EQ(e != nullptr, c.made);
        EXPECT_EQ(editors_made, c.made ? 1 : 0);
    }
    EXPECT_EQ(create_dw_node_editor(nullptr, nullptr, nullptr), nullptr);
}

TEST(DWEditor, TheBracketDropsReentrantEditsAndNestedEditsEndTheirParents) {
    // Steps: 'b'/'e' on the child, 'B'/'E' on the parent; each answer and the
    // active flags (child, parent) after it.
    struct Step {
        // The answer is whether that editor was already active before the call, for begin and end
        // alike. A first 'b' answers false and a second true; the first 'e' answers true and the
        // next false.
        char call;
        bool answer;
        bool child_active, parent_active;
    };
    struct Case {
        const char* name;
        bool with_parent;
        std::vector<Step> steps;
    };
    // No depth is counted: after two begins a single end closes the edit. An ending child takes
    // its parent down even if the parent had begun by itself, which is why the last 'E' of the
    // third case answers false. An end on an inactive child does nothing at all, so the parent
    // stays active.
    const Case cases[] = {
        {"alone: begin twice, end twice", false,
         {{'b', false, true, false}, {'b', true, true, false}, {'e', true, false, false}, {'e', false, false, false}}},
        {"nested: the child's edit holds the parent", true,
         {{'b', false, true, true}, {'B', true, true, true}, {'e', true, false, false}}},
        {"nested in an active parent: both end with the child", true,
         {{'B', false, false, true}, {'b', false, true, true}, {'e', true, false, false}, {'E', false, false, false}}},
        {"an inactive child's end leaves the parent", true, {{'B', false, false, true}, {'e', false, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh pair for each case keeps active flags from leaking into the next. The parent is
        // declared first because the child holds its address and must be destroyed before it.
        DWEditor parent(nullptr);
        DWEditor child(nullptr, c.with_parent ? &parent : nullptr);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(1, s.call));
            bool answer = false;
            switch (s.call) {
                case 'b': answer = child.begin_edit(); break;
                case 'e': answer = child.end_edit(); break;
                case 'B': answer = parent.begin_edit(); break;
                default: answer = parent.end_edit(); break;
            }
            EXPECT_EQ(answer, s.answer);
            EXPECT_EQ(child.active(), s.child_active);
            EXPECT_EQ(parent.active(), s.parent_active);
        }
    }
}

// The glyph tree.

TEST(DWGlyphScene, AnOutputOnlyGraphHasOneNodeGlyphHoldingTheCameraFrame) {
    Rig rig;
    rig.make_view();
    DWGlyphScene* s = rig.view->main_scene();
    // The list counts node glyphs only. The path group and the camera frame hang below the output
    // glyph as sub-glyphs and do not add to it.
    ASSERT_EQ(s->glyphs().size(), 1u);
    ASSERT_NE(s->output_glyph(), nullptr);
    EXPECT_EQ(s->output_glyph()->node(), rig.camera);
    // The camera's path group (empty while the camera follows no path) and the camera frame.
    ASSERT_EQ(s->output_glyph()->inq_sub_glyphs()->size(), 2u);
    EXPECT_NE(dynamic_cast<DWInverterGlyph*>(s->output_glyph()->inq_sub_glyphs()->front()), nullptr);
    EXPECT_EQ(s->output_glyph()->inq_sub_glyphs()->back(), static_cast<Glyph*>(s->camera_glyph()))
        << "the camera frame alone besides it";
}

TEST(DWGlyphScene, ASharedNodeSitsUnderEachNodeItFeedsOncePerConnection) {
    Rig rig;
    auto* level = rig.add<ChainNode>();
    level->level = true;
    // A box of 20 by 20 around the origin. The united box of the mix is checked against these same
    // limits, -10 and 10.
    level->bounds = BoundRect(QORRectangle(Vector2(-10, -10), Vector2(10, 10)));
    auto* a = rig.add<ChainNode>();
    auto* b = rig.add<ChainNode>();
    auto* mix = rig.add<ChainNode>();
    rig.wire(level, a);
    rig.wire(level, b);
    feed(rig, a, mix);
    feed(rig, b, mix);
    feed(rig, level, mix);  // the level reaches the mix directly as well
    rig.wire(mix, rig.camera);
    rig.make_view();
    DWGlyphScene* s = rig.view->main_scene();
    // There is one glyph per node, however many places it takes in the tree, so this lookup has a
    // single answer even for the shared level.
    DWGlyph* level_glyph = s->glyph_of(level);
    ASSERT_NE(level_glyph, nullptr);
    EXPECT_EQ(placements_of(level_glyph), 3) << "under a, b and the mix";
    auto* mix_glyph = dynamic_cast<DWNodeGlyph*>(s->glyph_of(mix));
    ASSERT_NE(mix_glyph, nullptr);
    ASSERT_EQ(mix_glyph->inputs()->size(), 3u);
    EXPECT_TRUE(mix_glyph->has_box()) << "three connections";
    EXPECT_FALSE(s->glyph_of(a)->has_box()) << "one connection";
    // The point lies exactly on the right side of the level's box, where a glyph with a box of its
    // own would be at distance 0. Since distances cannot be negative, -1 means that the glyph does
    // not take part in picking.
    EXPECT_EQ(s->glyph_of(a)->pick_distance(Vector2(10, 0), 0, 0), -1.0);
    // The mix's box is its inputs' boxes united.
    EXPECT_EQ(mix_glyph->box().rect().min_x(), -10);
    EXPECT_EQ(mix_glyph->box().rect().max_y(), 10);
    // Deleting the scene deletes each glyph once, whatever the placements (ASan).
    rig.view->rebuild_scenes();
    // Five nodes give five glyphs: the camera, the level, a, b and the mix. The level counts once
    // although it is placed three times.
    EXPECT_EQ(rig.view->main_scene()->glyphs().size(), 5u);
}

TEST(DWNodeGlyph, RotatedInputsAreListedAndOthersUnitedUnderTheNodeMatrix) {
    struct Case {
        const char* name;
        double angle;
        bool listed;
    };
    // The limit for a rotated box lies between 0.00005 and 0.0002, and the sign of the angle does
    // not matter.
    const Case cases[] = {{"0.0002 is rotated", 0.0002, true}, {"0.00005 is not", 0.00005, false},
                          {"-0.0002 is rotated", -0.0002, true}};
    ChainNode node;
    // Only the outer box goes through this matrix. The inputs unite to x 0 to 30 and y 0 to 10,
    // which is the inner box; shifted by 100, the outer box runs from 100 to 130 in x.
    node.matrices[0] = glyph_shift(100, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxGlyph a(QORRectangle(Vector2(0, 0), Vector2(10, 10)), c.angle);
        BoxGlyph b(QORRectangle(Vector2(20, 0), Vector2(30, 5)), 0);
        DWNodeGlyph g(&node, nullptr);
        g.add_input(&a);
        g.add_input(&b);
        // Boxes are worked out here and not in add_input, so this must follow the last input
        // added.
        g.update_bounds();
        if (c.listed) {
            ASSERT_NE(g.input_boxes(), nullptr);
            // One rotated input sends all of them to the list: b has angle 0 and is listed too.
            // Nothing is united then, so both boxes of the node are empty.
            ASSERT_EQ(g.input_boxes()->size(), 2u);
            EXPECT_EQ((*g.input_boxes())[0].angle, c.angle);
            EXPECT_TRUE(g.box().is_empty());
            EXPECT_TRUE(g.inner_box().is_empty());
            // A glyph above it takes the listed boxes over.
            DWNodeGlyph above(&node, nullptr);
            above.add_input(&g);
            above.update_bounds();
            ASSERT_NE(above.input_boxes(), nullptr);
            // Two and not one: the listed boxes pass up one by one instead of being wrapped as a
            // single entry for g.
            EXPECT_EQ(above.input_boxes()->size(), 2u);
            above.forget_inputs();
        } else {
            EXPECT_EQ(g.input_boxes(), nullptr);
            EXPECT_EQ(g.inner_box().rect(), QORRectangle(Vector2(0, 0), Vector2(30, 10)));
            EXPECT_EQ(g.box().rect(), QORRectangle(Vector2(100, 0), Vector2(130, 10)));
        }
        // The inputs are locals of this scope and not the glyph's to keep, so it drops its
        // pointers to them while everything is still alive.
        g.forget_inputs();
    }
}

TEST(DWGlyph, PicksTheNearestSideAndFadedScenesNeverAnswer) {
    Rig rig;
    auto* level = rig.add<ChainNode>();
    level->level = true;
    level->bounds = BoundRect(QORRectangle(Vector2(-10, -10), Vector2(10, 10)));
    rig.wire(level, rig.camera);
    rig.scene.xsheet()->adopt_frame_count(3);
    rig.view = std::make_unique<DWView>(&rig.scene, &rig.canvas, 1, nullptr, &rig.host);
    DWGlyph* g = rig.view->main_scene()->glyph_of(level);
    // Distances are squared: 2 units away gives 4, and the centre, 10 away from each side, gives
    // 100. A side counts only if the point lies within its span, so (20, 20) misses all four and
    // gets 1e100, the value for no side found.
    EXPECT_DOUBLE_EQ(g->pick_distance(Vector2(12, 0), 0, 0), 4.0) << "2 units right of the right side";
    EXPECT_DOUBLE_EQ(g->pick_distance(Vector2(0, 0), 0, 0), 100.0) << "the centre is 10 from every side";
    EXPECT_DOUBLE_EQ(g->pick_distance(Vector2(20, 20), 0, 0), 1e100) << "beyond a corner no side qualifies";
    // A last argument of 1 asks for a glyph not yet picked. Once selected, this one answers -1
    // until reset_pick makes it available again at its old distance.
    g->select(0);
    EXPECT_EQ(g->pick_distance(Vector2(12, 0), 0, 1), -1.0) << "picked already, cycling";
    g->reset_pick();
    EXPECT_DOUBLE_EQ(g->pick_distance(Vector2(12, 0), 0, 1), 4.0);

    auto frames = std::make_unique<SlotList>();
    frames->add_slot(1);
    frames->add_slot(2);
    rig.view->set_frame_set(*frames);
    rig.view->set_light_box_marks({level->serial()});
    rig.view->set_display_mode(DWView::kLightBox);
    // The frame set, the marks and the display mode are all set before this call, so that the new
    // scenes are built from them. Scene pointers taken earlier must not be used after it, so the
    // glyphs are looked up again.
    rig.view->rebuild_scenes();
    ASSERT_EQ(rig.view->scenes().size(), 2u);
    DWGlyphScene* faded = rig.view->scenes()[1].get();
    ASSERT_TRUE(faded->faded());
    EXPECT_EQ(faded->glyph_of(level)->pick_distance(Vector2(12, 0), 0, 0), -1.0);
    EXPECT_GE(rig.view->main_scene()->glyph_of(level)->pick_distance(Vector2(12, 0), 0, 0), 0.0);
}

// Tags.

TEST(DWNodeTag, PositionsRunAroundTheBoxAndDropsStopAtTheSides) {
    BoxGlyph g(QORRectangle(Vector2(0, 0), Vector2(10, 20)), 0);
    DWNodeTag& tag = *g.tag();
    struct Point {
        const char* name;
        double t;
        Vector2 at;
    };
    // The whole part of a position names the side and the fraction the way along it: 0 is the
    // right side going down, 1 the bottom going left, 2 the left going up, 3 the top going right.
    // The side is held to 0 to 3 but the fraction is not made positive, so -0.5 on a side 20 long
    // lands 10 above the corner, at y 30.
    const Point points[] = {
        {"0 is the top-right corner", 0.0, {10, 20}},
        {"1.5 is the middle of the bottom", 1.5, {5, 0}},
        {"3.99 is near the top-right on the top", 3.99, {9.9, 20}},
        {"4.0 is side 3 at its start", 4.0, {0, 20}},
        {"a negative position extends the right side upwards", -0.5, {10, 30}},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(p.name);
        const Vector2 at = tag.point_at(p.t);
        EXPECT_NEAR(at.x, p.at.x, 1e-9);
        EXPECT_NEAR(at.y, p.at.y, 1e-9);
    }
    struct Drop {
        const char* name;
        Vector2 to;
        double t;
    };
    // The nearest side is found first, then the way along it. A drop at y 10 on the left side, 20
    // high and counted from the bottom, gives 2 + 10/20 = 2.5. Beyond the end of a side the
    // position stops there, so the overhang is lost.
    const Drop drops[] = {
        {"onto the left side", {-1, 10}, 2.5},
        {"past the bottom-left corner: the start of the left side", {-1, -5}, 2.0},
        {"past the bottom-right corner: the start of the bottom side", {15, -1}, 1.0},
        {"on a corner the lower side wins", {10, 20}, 0.0},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.name);
        EXPECT_NEAR(tag.nearest_position(d.to), d.t, 1e-9);
    }
    // Dropping a dragged tag writes where it came to rest (no node: nothing to write).
    g.drop_tag(nullptr);
    EXPECT_FALSE(g.is_tag_dragging());
}

TEST(DWNodeTag, AnEmptyBoxPutsEveryTagAtTheOriginWithCornerThree) {
    BoxGlyph g(QORRectangle(), 0);
    // A corner, the middle of a side and a place near the end of the last side all collapse to the
    // same point, and the corner no longer depends on the position.
    for (double t : {0.0, 1.5, 3.99}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(same_point(g.tag()->point_at(t), Vector2(0, 0)));
        EXPECT_EQ(g.tag()->corner_for(t), 3);
    }
}

TEST(DWNodeTag, TheLabelIsEighteenHighAndItsFillFollowsTheNodeState) {
    DWTagLabel label;
    EXPECT_EQ(label.height(), 18.0);
    ChainNode node;
    DWNodeGlyph g(&node, nullptr);
    KaldraColourPrefs& prefs = KaldraColourPrefs::instance();
    struct Case {
        const char* name;
        bool selected, disabled, view_disabled;
        QORColour fill;
    };
    // Each case switches off the strongest state of the one before, which shows the order:
    // selected, stored switch, transient switch, category. The expected colours are looked up
    // here, before the loop changes the node.
    const Case cases[] = {
        {"marked wins over both switches", true, true, true, prefs.colour_at(KaldraColourPrefs::kSelectedColumns, false)},
        {"stored switch", false, true, true, QORColour(1.0)},
        {"transient switch", false, false, true, QORColour(0.7)},
        {"the category's colour", false, false, false, prefs.colour_at(sgraph::category_colour_index(node), false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three flags are written in every round, so none lingers from the previous case. The
        // glyph stays the same, which shows that the fill is taken from the node's present state.
        node.set_selected(c.selected);
        node.set_disabled(c.disabled);
        node.set_view_disabled(c.view_disabled);
        EXPECT_EQ(g.tag()->fill_colour(), c.fill);
    }
}

// Handle glyphs.

namespace {

// One recorded editor call with its old and new values. Pairs use a for x and b for y; a rotation
// uses a alone and leaves b at 0.
struct Call {
    bool commit;
    double old_a, old_b, new_a, new_b;
};

class RecordingTranslate : public DWAxisTranslateEditor {
public:
    RecordingTranslate(int kind, Vector2 origin) : DWAxisTranslateEditor(nullptr), kind_(kind), origin_(origin) {}
    int kind() const override { return kind_; }
    Vector2 origin() override { return origin_; }
    void apply_move(bool commit, const Vector2& o, const Vector2& n) override {
        calls.push_back({commit, o.x, o.y, n.x, n.y});
        // The stored value moves only on commit. A step that read it back in mid-drag would still
        // get the place where the drag began.
        if (commit) origin_ = n;
    }
    std::vector<Call> calls;

private:
    int kind_;
    Vector2 origin_;
};

class RecordingScale : public DWScaleEditor {
public:
    RecordingScale(int kind, Vector2 scale) : DWScaleEditor(nullptr), kind_(kind), scale_(scale) {}
    int kind() const override { return kind_; }
    Vector2 scale_value() override { return scale_; }
    void apply_scale(bool commit, const Vector2& o, const Vector2& n) override {
        calls.push_back({commit, o.x, o.y, n.x, n.y});
        if (commit) scale_ = n;
    }
    std::vector<Call> calls;

private:
    int kind_;
    Vector2 scale_;
};

class RecordingRotate : public DWRotateEditor {
public:
    explicit RecordingRotate(double angle) : DWRotateEditor(nullptr), angle_(angle) {}
    double angle() override { return angle_; }
    void set_angle(bool commit, double o, double n) override {
        calls.push_back({commit, o, 0, n, 0});
        if (commit) angle_ = n;
    }
    std::vector<Call> calls;

private:
    double angle_;
};

// A handle glyph over one box, dragged as the canvas drags it: the pick at the
// grab point, two steps, the release.
template <class G, class E>
struct Handle {
    // The members are declared in the order node, input, glyph, because the glyph is given the
    // node's address. The editor is only referred to, so it must outlive the handle. Without a box
    // the input is an empty rectangle, which leaves the glyph with nothing to grab.
    Handle(E& editor, bool with_box)
        : input(with_box ? QORRectangle(Vector2(-20, -20), Vector2(20, 20)) : QORRectangle(), 0),
          glyph(&editor, nullptr, &node) {
        glyph.add_input(&input);
        glyph.update_bounds();
    }
    // This body runs before the members are destroyed, so the glyph lets go of the input while
    // both still exist.
    ~Handle() { glyph.forget_inputs(); }
    void drag(const Vector2& grab, const Matrix44& half, const Matrix44& whole) {
        // The returned distance is not needed; the call is made because the glyph takes its grab
        // point from the pick. Both matrices are measured from that grab and not from the previous
        // step, so whole replaces half and does not add to it.
        glyph.pick_distance(grab, 0, 0);
        glyph.drag_transform(half);
        glyph.drag_transform(whole);
        glyph.apply_transform(whole);
    }
    ChainNode node;
    BoxGlyph input;
    G glyph;
};

// Every step passes the start value without commit; the release commits once.
void expect_one_commit(const std::vector<Call>& calls, double start_a, double start_b) {
    // Two steps and one release make three calls, of which only the last, at index 2, may commit.
    // The old value must be the same in all three, as it is the start of the drag and not the
    // result of the step before.
    ASSERT_EQ(calls.size(), 3u);
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].commit, i == 2);
        EXPECT_DOUBLE_EQ(calls[i].old_a, start_a);
        EXPECT_DOUBLE_EQ(calls[i].old_b, start_b);
    }
}

}  // namespace

TEST(DWAxisTranslateGlyph, ADragMovesAlongTheEditorsAxisOnly) {
    struct Case {
        const char* name;
        int kind;
        Vector2 to;
    };
    // The start is (10, 7) and the full shift (5, 3). East-west keeps y and gives 10 + 5 = 15,
    // north-south keeps x and gives 7 + 3 = 10. The earlier step of (2, 1) leaves no trace,
    // otherwise x would reach 17.
    const Case cases[] = {{"east-west changes x only", DWAxisTranslateEditor::kEastWest, {15, 7}},
                          {"north-south changes y only", DWAxisTranslateEditor::kNorthSouth, {10, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTranslate editor(c.kind, Vector2(10, 7));
        Handle<DWAxisTranslateGlyph, RecordingTranslate> h(editor, true);
        h.drag(Vector2(20, 0), glyph_shift(2, 1), glyph_shift(5, 3));
        expect_one_commit(editor.calls, 10, 7);
        EXPECT_DOUBLE_EQ(editor.calls[1].new_a, c.to.x);
        EXPECT_DOUBLE_EQ(editor.calls[1].new_b, c.to.y);
        EXPECT_TRUE(same_point(h.glyph.origin(), editor.origin())) << "the release makes the new place the start";
    }
}

TEST(DWScaleGlyph, ADragScalesByTheSquaredDistanceRatioAndTheToolByItsFactors) {
    struct Case {
        const char* name;
        int kind;
        bool tool;
        Vector2 expected;
    };
    // The grab at (20, 0) is carried to (40, 0): the distance ratio is 2, its square 4, and (2, 3)
    // becomes (8, 12). A one-axis scale puts 1 on the other axis, not the start value. The tool's
    // factors multiply as they are, without squaring: 2 * 2 = 4 and 3 * 3 = 9.
    const Case cases[] = {
        {"twice the grab distance is four times", DWScaleEditor::kUniform, false, {8, 12}},
        {"an X scale keeps y at 1", DWScaleEditor::kXScale, false, {8, 1}},
        {"a Y scale keeps x at 1", DWScaleEditor::kYScale, false, {1, 12}},
        {"the tool's (2, 3) on an XY scale", DWScaleEditor::kXYScale, true, {4, 9}},
        {"the tool's (2, 3) on an X scale", DWScaleEditor::kXScale, true, {4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingScale editor(c.kind, Vector2(2, 3));
        Handle<DWScaleGlyph, RecordingScale> h(editor, true);
        if (c.tool) {
            // In tool mode the glyph reads these factors and not the matrix; the drag below still
            // passes a matrix of 2, which has no effect on the result.
            h.glyph.tool_mode = DWTransformableGlyph::kToolScale;
            h.glyph.tool_scale = Vector2(2, 3);
        }
        h.drag(Vector2(20, 0), glyph_scale(1.5), glyph_scale(2));
        expect_one_commit(editor.calls, 2, 3);
        EXPECT_DOUBLE_EQ(editor.calls[2].new_a, c.expected.x);
        EXPECT_DOUBLE_EQ(editor.calls[2].new_b, c.expected.y);
        EXPECT_TRUE(same_point(h.glyph.start_scale(), c.expected));
        EXPECT_EQ(h.glyph.tool_directional(), c.kind == DWScaleEditor::kXYScale);
    }
}

TEST(DWRotateGlyph, AQuarterTurnAddsHalfPiAndTheToolItsAngle) {
    struct Case {
        const char* name;
        bool tool;
        double expected;
    };
    // The matrix carries the grab from (20, 0) to (0, 20), a turn of pi/2 that is added to the
    // start angle 0.25. With the tool set, its 0.1 is added instead and the matrix is left out.
    const Case cases[] = {{"a quarter turn counter-clockwise", false, 0.25 + kPi / 2},
                          {"the tool's angle", true, 0.25 + 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRotate editor(0.25);
        Handle<DWRotateGlyph, RecordingRotate> h(editor, true);
        if (c.tool) {
            h.glyph.tool_mode = DWTransformableGlyph::kToolRotate;
            h.glyph.tool_angle = 0.1;
        }
        h.drag(Vector2(20, 0), glyph_turn(kPi / 4), glyph_turn(kPi / 2));
        expect_one_commit(editor.calls, 0.25, 0);
        // Compared with a tolerance because the angle comes back from sines and cosines, which do
        // not reproduce pi/2 to the last bit.
        EXPECT_NEAR(editor.calls[2].new_a, c.expected, 1e-12);
        EXPECT_EQ(h.glyph.inq_type(), DWGlyph::kTransformableKind);
    }
}

TEST(DWHandleGlyphs, AnEmptyBoxIgnoresDragsAndAnActiveEditorKeepsTheStartValue) {
    RecordingRotate rotate(0.25);
    // With no box even the release stays silent: no step is passed on and nothing is committed.
    Handle<DWRotateGlyph, RecordingRotate> empty(rotate, false);
    empty.drag(Vector2(20, 0), glyph_turn(0.1), glyph_turn(0.2));
    EXPECT_TRUE(rotate.calls.empty());

    RecordingScale scale(DWScaleEditor::kUniform, Vector2(2, 2));
    Handle<DWScaleGlyph, RecordingScale> h(scale, true);
    // A column change during the glyph's own edit is its own: ignored.
    scale.begin_edit();
    h.glyph.frames_changed(1, 1);
    scale.end_edit();
    // Acts as a change made outside the glyph. The editor holds (5, 5) from here on, but the glyph
    // keeps its own copy of the start scale and still shows (2, 2) until frames_changed makes it
    // read again.
    scale.apply_scale(true, Vector2(2, 2), Vector2(5, 5));
    EXPECT_TRUE(same_point(h.glyph.start_scale(), Vector2(2, 2)));
    // Another's change is read again.
    h.glyph.frames_changed(1, 1);
    EXPECT_TRUE(same_point(h.glyph.start_scale(), Vector2(5, 5)));
}

// Toolkit.

TEST(DWGlyphToolkit, OpenToolkitIsEnabledForASelectedGlyphWithAnEditorToolkitAndPushesIt) {
    // Registered here as well, so that this test does not depend on another having run first. It
    // has to come before make_view, which builds the glyphs through the registered editors.
    register_dw_node_editor(&make_toolkit_editor, "EditedBase");
    Rig rig;
    auto* level = rig.add<ChainNode>();
    level->level = true;
    level->bounds = BoundRect(QORRectangle(Vector2(-10, -10), Vector2(10, 10)));
    auto* edited = rig.add<EditedDerived>();
    rig.wire(level, edited);
    rig.wire(edited, rig.camera);
    rig.make_view();
    // The canvas root gets a plain pointer, while this unique_ptr remains the owner for the whole
    // test.
    auto toolkit_owned = std::make_unique<DWGlyphToolkit>(rig.canvas.inq_root());
    DWGlyphToolkit* toolkit = toolkit_owned.get();
    rig.canvas.inq_root()->push_toolkit(toolkit);
    toolkit->set_view(rig.view.get());
    EXPECT_FALSE(toolkit->command_enabled(DWGlyphToolkit::kOpenToolkit)) << "nothing selected";
    ASSERT_NE(dynamic_cast<ToolkitGlyph*>(rig.view->main_scene()->glyph_of(edited)), nullptr);
    // The scene graph's selection chooses the glyph.
    edited->set_selected(true);
    // Setting the flag on the node alone leaves the view's own choice as it was; this call makes
    // the view pick its glyph from the flag, which enables the command.
    rig.view->select_default_node();
    EXPECT_TRUE(toolkit->command_enabled(DWGlyphToolkit::kOpenToolkit));
    EXPECT_TRUE(toolkit->do_glyph_action(DWGlyphToolkit::kOpenToolkit));
    // Takes over whatever is on top of the stack, normally the toolkit that the glyph made with
    // new, so that it is deleted at the end of the test.
    std::unique_ptr<GlyphToolkit> pushed(rig.canvas.inq_root()->inq_toolkit());
    EXPECT_NE(pushed.get(), toolkit) << "the glyph's toolkit is on top";
    EXPECT_TRUE(rig.view->editor_shown());
    // Empties the stack while both toolkits are alive, so the root holds no pointer to them when
    // the two unique_ptrs delete them.
    rig.canvas.inq_root()->pop_all_toolkits(false);
    // If nothing was pushed, the top is still the first toolkit, which toolkit_owned deletes.
    // Letting go here avoids deleting it twice after a failed check.
    if (pushed.get() == toolkit) pushed.release();
}
