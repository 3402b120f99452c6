// The tools of an exposure-sheet window: the select tool and the sketch tool
// on a toolbar that every exposure-sheet window shares, and the keys that
// are not the tools' own (scrolling by page and to either end).
#pragma once
#include "GraphicToolkit.h"

class XSheetCanvas;
class XSheetTool;
struct ToolbarDescription;

class XSheetToolkit : public GraphicToolkit {
public:
    enum : int { kSelect = 2, kSketch = 3 };
    enum : int { kSelectCommand = 50060, kSketchCommand = 50061 };
    // Key codes the toolkit takes.
    enum : int { kHome = 33, kPageUp = 39, kPageDown = 41, kEnd = 42 };

    explicit XSheetToolkit(XSheetCanvas* canvas);
    ~XSheetToolkit() override;

    void select_default_tool() override { select_tool(kSelect); }
    GraphicTool* make_tool(int id) override;
    bool handle_key(GraphicKeyEvent& e) override;
    GraphicCanvas* canvas() const override;
    XSheetTool* select_tool_in_use() const;

    // "IDR_XSTOOLKIT": the two tools' buttons.
    static const ToolbarDescription& toolbar_description();
    // The shared bar while any toolkit uses it (made on first use).
    static int toolbar_users();
    // The sketch tool comes from the notes column's views, which sit above
    // this layer; without a maker the sketch button stays disabled.
    using ToolMaker = GraphicTool* (*)();
    static void set_sketch_tool_maker(ToolMaker maker);

private:
    XSheetCanvas* canvas_;
};
