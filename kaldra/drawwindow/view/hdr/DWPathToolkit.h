// The nested toolkit that edits a node's motion path on the drawing-window
// canvas: the curve tools on the path editor's working curves, the
// "IDR_PATHTOOLKIT" toolbar shared by every path toolkit, the navigation of
// nested toolkits, and a dim-background switch that outlives the toolkit.
#pragma once
#include "CurveToolkit.h"

class CommandToolBar;
class DWPathNodeEditor;
class DWView;
struct ToolbarDescription;

class DWPathToolkit : public CurveToolkit {
public:
    enum Command { kOpenToolkit = 1000, kUpOneLevel = 1001, kUpToTop = 1002, kToggleDim = 150 };
    // One toolbar button: internal code (-1 separator), command id, kind
    // (1 tool, 0 command) and its text.
    struct Entry {
        int code;
        int command;
        int kind;
        const char* text;
    };
    static const Entry kTable[35];
    static const ToolbarDescription& toolbar_description();

    // The cursor is a copy of the path glyph's; the curves are the path
    // editor's working copy; editor and view are not owned (either may be null).
    DWPathToolkit(GlyphCanvasRoot* host, const GlyphCanvas& cursor, SquidgeSet* curves, DWPathNodeEditor* editor,
                  DWView* view);
    ~DWPathToolkit() override;

    bool do_glyph_action(int id) override;
    bool select_tool(int id) override;
    // Tool 25 again when it was the last chosen, else the select tool.
    void select_default_tool() override;
    void leaving() override;
    void attach_window(QORWindow* window) override;
    // The toolbar buttons' states, then the window's delegate.
    void update_buttons();

    DWPathNodeEditor* editor() const { return editor_; }
    DWView* view() const { return view_; }
    // The shared state of every path toolkit.
    static bool last_dimmed();
    static bool marker_tool_remembered();
    // The toolbar while any path toolkit holds it.
    static CommandToolBar* shared_toolbar();

private:
    DWPathNodeEditor* editor_;
    DWView* view_;
    bool holds_toolbar_ = false;
};
