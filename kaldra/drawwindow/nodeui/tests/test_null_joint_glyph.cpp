// The null joint in the scene-graph window: a 7-unit dot whose glyph answers
// presses and tool tips over the node's rectangle only, drawn as a ring
// round a black disc (the ring alone as drag feedback or in flat colours),
// its centre 1.5 lower on the page when printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CNodeDescriptor.h"
#include "CNodeGraph.h"
#include "CNodeNullTransform.h"
#include "GraphicEvent.h"
#include "NodeGlyphRegistry.h"
#include "NullJointGraphGlyph.h"
#include "QORMessage.h"
#include "RecordingPainter.h"
#include "SceneGraphColours.h"
#include "SceneGraphGlyphManager.h"
#include "StructuralNodeLibrary.h"
#include "TestCanvas.h"
#include "UniversalModuleRegistrar.h"

namespace {

// One null joint at (40, 30) with its glyph on a test canvas. The manager keeps company with the
// graph and canvas whose addresses it is given, so both are declared before it and destroyed after
// it.
struct JointScene {
    TestCanvas canvas{400, 300};
    CNodeGraph graph;
    SceneGraphGlyphManager manager{&graph, &canvas};
    CNode* joint = nullptr;
    NodeGlyph* glyph = nullptr;
    JointScene() {
        structural_nodes_start_up();
        // Must come before make_node_glyph(), as it registers the factories that supply the
        // joint's own glyph.
        UniversalModuleRegistrar registrar;
        unsigned char result = 1;
        joint = CNodeNullJoint::node_descriptor()->make_node(&graph, &result);
        joint->add_to_graph(&graph);
        joint->set_position(Vector2(40, 30));
        glyph = make_node_glyph(QORString(joint->class_name()), joint, &manager);
        canvas.add_graphic(glyph);
    }
    // The body runs before the members are destroyed, so the glyph leaves the canvas while the
    // manager and graph still exist.
    ~JointScene() { canvas.clear_graphics(); }
    // The drawing's arcs, strokes and fills, in order.
    std::vector<std::string> drawn(bool highlighted) {
        RecordingPainter p(&canvas);
        p.set_drawing_area(QORRectangle(-1000, -1000, 1000, 1000));
        glyph->after_move();
        glyph->set_highlight(p, highlighted);  // which draws the glyph
        std::vector<std::string> out;
        // Arc calls carry their numbers and are matched by prefix; the other two have no arguments
        // and are matched whole.
        for (const std::string& c : p.calls)
            if (c.rfind("arc", 0) == 0 || c == "stroke" || c == "fill_path") out.push_back(c);
        return out;
    }
};

// Reads the second number of a recorded arc: "arc 40 30 3.5 0 360" gives 30. Text that does not
// match gives 0.
double arc_y(const std::string& call) {
    double cx = 0, cy = 0;
    std::sscanf(call.c_str(), "arc %lf %lf", &cx, &cy);
    return cy;
}

}  // namespace

TEST(NullJointGlyph, AnswersOverTheNodeRectangleOnly) {
    JointScene s;
    ASSERT_NE(dynamic_cast<NullJointGraphGlyph*>(s.glyph), nullptr);
    ASSERT_NE(dynamic_cast<NullJointLook*>(s.glyph->body()), nullptr);
    const QORRectangle box = s.joint->box_rect();
    EXPECT_LE(box.width(), 9.0) << "a dot, not a box";
    struct Case {
        const char* name;
        Vector2 local;
        bool inside;
    };
    // The probes lie a quarter unit either side of the edge: an edge at 3.5 is tested at 3.25 and
    // 3.75.
    const double edge = box.max_x();
    const std::vector<Case> cases = {
        {"centre", {0, 0}, true},
        {"just inside the edge", {edge - 0.25, 0}, true},
        {"just outside the edge", {edge + 0.25, 0}, false},
        {"just outside the top", {0, box.max_y() + 0.25}, false},
    };
    for (const Case& c : cases) {
        GraphicEvent e;
        // Events carry canvas positions, so the case's offset is added to the glyph's own
        // position.
        e.position = s.glyph->position() + c.local;
        EXPECT_EQ(s.glyph->mouse_down(e), c.inside ? NodeGlyph::kPressBox : NodeGlyph::kPressMissed) << c.name;
        const std::string tip = s.glyph->tooltip(e).text.c_str();
        EXPECT_EQ(tip, c.inside ? std::string(QORMessage("scenegraph/Joint").text.c_str()) : "") << c.name;
    }
}

TEST(NullJointGlyph, DrawsARingRoundADiscUnlessHighlightedOrFlat) {
    JointScene s;
    const std::vector<std::string> plain = s.drawn(false);
    // The expected order is arc, stroke, arc, fill_path. The size is asserted first because the
    // lines below index up to 3.
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[1], "stroke");
    EXPECT_EQ(plain[3], "fill_path");
    // A radius of 3.5 over the full 360 degrees makes the 7-unit dot.
    EXPECT_NE(plain[0].find(" 3.5 0 360"), std::string::npos) << plain[0];
    EXPECT_EQ(plain[0], plain[2]) << "disc and ring share centre and radius";

    EXPECT_EQ(s.drawn(true), std::vector<std::string>({plain[0], "stroke"})) << "the drag feedback is the ring alone";
    SceneGraphColours::instance().flat = true;
    const std::vector<std::string> flat = s.drawn(false);
    // The colours are shared by the whole process, so the flag is put back before anything else
    // draws.
    SceneGraphColours::instance().flat = false;
    EXPECT_EQ(flat, std::vector<std::string>({plain[0], "stroke"}));

    s.canvas.begin_printing(nullptr);
    const std::vector<std::string> printed = s.drawn(false);
    s.canvas.end_printing();
    ASSERT_FALSE(printed.empty());
    // A larger y is lower on the page: a plain centre at 30 has to print at 31.5.
    EXPECT_DOUBLE_EQ(arc_y(printed[0]), arc_y(plain[0]) + 1.5);
}
