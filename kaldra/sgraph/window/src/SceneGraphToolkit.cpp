/*
 * Turns tool buttons, commands, keys and mouse presses in a scene-graph window into tools,
 * pasteboard edits and view changes. The toolbars are shared by all such windows: there is one bar
 * for editable graphs and one for read-only graphs, and a router sends their questions and
 * commands to the active toolkit. A toolkit becomes active when it is made or receives a button
 * press, and gives that up when destroyed. SceneGraphWindow::set_graph must set the host before it
 * calls set_up_toolbar, because the host decides which bar and key table apply.
 */
#include "SceneGraphToolkit.h"

#include <QToolBar>

#include "ActiveControllerAnswer.h"
#include "BreakConnectionTool.h"
#include "CanvasHostWidget.h"
#include "CommandToolBar.h"
#include "DragService.h"
#include "NodeGraphCanvas.h"
#include "ParameterNodeDrag.h"
#include "SceneGraphDragSource.h"
#include "SceneGraphHost.h"
#include "SceneGraphPasteboard.h"
#include "SceneGraphSelectTool.h"
#include "SceneGraphWindow.h"
#include "ToolbarDescription.h"
#include "ViewFrameTool.h"
#include "ViewLevelGlyph.h"

namespace {

constexpr ToolbarButton kEditableButtons[] = {
    {SceneGraphToolkit::kSelect, SceneGraphToolkit::kSelectCommand, WindowController::kTool},
    {SceneGraphToolkit::kBreak, SceneGraphToolkit::kBreakCommand, WindowController::kTool},
    {SceneGraphToolkit::kPan, SceneGraphToolkit::kPanCommand, WindowController::kTool},
};
// Offers the same three tools, but the break button carries the command of its disabled form.
constexpr ToolbarButton kReadOnlyButtons[] = {
    {SceneGraphToolkit::kPan, SceneGraphToolkit::kPanCommand, WindowController::kTool},
    {SceneGraphToolkit::kSelect, SceneGraphToolkit::kSelectCommand, WindowController::kTool},
    {SceneGraphToolkit::kBreak, SceneGraphToolkit::kNoBreakCommand, WindowController::kTool},
};
constexpr ToolbarDescription kEditable{"IDR_SCENEGRAPHTOOLKIT", 3, 1, kEditableButtons};
constexpr ToolbarDescription kReadOnly{"IDR_SCENEGRAPHTOOLKIT_NOBREAK", 3, 1, kReadOnlyButtons};

// Null when no toolkit has been made or the active one is gone, so users of it must test.
SceneGraphToolkit*& active_toolkit() {
    static SceneGraphToolkit* active = nullptr;
    return active;
}

// The shared bar asks the active scene-graph window for its button states.
WindowController* active_controller() { return active_toolkit(); }

struct Family {
    // The bar is given the address of this answer, so a Family must stay in place as long as its
    // bar lives.
    ActiveControllerAnswer answer{active_controller};
    std::unique_ptr<CommandToolBar> bar;
};

Family* families() {
    // Never freed, so the bars are not destroyed during static destruction at exit. Slot 0 is the
    // editable bar, slot 1 the read-only one.
    static Family* f = new Family[2];
    return f;
}

bool is_family_bar(const CommandToolBar& bar) {
    for (int i = 0; i < 2; ++i)
        if (families()[i].bar.get() == &bar) return true;
    return false;
}

// The scene-graph bars answer for the active scene-graph window and send it
// their commands; other families' bars are left unanswered, as without it.
class FamilyRouter : public ToolbarRouter {
public:
    void ask_active_controller(CommandToolBar& bar) override {
        if (SceneGraphToolkit* t = active_toolkit(); t != nullptr && is_family_bar(bar)) bar.show_states(*t);
    }
    void send_command(CommandToolBar& bar, int command) override {
        SceneGraphToolkit* t = active_toolkit();
        if (t == nullptr || !is_family_bar(bar)) return;
        t->handle_command(command);
        // The command may have changed the current tool, so the buttons are brought up to date
        // after it.
        t->show_toolbar_state();
    }
};

// One bar per key table for the run, made again only when the frame that
// held it went (a new main frame).
CommandToolBar* family_bar(const ToolbarDescription& d) {
    static FamilyRouter router;
    // The static makes this run once, on the first request for a bar.
    static const bool routed = [] {
        CommandToolBar::set_router(&router);
        return true;
    }();
    (void)routed;
    // Chosen by address, so the argument must be kEditable or kReadOnly itself; a copy of
    // kEditable would land in slot 1.
    Family& f = families()[&d == &kEditable ? 0 : 1];
    // A bar without a docked bar has lost its frame and is replaced below.
    if (f.bar != nullptr && f.bar->docked_bar() != nullptr) return f.bar.get();
    f.bar = std::make_unique<CommandToolBar>(&f.answer, &d, false);
    if (!f.bar->create(nullptr)) {
        // The slot is emptied so that the next request tries again; callers have to accept null.
        f.bar.reset();
        return nullptr;
    }
    return f.bar.get();
}

// The bar of one key table shows in the frame, the other's not.
void show_family_bar(CommandToolBar* shown) {
    for (int i = 0; i < 2; ++i) {
        CommandToolBar* bar = families()[i].bar.get();
        QToolBar* docked = bar != nullptr ? bar->docked_bar() : nullptr;
        // With null for shown this hides both bars, since a bar that is docked is never null.
        if (docked != nullptr) docked->setVisible(bar == shown);
    }
}

}  // namespace

const ToolbarDescription& SceneGraphToolkit::editable_toolbar() { return kEditable; }
const ToolbarDescription& SceneGraphToolkit::read_only_toolbar() { return kReadOnly; }
SceneGraphToolkit* SceneGraphToolkit::active() { return active_toolkit(); }

// The window passes itself in while it is still being constructed, so this body stores the pointer
// and does not call through it.
SceneGraphToolkit::SceneGraphToolkit(SceneGraphWindow* window) : view_(window) {
    set_key_table(&kEditable);
    set_drag_cursor(kPan);
    active_toolkit() = this;
}

SceneGraphToolkit::~SceneGraphToolkit() {
    // Another window may have become active since, and its claim must stand. The bar is shared and
    // outlives this toolkit, so it is switched off and let go, not deleted.
    if (active_toolkit() == this) active_toolkit() = nullptr;
    if (ToolbarPeer* bar = toolbar()) bar->set_active(false);
    set_toolbar(nullptr);
}

GraphicCanvas* SceneGraphToolkit::canvas() const { return view_ != nullptr ? &view_->canvas_view() : nullptr; }

void SceneGraphToolkit::set_drag_source(std::unique_ptr<NodeDragFiller> source) { drag_source_ = std::move(source); }

void SceneGraphToolkit::set_up_toolbar() {
    SceneGraphHost* host = view_ != nullptr ? view_->host() : nullptr;
    // Without a host the graph counts as editable. The result is kept because make_tool refuses
    // the break tool by it.
    read_only_table_ = host != nullptr && !host->graph_is_editable();
    const ToolbarDescription& d = read_only_table_ ? kReadOnly : kEditable;
    set_key_table(&d);
    if (read_only_table_) set_enabled_item(kBreak, false);
    CommandToolBar* bar = family_bar(d);
    // May be null if the bar could not be created; the toolkit then works without one.
    set_toolbar(bar);
    show_family_bar(bar);
    if (bar != nullptr) show_toolbar_state();
}

// Brings up the editable bar without tying it to a toolkit, so it needs no shown graph.
void SceneGraphToolkit::install_toolbar() { show_family_bar(family_bar(kEditable)); }

void SceneGraphToolkit::button_down(GraphicEvent& e) {
    // A press makes this window the one the shared bar speaks for, so the bar must show this
    // toolkit's states at once.
    active_toolkit() = this;
    if (toolbar() != nullptr) show_toolbar_state();
    // A left press with the left Alt key starts a node drag out of the window;
    // a read-only graph gives nothing away that way and ignores the press.
    if (drag_source_ != nullptr && e.button == GraphicEvent::kLeft && (e.modifiers & 4) != 0) {
        if (view_ == nullptr || view_->graph_locked()) return;
        // Stands in when no runner was set. It lives on the stack, so it serves for this call
        // only.
        QtDragRunner platform(view_->widget());
        drag_parameter_node(view_, drag_source_.get(), e, drag_runner_ != nullptr ? *drag_runner_ : platform);
        return;
    }
    GraphicToolkit::button_down(e);
}

GraphicTool* SceneGraphToolkit::make_tool(int id) {
    NodeGraphCanvas* c = view_ != nullptr ? &view_->canvas_view() : nullptr;
    // The canvas scrolls by itself under every tool but the pan tool, which moves the view on its
    // own account.
    if (c != nullptr) c->set_auto_scrolling(id != kPan);
    switch (id) {
    case kPan:
        // At view level 3 panning moves the frame of the view-level glyph; at other levels the
        // general pan tool does it.
        if (c != nullptr && c->inq_view_level(0) == 3 && c->view_level_glyph() != nullptr)
            return new ViewFrameTool(c->view_level_glyph());
        return GraphicToolkit::make_tool(kPanTool);
    case kSelect: return c != nullptr ? new SceneGraphSelectTool(c, view_) : nullptr;
    case kBreak:
        // Disabled on a read-only graph, whatever button names it.
        if (read_only_table_ || c == nullptr) return nullptr;
        return new BreakConnectionTool(c, view_);
    default: return GraphicToolkit::make_tool(id);
    }
}

void SceneGraphToolkit::do_action(int id) {
    if (view_ == nullptr) return GraphicToolkit::do_action(id);
    SceneGraphPasteboard& board = SceneGraphPasteboard::instance();
    switch (id) {
    case kCut:
        if (!view_->graph_locked()) board.cut(*view_);
        return;
    // Copying changes no graph, so it is allowed on a locked one. Paste and remove test the lock
    // themselves.
    case kCopy: board.copy(*view_); return;
    case kPaste: board.paste(*view_, 0); return;
    case GraphicToolkit::kDelete: board.remove(*view_); return;
    default: GraphicToolkit::do_action(id);
    }
}

bool SceneGraphToolkit::handle_key(GraphicKeyEvent& e) {
    const int code = e.key_code;
    // A missing window counts as read-only, which is why the delete keys below can use view_
    // without a test.
    const bool read_only = view_ == nullptr || view_->graph_locked();
    // On a locked graph only keys that change the view get through; the host does not see the
    // others.
    if (read_only && code != kLevelOut && code != kLevelIn && code != kReattach) return false;
    switch (code) {
    case kLevelOut:
        if (view_ != nullptr) view_->set_view_level(-1);
        return false;
    case kLevelIn:
        if (view_ != nullptr) view_->set_view_level(-2);
        return false;
    case kReattach:
        if (view_ != nullptr) view_->reattach_graph_watcher();
        return false;
    case kDelete:
    case kBackspace:
        SceneGraphPasteboard::instance().remove(*view_);
        return false;
    default: break;
    }
    SceneGraphHost* host = view_ != nullptr ? view_->host() : nullptr;
    // The host gets its chance after the window's own keys and before the general ones, so it
    // cannot take over delete or the level keys.
    if (host != nullptr && host->handle_key(code)) return true;
    return GraphicToolkit::handle_key(e);
}
