/*
 * Wraps a scene graph window in an MDI frame with scroll bars and the dialog bar, and handles its
 * edit and print commands. The constructor links bar and window, and create_client() builds the
 * contents and copies the window's current state into the bar. Commands go through
 * route_command(), which asks takes_command() whether an edit is allowed and then calls the
 * pasteboard hook or the window. The window is used but not owned, so destruction first detaches
 * what the frame had attached to it.
 */
#include "SceneGraphFrame.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QMainWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

#include "CanvasHostWidget.h"
#include "CanvasScroller.h"
#include "NodeGraphCanvas.h"
#include "PageGridPrinter.h"
#include "SceneGraphDialogBar.h"
#include "SceneGraphPasteboard.h"
#include "SceneGraphWindow.h"
#include "SceneGraphWindowOwner.h"

namespace {

SceneGraphFrame::PrinterChooser& chooser() {
    static SceneGraphFrame::PrinterChooser c;
    return c;
}

// The Edit commands reach the scene-graph pasteboard unless a hook replaces it.
class PasteboardEdits : public SceneGraphPasteboardHook {
public:
    bool cut(SceneGraphWindow& window) override { return SceneGraphPasteboard::instance().cut(window); }
    bool copy(SceneGraphWindow& window) override {
        SceneGraphPasteboard::instance().copy(window);
        // Copying leaves the graph unchanged, so no edit is reported.
        return false;
    }
    bool paste(SceneGraphWindow& window) override { return SceneGraphPasteboard::instance().paste(window, 0); }
};

SceneGraphPasteboardHook*& installed_hook() {
    static SceneGraphPasteboardHook* h = nullptr;
    return h;
}

// Falls back to the scene-graph pasteboard, so the result is not null. Installing a null hook
// brings that default back.
SceneGraphPasteboardHook* hook() {
    static PasteboardEdits pasteboard;
    SceneGraphPasteboardHook* h = installed_hook();
    return h != nullptr ? h : &pasteboard;
}

// The bar's styles: bottom-aligned, top border, tooltips; a visible child.
constexpr int kBarStyle = 33296;

}  // namespace

void SceneGraphFrame::set_printer_chooser(PrinterChooser c) { chooser() = std::move(c); }
void SceneGraphFrame::install_pasteboard_hook(SceneGraphPasteboardHook* h) { installed_hook() = h; }
SceneGraphPasteboardHook* SceneGraphFrame::pasteboard_hook() { return hook(); }

// The window must not be null, since it is used unchecked here and throughout; the owner may be.
// The listener captures this frame, which is why the destructor clears it.
SceneGraphFrame::SceneGraphFrame(SceneGraphWindow* window, SceneGraphWindowOwner* owner)
    : window_(window), owner_(owner) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    bar_ = new SceneGraphDialogBar(owner_ != nullptr ? owner_->frame_flag() : 1);
    bar_->set_window(window_);
    window_->set_view_level_listener([this](int level) { show_view_level(level); });
}

SceneGraphFrame::~SceneGraphFrame() {
    window_->set_view_level_listener(nullptr);
    // The scroll bars go with the frame; the canvas stays with the window.
    window_->canvas_view().set_scroller(nullptr);
    // create_client() put the view inside inner_, and Qt deletes children with their parent, so
    // the view is taken out before inner_ is deleted.
    if (CanvasHostWidget* view = window_->widget(); view != nullptr && view->parentWidget() != nullptr) view->setParent(nullptr);
    // The bar is the inner window's once the client was made.
    delete inner_.data();
    // Matters when create_client() never ran and the bar has no parent to delete it.
    delete bar_.data();
}

// A second call returns true without rebuilding. A false result means the bar's template was
// refused; the frame and view are in place even so, with a bar that has no controls.
bool SceneGraphFrame::create_client() {
    if (inner_ != nullptr) return true;
    inner_ = new QMainWindow;
    inner_->setWindowFlags(Qt::Widget);
    auto* client = new QWidget;
    auto* grid = new QGridLayout(client);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    horizontal_ = new QScrollBar(Qt::Horizontal);
    vertical_ = new QScrollBar(Qt::Vertical);
    grid->addWidget(window_->widget(), 0, 0);
    grid->addWidget(vertical_, 0, 1);
    grid->addWidget(horizontal_, 1, 0);
    window_->canvas_view().set_scroller(new CanvasScroller(&window_->canvas_view(), horizontal_, vertical_));
    inner_->setCentralWidget(client);
    const char* name = owner_ != nullptr ? owner_->dialog_template_name() : nullptr;
    const bool made = create_scene_graph_bar(*bar_, inner_, name != nullptr ? name : SceneGraphDialogBar::kTemplateName,
                                             kBarStyle, SceneGraphDialogBar::kBarId);
    inner_->addDockWidget(Qt::BottomDockWidgetArea, bar_);
    setWidget(inner_);
    bar_->auto_layout = window_->auto_layout_enabled() ? 1 : 0;
    bar_->print_borders = window_->page_borders_shown() ? 1 : 0;
    // The list counts from 0 and levels from 1, so level 1 selects the first entry.
    bar_->view_level_index = window_->canvas_view().inq_view_level(0) - 1;
    bar_->show_data();
    // Comes after the bar is built, because the placeholder control does not exist before that.
    if (owner_ != nullptr) owner_->fill_placeholder(*bar_, SceneGraphDialogBar::kPlaceholder);
    return made;
}

SceneGraphDialogBar* SceneGraphFrame::dialog_bar() const { return bar_.data(); }

void SceneGraphFrame::show_view_level(int level) {
    bar_->view_level_index = level - 1;
    bar_->show_data();
}

void SceneGraphFrame::show_auto_layout(bool on) {
    bar_->auto_layout = on ? 1 : 0;
    bar_->show_data();
}

bool SceneGraphFrame::takes_command(int id) const {
    // This id range belongs to the owner, and route_command() must use the same bounds. Without an
    // owner these commands are refused.
    if (id >= 6200 && id <= 6299) return owner_ != nullptr && owner_->update_command(id);
    // Copy is held to the same rule as cut and paste, so it is also off while the graph is locked.
    // Printing needs just a graph.
    const bool editable = window_->graph() != nullptr && !window_->graph_locked();
    switch (id) {
    case kCut:
    case kCopy:
    case kPaste: return editable && hook() != nullptr;
    case kDelete: return editable;
    case kPrint: return window_->graph() != nullptr;
    default: return false;
    }
}

// Returns false for ids it does not handle, so the caller can pass them on. For its own commands
// true means taken, not done: a cancelled print also gives true.
bool SceneGraphFrame::route_command(int id, int source) {
    if (id >= 6200 && id <= 6299) return owner_ != nullptr && owner_->command_hook(id, source, nullptr);
    if (id == kPrint) {
        print();
        return true;
    }
    if (id != kCut && id != kCopy && id != kPaste && id != kDelete) return false;
    // A read-only graph takes the command and changes nothing.
    if (!takes_command(id)) return true;
    bool changed = false;
    switch (id) {
    case kCut: changed = hook()->cut(*window_); break;
    case kCopy: hook()->copy(*window_); break;
    case kPaste: changed = hook()->paste(*window_); break;
    default: changed = window_->remove_selected_nodes(); break;
    }
    // The callback runs after a cut, paste or delete that reports a change; copy leaves changed
    // false.
    if (changed && edited_) edited_();
    return true;
}

// The page size and document name are set before the choice of printer, so the chooser or dialog
// starts from them and can change them. An installed chooser replaces the dialog. No graph or a
// cancelled choice gives false.
bool SceneGraphFrame::print() {
    if (window_->graph() == nullptr) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(windowTitle());
    if (chooser()) {
        if (!chooser()(printer)) return false;
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    return print_page_grid(*window_, printer);
}

void SceneGraphFrame::closeEvent(QCloseEvent* e) {
    // The window set closes the window; the close box only hides it.
    e->ignore();
    hide();
}
