// The work area's window controller: the 15 buttons of "IDR_LAYOUT_TOOLBAR"
// select its tools, and the keys go to the editor.
#pragma once
#include "GraphicTool.h"
#include "ToolbarDescription.h"
#include "WindowController.h"

class LayoutEditor;

class LayoutWorkAreaController : public WindowController {
public:
    enum ToolCode { kFirstCreateTool = 100, kLastCreateTool = 109, kSelectTool = 120, kPanTool = 121 };
    static const ToolbarDescription& toolbar();
    // The item kind a create-tool code draws, 0 for none.
    static int kind_of_tool(int code);

    explicit LayoutWorkAreaController(LayoutEditor* editor);
    // Create tools only in Label mode and ID mode; the select tool instead in Layout Mode.
    GraphicTool* create_tool(int id) override;
    bool key_down_hook(GraphicKeyEvent& e) override;

private:
    LayoutEditor* editor_;
};
