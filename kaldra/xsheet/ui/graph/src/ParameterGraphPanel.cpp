/*
 * Runs the shared graph window for a numeric track, owning the canvas and the MDI frame around it.
 * open_parameter_graph gets or makes the panel, gives it the track's curve and shows it. Scrolling
 * travels both ways: from the view's bars to the canvas by a handler, and back by
 * scroll_bars_changed. Edits arrive from the canvas's callback in curve_edited, which hands the
 * finished curve to the track's view.
 */
#include "ParameterGraphPanel.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>

#include "Fairing.h"
#include "MFCGraphicCanvasView.h"
#include "NumericViews.h"
#include "NumericSubColumn.h"
#include "NumericSubColumnInspector.h"
#include "ParameterGraphCanvas.h"
#include "ParameterGraphDialogBar.h"
#include "ParameterGraphFrame.h"
#include "QORApp.h"
#include "QORFrameWin.h"

namespace {

QMdiArea* main_area() {
    auto* app = dynamic_cast<QORApp*>(QORApp_PBC::instance());
    QORFrameWin* frame = app != nullptr ? app->main_frame() : nullptr;
    return frame != nullptr ? frame->mdi_area() : nullptr;
}

std::unique_ptr<ParameterGraphPanel>& the_panel() {
    static std::unique_ptr<ParameterGraphPanel> p;
    return p;
}

// The numeric inspectors' "Parameter Graph": opened on the target, or a graph
// already showing pointed at it when the inspectors refresh.
void open_graph_from_inspector(NumericSubColumn* target, bool show) {
    if (show) {
        open_parameter_graph(target);
        return;
    }
    ParameterGraphPanel* panel = ParameterGraphPanel::instance(false);
    if (panel != nullptr && panel->is_visible() && panel->sub_column() != target) panel->set_sub_column(target);
}

// The constant exists for its initializer, which registers the opener during static
// initialization.
[[maybe_unused]] const bool graph_opener_installed = [] {
    install_parameter_graph_opener(&open_graph_from_inspector);
    return true;
}();

}  // namespace

// The canvas is made before the frame because create_client asks this panel for it. Without a main
// area the size falls back to 640 by 480, which gives a window of 620 by 360; an area of 1600 by
// 1000 gives 800 by 500.
ParameterGraphPanel::ParameterGraphPanel() : canvas_(std::make_unique<ParameterGraphCanvas>()) {
    QMdiArea* area = main_area();
    frame_ = std::make_unique<ParameterGraphFrame>(area, this);
    const QSize client = area != nullptr ? area->size() : QSize(640, 480);
    frame_->create(this, QORString(ParameterGraphFrame::kTitle), 0,
                   WindowRect{0, 0, std::max(620, client.width() / 2), std::max(360, client.height() / 2)});
    frame_->create_client();
    set_platform_window(frame_->platform_window());
    canvas_->attach(this);
    canvas_->set_panel(this);
    if (MFCGraphicCanvasView* view = frame_->canvas_view())
        view->set_scroll_handler([this](bool horizontal, double f) {
            // The vertical bar counts from the top while the canvas scrolls from the bottom, so
            // the fraction is flipped: a bar at 0.75 sets 0.25.
            if (horizontal)
                canvas_->set_horizontal_scroll_fraction(f);
            else
                canvas_->set_vertical_scroll_fraction(1.0 - f);
        });
    canvas_->lay_out();
    canvas_->watch(nullptr);
    canvas_->set_edit_callback([this](Fairing& curve, bool finished) { curve_edited(curve, finished); });
    canvas_->show_all_x();
    canvas_->show_all_y();
}

ParameterGraphPanel::~ParameterGraphPanel() {
    // The callback holds this panel, so it goes first. The view must let go of the canvas, and the
    // frame must be destroyed, before the canvas itself is freed.
    canvas_->set_edit_callback(nullptr);
    canvas_->watch(nullptr);
    if (frame_ && frame_->canvas_view()) frame_->canvas_view()->set_graphic_canvas(nullptr);
    set_controller(nullptr);
    set_platform_window(nullptr);
    frame_.reset();
    canvas_.reset();
}

GraphicCanvas* ParameterGraphPanel::canvas() const { return canvas_.get(); }

void ParameterGraphPanel::set_sub_column(NumericSubColumn* track) {
    // take_curve hands the old curve to this method, which frees it only after set_curve has put
    // the new one in place, so the canvas is not left with a deleted curve. A null track gives a
    // null curve and empties the graph.
    Fairing* old = canvas_->take_curve();
    Fairing* fresh = track != nullptr ? track->make_timing_graph() : nullptr;
    canvas_->watch(track);
    canvas_->set_curve(fresh);
    sub_ = track;
    delete old;
    canvas_->lay_out();
    canvas_->damage();
}

bool ParameterGraphPanel::is_visible() const {
    QMdiSubWindow* f = frame_ ? frame_->frame() : nullptr;
    return f != nullptr && f->isVisible();
}

void ParameterGraphPanel::show() {
    QMdiSubWindow* f = frame_ ? frame_->frame() : nullptr;
    if (f == nullptr) return;
    f->showNormal();
    f->raise();
    if (QMdiArea* area = f->mdiArea()) area->setActiveSubWindow(f);
    canvas_->lay_out();
    canvas_->damage();
}

void ParameterGraphPanel::hide() { QORWindow::hide(); }

void ParameterGraphPanel::scroll_bars_changed() {
    MFCGraphicCanvasView* view = frame_ ? frame_->canvas_view() : nullptr;
    if (view == nullptr) return;
    // What does not fit in the plot is the scroll range. With 600 extra and h_scroll at 150 the
    // bar stands at 0.25; with nothing extra it is 0, which avoids dividing by zero.
    const double extra_w = canvas_->content_width() - canvas_->plot_rect().width();
    const double extra_h = canvas_->content_height() - canvas_->plot_rect().height();
    view->set_bar(true, canvas_->visible_fraction_x(), extra_w > 0 ? canvas_->h_scroll() / extra_w : 0.0);
    // The bar's top is the content's top.
    view->set_bar(false, canvas_->visible_fraction_y(), extra_h > 0 ? 1.0 - canvas_->v_scroll() / extra_h : 0.0);
}

void ParameterGraphPanel::curve_edited(const Fairing& curve, bool finished) {
    // The track's view files and commits what it writes: written once, at the
    // end of the drag, the whole gesture is one undo step.
    if (sub_ == nullptr || !finished) return;
    if (auto* view = dynamic_cast<NumericSubColumnView*>(SubColumnView::view_of(sub_))) {
        view->apply_graph_edit(curve);
        if (GraphicCanvas* c = view->inq_canvas()) c->damage();
    }
    // The keys as written give the curve shown from now on.
    canvas_->track_changed();
}

// With make false no panel is created, but one whose MDI window is gone is still dropped, and the
// result is then null.
ParameterGraphPanel* ParameterGraphPanel::instance(bool make) {
    std::unique_ptr<ParameterGraphPanel>& p = the_panel();
    // A frame that went with an earlier main frame's area is made again.
    if (p && (p->frame() == nullptr || p->frame()->frame() == nullptr)) p.reset();
    if (!p && make) p = std::make_unique<ParameterGraphPanel>();
    return p.get();
}

void ParameterGraphPanel::discard_instance() { the_panel().reset(); }

ParameterGraphPanel* open_parameter_graph(NumericSubColumn* track) {
    ParameterGraphPanel* panel = ParameterGraphPanel::instance(true);
    panel->set_sub_column(track);
    panel->show();
    return panel;
}
