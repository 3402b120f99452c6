// The pan tool of graphic windows: dragging moves the view so that the world
// point under the pointer stays there.
#pragma once
#include "GraphicTool.h"

class GraphicPanTool : public GraphicTool {
public:
    GraphicPanTool();
    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override { pan(e, false); }
    void release(GraphicEvent& e) override { pan(e, true); }
    void activate(ToolController&) override { show_status("gtools/PAN"); }
    void deactivate(ToolController&) override;
    int inq_tool_id() const override { return 123; }

private:
    void pan(GraphicEvent& e, bool settle);
    Vector2 press_point_;
};
