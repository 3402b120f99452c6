/*
 * Builds the concrete drawing window out of a canvas, an MDI child and a toolkit, and keeps the
 * dialog bar in step with the view. State flows one way here: the view, the cover sheet or the
 * render preferences fill the bar's Values, and update_data(false) then writes them into the
 * controls. The bar belongs to the child's frame and can vanish before the window, so the methods
 * that show something look it up again and return when it is null. Construction and destruction
 * depend on their order, because the parts point at one another.
 */
#include "DrawingWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "CanvasHostWidget.h"
#include "CoverSheet.h"
#include "DrawingWindowDialogBar.h"
#include "DrawingWindowFrame.h"
#include "DrawingWindowMDIChild.h"
#include "DWCanvas.h"
#include "DWGlyphToolkit.h"
#include "DWView.h"
#include "FrameNumberEdit.h"
#include "KaldraRenderPrefs.h"
#include "QORApp.h"
#include "QORFrameWin.h"
#include "QORScene.h"
#include "SetViewPanel.h"
#include "TrimmedXSheetConverter.h"
#include "WindowLayoutManager.h"

namespace {
// The canvas keeps a strip of this height above the bar.
constexpr int kMinimumCanvasHeight = 60;

}  // namespace

// The canvas comes first because the child's pane is bound to it, and the toolkit comes after the
// canvas because it is built on the canvas root.
DrawingWindow::DrawingWindow(DrawingWindowFrame* frame)
    : SwatchWindow(frame), owned_canvas_(std::make_unique<DWWindowCanvas>()) {
    set_dw_canvas(owned_canvas_.get());
    QMdiArea* area = QORApp::main_mdi_area();
    child_ = std::make_unique<DrawingWindowMDIChild>(area, this);
    // Half of the main area, but at least 520 by 320: an area of 1000 by 700 gives 520 by 350, and
    // with no area the stand-by size 640 by 480 gives 520 by 320.
    const QSize client = area != nullptr ? area->size() : QSize(640, 480);
    child_->create(this, QORString(kTitle), 0,
                   WindowRect{0, 0, std::max(520, client.width() / 2), std::max(320, client.height() / 2)});
    child_->create_client();
    // The frame cannot become smaller than the bar's reference size.
    if (QMdiSubWindow* f = child_->frame(); f && f->widget()) {
        const QSize border = f->size() - f->widget()->size();
        const QSize bar = dialog_bar()->minimumSize();
        f->setMinimumSize(bar.width() + border.width(), bar.height() + border.height() + kMinimumCanvasHeight);
    }
    set_platform_window(child_->platform_window());
    owned_canvas_->attach(this);
    toolkit_ = std::make_unique<DWGlyphToolkit>(owned_canvas_->inq_root());
    owned_canvas_->inq_root()->push_toolkit(toolkit_.get());
    if (area != nullptr && child_->frame() != nullptr) {
        // The frame is the connection's context object, so Qt drops the connection when the frame
        // is deleted. The signal carries null when no child is active, which fails the comparison.
        activation_ = QObject::connect(area, &QMdiArea::subWindowActivated, child_->frame(), [this](QMdiSubWindow* w) {
            if (child_ && w == child_->frame()) window_activated();
        });
    }
    restore_layout(*this);
    reset();
    sync_dialog_bar();
}

// The tool is changed and the view and panel go while canvas and toolkit still exist; left to the
// base class, they would outlive the canvas. The root lets go of the toolkit before the toolkit is
// deleted, and the child forgets the window before it is deleted itself.
DrawingWindow::~DrawingWindow() {
    QObject::disconnect(activation_);
    if (toolkit_) toolkit_->select_tool(2);
    delete_view_and_panel();
    owned_canvas_->inq_root()->pop_all_toolkits(false);
    set_controller(nullptr);
    save_layout(*this);  // while the frame still shows
    owned_canvas_->set_window(nullptr);
    if (child_) child_->forget_window();
    set_platform_window(nullptr);
    child_.reset();
    toolkit_.reset();
    set_dw_canvas(nullptr);
    owned_canvas_.reset();
}

DrawingWindowDialogBar* DrawingWindow::dialog_bar() const { return child_ ? child_->dialog_bar() : nullptr; }

void DrawingWindow::reset() {
    SwatchWindow::reset();
    fit_camera(true);
}

void DrawingWindow::scene_set() {
    if (toolkit_) toolkit_->set_view(view());
}

// The view counts in scene frames, while the field shows the trimmed numbering when the cover
// sheet has a trimmed sheet.
void DrawingWindow::show_frame_number() {
    DrawingWindowDialogBar* bar = dialog_bar();
    if (!bar || !view()) return;
    int frame = view()->inq_frame();
    CoverSheet* cover = scene() ? scene()->cover_sheet() : nullptr;
    if (cover && cover->trimmed_sheet()) frame = cover->trimmed_sheet()->to_trimmed(frame);
    bar->values().frame_number = frame;
    bar->update_data(false);
}

void DrawingWindow::set_view_node_label(const QORString& text) {
    DrawingWindowDialogBar* bar = dialog_bar();
    if (!bar) return;
    bar->values().view_node_label = text;
    bar->update_data(false);
}

void DrawingWindow::show_border_choice(int index) {
    if (DrawingWindowDialogBar* bar = dialog_bar()) {
        bar->values().border_choice = index;
        bar->update_data(false);
    }
}

void DrawingWindow::show_tag_choice(int index) {
    if (DrawingWindowDialogBar* bar = dialog_bar()) {
        bar->values().tag_choice = index;
        bar->update_data(false);
    }
}

// The quality comes from the preferences, so it is set even without a view; a setting of 7 is
// shown as 4. The display mode has no entry in Values and goes straight to its buttons.
void DrawingWindow::sync_dialog_bar() {
    DrawingWindowDialogBar* bar = dialog_bar();
    if (!bar) return;
    DrawingWindowDialogBar::Values& v = bar->values();
    v.quality_choice = std::clamp(KaldraRenderPrefs::instance().setting(), 0, 4);
    if (DWView* view = this->view()) {
        v.show_camera = view->show_camera();
        v.crosshair = view->crosshair();
        v.action_safe = view->action_safe();
        v.title_safe = view->title_safe();
        v.border_choice = view->show_boxes();
        v.tag_choice = view->show_tags();
        bar->show_display_mode(view->display_mode());
    }
    bar->enable_camera_overlays();
    bar->update_data(false);
}

void DrawingWindow::to_front() {
    QMdiSubWindow* frame = child_ ? child_->frame() : nullptr;
    if (frame == nullptr) return;
    frame->showNormal();
    frame->raise();
    if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
}

// After the first fit the view records the world it shows, and later resizes go to canvas_resized.
// Without a view each resize fits the camera again.
void DrawingWindow::frame_resized() {
    // Until a view records what it shows, and on the first real size of the
    // canvas, the window keeps the camera fitted.
    if (camera_fit_pending() || !view()) {
        fit_camera(true);
        if (view()) view()->record_world_rect();
        return;
    }
    if (view()) view()->canvas_resized();
}

// Only the links to the deleted widgets are cut; canvas, view and toolkit stay alive until the
// destructor.
void DrawingWindow::frame_gone() {
    QObject::disconnect(activation_);
    owned_canvas_->set_window(nullptr);
    set_platform_window(nullptr);
}

bool DrawingWindow::select_toolkit_tool(int code) { return toolkit_ != nullptr && toolkit_->select_tool(code); }

// True says only that a toolkit was there to take the code, not that the action did anything.
bool DrawingWindow::toolkit_command(int code) {
    if (!toolkit_) return false;
    toolkit_->do_action(code);
    return true;
}
