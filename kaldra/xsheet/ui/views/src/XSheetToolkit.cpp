/*
 * Keeps one command toolbar for the sheet toolkits to share, counted by its users, and sends its
 * commands to whichever toolkit is active. A toolkit becomes the active one when it is constructed
 * and again when it is asked to make a tool. The bar asks that toolkit which states to show and
 * hands it the commands. Each toolkit also makes the select and sketch tools and turns the page
 * keys into scrolling of its canvas's root view.
 */
#include "XSheetToolkit.h"

#include <QToolBar>
#include <memory>

#include "ActiveControllerAnswer.h"
#include "CommandToolBar.h"
#include "GraphicKeyEvent.h"
#include "ToolbarDescription.h"
#include "XSheetCanvas.h"
#include "XSheetTool.h"
#include "XSheetView.h"

namespace {

constexpr ToolbarButton kButtons[] = {
    {XSheetToolkit::kSelect, XSheetToolkit::kSelectCommand, WindowController::kTool},
    {XSheetToolkit::kSketch, XSheetToolkit::kSketchCommand, WindowController::kTool},
};
constexpr ToolbarDescription kToolbar{"IDR_XSTOOLKIT", 2, 1, kButtons};

XSheetToolkit::ToolMaker& sketch_tool_maker() {
    static XSheetToolkit::ToolMaker maker = nullptr;
    return maker;
}

XSheetToolkit*& active_toolkit() {
    static XSheetToolkit* active = nullptr;
    return active;
}

WindowController* active_controller() { return active_toolkit(); }

class ActiveRouter : public ToolbarRouter {
public:
    void ask_active_controller(CommandToolBar& bar) override {
        if (XSheetToolkit* t = active_toolkit()) bar.show_states(*t);
    }
    void send_command(CommandToolBar&, int command) override {
        XSheetToolkit* t = active_toolkit();
        if (t == nullptr) return;
        t->handle_command(command);
        t->show_toolbar_state();
    }
};

struct SharedBar {
    ActiveControllerAnswer answer{active_controller};
    ActiveRouter router;
    std::unique_ptr<CommandToolBar> bar;
    int users = 0;
};

SharedBar& shared() {
    // Left allocated for the life of the process, so no static destructor touches the toolbar at
    // exit.
    static auto* s = new SharedBar;
    return *s;
}

CommandToolBar* take_bar() {
    SharedBar& s = shared();
    // The user is counted even when no bar can be created, so every take_bar() must be matched by
    // one drop_bar().
    ++s.users;
    if (s.bar != nullptr && s.bar->docked_bar() != nullptr) return s.bar.get();
    s.bar = std::make_unique<CommandToolBar>(&s.answer, &kToolbar, false);
    s.bar->set_own_router(&s.router);
    if (!s.bar->create(nullptr)) s.bar.reset();
    else if (QToolBar* docked = s.bar->docked_bar()) docked->show();
    return s.bar.get();
}

void drop_bar() {
    SharedBar& s = shared();
    if (--s.users <= 0) {
        s.users = 0;
        s.bar.reset();
    }
}

}  // namespace

const ToolbarDescription& XSheetToolkit::toolbar_description() { return kToolbar; }
int XSheetToolkit::toolbar_users() { return shared().users; }
void XSheetToolkit::set_sketch_tool_maker(ToolMaker maker) { sketch_tool_maker() = maker; }

XSheetToolkit::XSheetToolkit(XSheetCanvas* canvas) : canvas_(canvas) {
    set_key_table(&kToolbar);
    active_toolkit() = this;
    // Read once, at construction: a maker registered later does not enable the item in toolkits
    // that already exist.
    set_enabled_item(kSketch, sketch_tool_maker() != nullptr);
    set_toolbar(take_bar());
}

XSheetToolkit::~XSheetToolkit() {
    // A toolkit made later may be the active one by now, and it must stay so.
    if (active_toolkit() == this) active_toolkit() = nullptr;
    // The base lets go of the bar first, because drop_bar() destroys it when the last user leaves.
    set_toolbar(nullptr);
    drop_bar();
}

GraphicCanvas* XSheetToolkit::canvas() const { return canvas_; }

XSheetTool* XSheetToolkit::select_tool_in_use() const { return dynamic_cast<XSheetTool*>(tool()); }

GraphicTool* XSheetToolkit::make_tool(int id) {
    active_toolkit() = this;
    switch (id) {
    case kSelect: return new XSheetTool;
    case kSketch: return sketch_tool_maker() != nullptr ? sketch_tool_maker()() : nullptr;
    default: return GraphicToolkit::make_tool(id);
    }
}

bool XSheetToolkit::handle_key(GraphicKeyEvent& e) {
    XSheetView* root = canvas_ != nullptr ? canvas_->root_view() : nullptr;
    switch (e.key_code) {
    case kHome: case kPageUp: case kPageDown: case kEnd:
        // The page keys count as handled even without a root view, so they do not reach the base.
        if (root != nullptr) root->scroll_by_key(e.key_code);
        return true;
    default:
        // Delete and Backspace erase through the sheet's clipboard, which is not
        // part of this toolkit: the base's deletion of canvas graphics must not run.
        if (e.key_code == 60 || e.key_code == 61) return false;
        return GraphicToolkit::handle_key(e);
    }
}
