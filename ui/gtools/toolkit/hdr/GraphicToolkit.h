// The controller of every window that shows display graphics on a graphic
// canvas: makes the selection, zoom and pan tools by id and runs the view,
// selection and clipboard commands those windows share. Derived toolkits
// handle their own ids first and pass the rest here.
#pragma once
#include "GraphicTool.h"
#include "WindowController.h"

class GraphicCanvas;

struct GraphicHomeView {
    double origin_x = 0.0, origin_y = 0.0, scale = 1.0;
};

// The home view is one value for the whole program.
void set_graphic_home_view(double origin_x, double origin_y, double scale);
const GraphicHomeView& graphic_home_view();
// Home view back to (0, 0) at scale 1 and the clipboard emptied with its
// paste offset: for tests.
void reset_graphic_toolkit_state();

class GraphicToolkit : public WindowController {
public:
    enum Tool { kSelectTool = 2, kZoomInTool = 10, kZoomOutTool = 11, kPanTool = 123 };
    enum Action {
        kHomeView = 12, kPreviousView = 13, kCut = 14, kCopy = 15, kPaste = 16, kZoomOut = 17,
        kDelete = 42, kSelectAll = 52, kZoomToSelection = 124
    };

    GraphicToolkit() = default;
    // The tool is deactivated before it goes, so that nothing it drew stays.
    ~GraphicToolkit() override;

    virtual void select_default_tool() { select_tool(kSelectTool); }
    GraphicTool* create_tool(int id) override { return make_tool(id); }
    virtual GraphicTool* make_tool(int id);
    // The current tool; the toolkit makes only graphic tools.
    GraphicTool* tool() const { return GraphicTool::of(this); }
    void do_action(int id) override;
    bool key_down_hook(GraphicKeyEvent& e) override { return handle_key(e); }
    // Delete and Backspace delete the selection after asking.
    virtual bool handle_key(GraphicKeyEvent& e);

    // The canvas of the toolkit's graphic window, or null.
    virtual GraphicCanvas* canvas() const;

private:
    void home_view(GraphicCanvas& c);
    void zoom_out(GraphicCanvas& c);
    void zoom_to_selection(GraphicCanvas& c);
    void cut(GraphicCanvas& c);
    void copy(GraphicCanvas& c);
    void paste(GraphicCanvas& c);
    void delete_selection(GraphicCanvas& c);
    void select_all(GraphicCanvas& c);
};
