// The MDI child frame "Parameter Graph": the graph's canvas view with its
// scroll bars over the bar of display options, samples and zoom buttons.
// Its close box only hides it.
#pragma once
#include <QPointer>

#include "MDIChildWindow.h"

class MFCGraphicCanvasView;
class ParameterGraphDialogBar;
class ParameterGraphPanel;

class ParameterGraphFrame : public MDIChildWindow {
public:
    static constexpr const char* kTitle = "Parameter Graph";
    ParameterGraphFrame(QMdiArea* area, ParameterGraphPanel* panel);
    ~ParameterGraphFrame() override;

    // The canvas view bound to the panel's canvas and the bar (id 141) below
    // it, showing its defaults.
    bool create_client();
    ParameterGraphDialogBar* dialog_bar() const { return bar_; }
    MFCGraphicCanvasView* canvas_view() const { return view_; }
    ParameterGraphPanel* panel() const { return panel_; }

private:
    ParameterGraphPanel* panel_;
    // Both go with the frame, which the main frame's area may delete first.
    QPointer<ParameterGraphDialogBar> bar_;
    QPointer<MFCGraphicCanvasView> view_;
};
