// A scene graph shown on a test canvas: test nodes, their glyphs, and node
// classes with the names the glyphs treat specially.
#pragma once
#include <memory>

#include "ChangeManager.h"
#include "ChangeRecorder.h"
#include "CompositorTestSupport.h"
#include "GraphicEvent.h"
#include "NodeGlyph.h"
#include "NodeGlyphBody.h"
#include "NodeGlyphRegistry.h"
#include "SceneGraphSelectTool.h"
#include "SceneGraphGlyphManager.h"
#include "TestCanvas.h"

namespace sgtest {

// A node class without a menu name.
class TestBlank : public testsupport::TestNodeBase {
    CNODE_DECLARE_CLASS(TestBlank)
public:
    TestBlank() = default;
    explicit TestBlank(QORIStream& in) : TestNodeBase(in) {}
};

// Stand-ins named as the macro node and the universal receiver, whose
// names the glyphs treat specially.
class CNodeUniversalMacro : public testsupport::TestNodeBase {
    CNODE_DECLARE_CLASS(CNodeUniversalMacro)
public:
    CNodeUniversalMacro() = default;
    explicit CNodeUniversalMacro(QORIStream& in) : TestNodeBase(in) {}
};
class CNodeUniversalTransmitter : public testsupport::TestNodeBase {
    CNODE_DECLARE_CLASS(CNodeUniversalTransmitter)
public:
    CNodeUniversalTransmitter() = default;
    explicit CNodeUniversalTransmitter(QORIStream& in) : TestNodeBase(in) {}
};
class CNodeUniversalReceiver : public testsupport::TestNodeBase {
    CNODE_DECLARE_CLASS(CNodeUniversalReceiver)
public:
    CNodeUniversalReceiver() = default;
    explicit CNodeUniversalReceiver(QORIStream& in) : TestNodeBase(in) {}
};

// A glyph manager whose view level and lock the test sets.
class TestManager : public SceneGraphGlyphManager {
public:
    using SceneGraphGlyphManager::SceneGraphGlyphManager;
    int view_level() const override { return level; }
    bool graph_locked() const override { return locked; }
    void update_window() override { ++window_updates; }
    int level = 1;
    bool locked = false;
    int window_updates = 0;
};

struct Scene {
    Scene() { testsupport::register_test_data_types(); }
    ~Scene() { canvas.clear_graphics(); }
    TestCanvas canvas{400, 300};
    CNodeGraph graph;
    TestManager manager{&graph, &canvas};

    // A node in the graph with n inputs and m outputs (its class's own
    // counts when negative), at a position, with its glyph on the canvas.
    template <class T>
    NodeGlyph* add(const char* label, Vector2 at = {}, int inputs = -1, int outputs = -1) {
        T* n = testsupport::add<T>(graph, label);
        if (inputs >= 0) n->set_inputs(new CNodeChannelSet(n, inputs));
        if (outputs >= 0) n->set_outputs(new CNodeChannelSet(n, outputs));
        n->set_position(at);
        NodeGlyph* g = make_node_glyph(QORString(n->class_name()), n, &manager);
        canvas.add_graphic(g);
        return g;
    }
};

// A scene whose graph records its changes, with the select tool.
struct Edited : Scene {
    Edited() { graph.set_change_recorder(&recorder); }
    ~Edited() { graph.set_change_recorder(nullptr); }
    ChangeManager history{20};
    ChangeRecorder recorder{history};
    SceneGraphSelectTool tool{&canvas, &manager};

    GraphicEvent event(int kind, Vector2 at, int modifiers = 0, int clicks = 1) {
        GraphicEvent e;
        e.kind = kind;
        e.position = at;
        e.modifiers = modifiers;
        e.click_count = clicks;
        e.canvas = &canvas;
        return e;
    }
    void click(Vector2 at, int modifiers = 0) {
        GraphicEvent p = event(GraphicEvent::kButtonDown, at, modifiers);
        tool.press(p);
        GraphicEvent r = event(GraphicEvent::kButtonUp, at, modifiers);
        tool.release(r);
    }
    void drag(Vector2 from, Vector2 to, int modifiers = 0) {
        GraphicEvent p = event(GraphicEvent::kButtonDown, from, modifiers);
        tool.press(p);
        GraphicEvent d = event(GraphicEvent::kDrag, (from + to) * 0.5, modifiers);
        tool.drag(d);
        d.position = to;
        tool.drag(d);
        GraphicEvent r = event(GraphicEvent::kButtonUp, to, modifiers);
        tool.release(r);
    }
};

}  // namespace sgtest
