/*
 * Provides the toolkit for editing a node's path curves, with one toolbar shared by all path
 * toolkits. The first toolkit creates the toolbar and the last one to go destroys it. Attaching a
 * toolkit to a window makes it the active one, which then answers for the button states and
 * receives the commands until it leaves or is destroyed. The dimming and the choice of the marker
 * tool are kept outside the objects, so that one toolkit can hand them to the next.
 */
#include "DWPathToolkit.h"

#include <QAction>

#include "ActiveControllerAnswer.h"
#include "CommandToolBar.h"
#include "DWPathNodeEditors.h"
#include "DWView.h"
#include "ToolbarDescription.h"

// The row number ties everything together: row i gives button i its code, command, kind and tip.
// The length of 35 is repeated in toolbar_buttons(), take_toolbar() and toolbar_description(), so
// a new row means changing them all. A code of -1 marks a separator.
const DWPathToolkit::Entry DWPathToolkit::kTable[35] = {
    {-1, 50020, 0, ""},
    {93, 50021, 1, "Rectangle Tool"},
    {91, 50041, 1, "Centered Rectangle Tool"},
    {95, 50040, 1, "Rounded Rectangle Tool"},
    {96, 50043, 1, "Centered Rounded Rectangle Tool"},
    {94, 50022, 1, "Ellipse Tool"},
    {92, 50042, 1, "Centered Ellipse Tool"},
    {-1, 50020, 0, ""},
    {1, 50024, 1, "Pencil Tool"},
    {1000, 50025, 0, "Open Toolkit"},
    {1001, 50026, 0, "Standard Toolkit"},
    {150, 50045, 0, "Toggle Dim Background"},
    {28, 50027, 0, "Join Knots"},
    {27, 50023, 1, "Break Knot Tool"},
    {-1, 50020, 0, ""},
    {4, 50028, 1, "Pen Tool"},
    {5, 50029, 1, "Scale Tool"},
    {2, 50030, 1, "Select Tool"},
    {10, 50031, 1, "Zoom In Tool"},
    {21, 50032, 1, "Add Knot Tool"},
    {25, 50033, 1, "Add Keyframe Marker Tool"},
    {-1, 50020, 0, ""},
    {41, 50044, 1, "Ballpen Tool"},
    {6, 50034, 1, "Rotate Tool"},
    {123, 50035, 1, "Pan Tool"},
    {17, 50036, 0, "Zoom Out"},
    {29, 50037, 1, "Remove Knot Tool"},
    {30, 50038, 1, "Remove Keyframe Marker Tool"},
    {-1, 50020, 0, ""},
    {-1, 50020, 0, ""},
    {76, 50047, 1, "Mirror Tool"},
    {-1, 50020, 0, ""},
    {-1, 50020, 0, ""},
    {74, 50046, 1, "Slide Knot Tool"},
    {26, 50039, 1, "Move Keyframe Marker Tool"},
};

namespace {

// The two bytes every path toolkit shares.
bool g_last_dimmed = false;
// True while the marker tool was the last one selected; leaving() clears it.
bool g_marker_tool = false;

// The toolkit that the shared toolbar answers for and sends its commands to.
DWPathToolkit* g_active = nullptr;
// Given to the toolbar's answer as a function, so that the active toolkit can be looked up when it
// is needed instead of being fixed at creation.
WindowController* active_controller() { return g_active; }

struct SharedBar {
    ActiveControllerAnswer answer{active_controller};
    std::unique_ptr<CommandToolBar> bar;
    int users = 0;
};

SharedBar& shared_bar() {
    // Never deleted, so a toolkit destroyed late in the program's exit still finds the count and
    // the toolbar pointer.
    static SharedBar* s = new SharedBar;
    return *s;
}

class PathToolbarRouter : public ToolbarRouter {
public:
    void ask_active_controller(CommandToolBar& bar) override {
        // Without an active toolkit the buttons keep the states they had.
        if (g_active != nullptr) bar.show_states(*g_active);
    }
    void send_command(CommandToolBar&, int command) override {
        if (g_active == nullptr) return;
        g_active->handle_command(command);
        g_active->update_buttons();
    }
};

// The button table in the toolbar's form: separators carry no command.
const ToolbarButton* toolbar_buttons() {
    static ToolbarButton buttons[35];
    // The initialiser of a static runs once, so the table is filled at the first call and only
    // returned afterwards.
    static const bool filled = [] {
        for (int i = 0; i < 35; ++i) {
            const DWPathToolkit::Entry& e = DWPathToolkit::kTable[i];
            buttons[i] = e.code == -1 ? ToolbarButton{-1, -1, WindowController::kAction}
                                      : ToolbarButton{e.code, e.command, e.kind};
        }
        return true;
    }();
    (void)filled;
    return buttons;
}

CommandToolBar* take_toolbar() {
    static PathToolbarRouter router;
    SharedBar& s = shared_bar();
    // Only the step from 0 to 1 creates the bar. Two toolkits take the count to 2, and the bar
    // goes when both have given it back.
    if (s.users++ == 0) {
        s.bar = std::make_unique<CommandToolBar>(&s.answer, &DWPathToolkit::toolbar_description(), false);
        s.bar->set_own_router(&router);
        // When creation fails the tips are left out, but the user still counts and must give the
        // toolbar back.
        if (s.bar->create(nullptr)) {
            for (int i = 0; i < 35; ++i)
                if (QAction* a = s.bar->action_at(i)) {
                    a->setToolTip(QString::fromUtf8(DWPathToolkit::kTable[i].text));
                    a->setStatusTip(QString::fromUtf8(DWPathToolkit::kTable[i].text));
                }
        }
    }
    return s.bar.get();
}

void give_back_toolbar() {
    SharedBar& s = shared_bar();
    if (s.users > 0 && --s.users == 0) s.bar.reset();
}

}  // namespace

const ToolbarDescription& DWPathToolkit::toolbar_description() {
    static const ToolbarDescription d{"IDR_PATHTOOLKIT", 35, 1, toolbar_buttons()};
    return d;
}

bool DWPathToolkit::last_dimmed() { return g_last_dimmed; }
bool DWPathToolkit::marker_tool_remembered() { return g_marker_tool; }
CommandToolBar* DWPathToolkit::shared_toolbar() { return shared_bar().bar.get(); }

DWPathToolkit::DWPathToolkit(GlyphCanvasRoot* host, const GlyphCanvas& cursor, SquidgeSet* curves,
                             DWPathNodeEditor* editor, DWView* view)
    : CurveToolkit(host, cursor, curves), editor_(editor), view_(view) {
    set_key_table(&toolbar_description());
    set_tool_entry(kLeftRow, kLeftAltColumn, kPanTool);
    // A new toolkit starts with the dimming that was last toggled in any path toolkit.
    set_dimmed(g_last_dimmed);
    set_toolbar(take_toolbar());
    holds_toolbar_ = true;
}

DWPathToolkit::~DWPathToolkit() {
    if (g_active == this) g_active = nullptr;
    // The pointer is dropped before the toolbar is given back, since the last user destroys it.
    set_toolbar(nullptr);
    if (holds_toolbar_) give_back_toolbar();
}

void DWPathToolkit::attach_window(QORWindow* window) {
    CurveToolkit::attach_window(window);
    // The toolkit attached last takes over the shared toolbar, so its own states have to be shown
    // at once.
    g_active = this;
    update_buttons();
}

bool DWPathToolkit::do_glyph_action(int id) {
    switch (id) {
        case kCut:
        case kCopy:
        case kPaste:
            // Reported as handled although nothing is done, which keeps these commands from
            // reaching CurveToolkit.
            return true;
        case kToggleDim:
            set_dimmed(!dimmed());
            g_last_dimmed = dimmed();
            if (view_ != nullptr) view_->request_update();
            update_buttons();
            return true;
        case kOpenToolkit:
            if (can_push_glyph_toolkit()) push_glyph_toolkit(true);
            return true;
        case kUpOneLevel:
            // With nothing to pop the command still counts as handled.
            if (!can_pop_toolkit()) return true;
            pop_toolkit(true);
            if (dimmed() && view_ != nullptr) view_->request_update();
            return true;
        case kUpToTop:
            pop_all_toolkits(true);
            return true;
        default:
            return CurveToolkit::do_glyph_action(id);
    }
}

// Returns true for the marker tool alone; the result of the base class is not passed on.
bool DWPathToolkit::select_tool(int id) {
    CurveToolkit::select_tool(id);
    g_marker_tool = id == kAddMarkerTool;
    return id == kAddMarkerTool;
}

// Goes back to the marker tool if that was the last choice, otherwise to the selection tool.
void DWPathToolkit::select_default_tool() { select_tool(g_marker_tool ? int(kAddMarkerTool) : int(kSelectionTool)); }

void DWPathToolkit::leaving() {
    // During an edit by the editor itself the view keeps its state, because the toolkit may only
    // be going away to be built again.
    if ((editor_ == nullptr || !editor_->active()) && view_ != nullptr) {
        view_->clear_editor_shown();
        view_->mark_selection_changed();
    }
    g_marker_tool = false;
    if (g_active == this) g_active = nullptr;
}

void DWPathToolkit::update_buttons() {
    set_enabled_item(kOpenToolkit, can_push_glyph_toolkit());
    // Both ways up depend on the same condition, that there is a toolkit below to return to.
    const bool nested = can_pop_toolkit();
    set_enabled_item(kUpOneLevel, nested);
    set_enabled_item(kUpToTop, nested);
    set_checked(kToggleDim, dimmed());
    update_delegate();
}
