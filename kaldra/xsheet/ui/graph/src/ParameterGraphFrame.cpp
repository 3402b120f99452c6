/*
 * Fills an MDI child window with the canvas view above the dialog bar, and links the view to the
 * canvas that the panel owns.
 */
#include "ParameterGraphFrame.h"

#include <QVBoxLayout>

#include "MFCGraphicCanvasView.h"
#include "ParameterGraphCanvas.h"
#include "ParameterGraphDialogBar.h"
#include "ParameterGraphPanel.h"

ParameterGraphFrame::ParameterGraphFrame(QMdiArea* area, ParameterGraphPanel* panel)
    : MDIChildWindow(area), panel_(panel) {}

ParameterGraphFrame::~ParameterGraphFrame() {
    // The view only refers to the panel's canvas, so the link is cut before the frame goes.
    if (view_ != nullptr) view_->set_graphic_canvas(nullptr);
}

bool ParameterGraphFrame::create_client() {
    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    view_ = new MFCGraphicCanvasView;
    bar_ = new ParameterGraphDialogBar(panel_);
    bar_->setProperty("bar_id", int(ParameterGraphDialogBar::kBarId));
    // The stretch factors give extra height to the view and none to the bar.
    layout->addWidget(view_, 1);
    layout->addWidget(bar_, 0);
    set_view(client);
    if (panel_ != nullptr && panel_->graph_canvas() != nullptr) view_->set_graphic_canvas(panel_->graph_canvas());
    bar_->update_data(false);
    return true;
}
