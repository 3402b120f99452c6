// The MDI child frame of a drawing window: the canvas pane over the bar
// "Drawing Window controls", with a status area; Cut, Copy, Paste and Delete
// go to the window's toolkit, and the close box only hides the window.
#pragma once
#include <QPointer>

#include "CanvasHostWidget.h"
#include "DrawingWindowDialogBar.h"
#include "MDIChildWindow.h"

class DrawingWindow;

class DrawingWindowMDIChild : public MDIChildWindow {
public:
    DrawingWindowMDIChild(QMdiArea* area, DrawingWindow* window);
    ~DrawingWindowMDIChild() override;

    // The status area, the canvas pane bound to the window's canvas and the
    // bar below it; false when the pane could not be made.
    bool create_client();
    // The menu's edit commands as toolkit command codes 14, 15, 16 and 42.
    bool command_hook(int command_id, int source) override;
    static int toolkit_code(int command_id);

    void forget_window() { window_ = nullptr; }
    // The frame went with the main frame's area: the window forgets it.
    void PostNcDestroy();
    DrawingWindow* window() const { return window_; }
    DrawingWindowDialogBar* dialog_bar() const { return bar_; }
    CanvasHostWidget* canvas_view() const { return canvas_view_; }

private:
    // The canvas pane's resizes reach the window.
    class ResizeWatch;
    DrawingWindow* window_;
    // Both go with the frame, which the main frame's area may delete first.
    QPointer<DrawingWindowDialogBar> bar_;
    QPointer<CanvasHostWidget> canvas_view_;
    QMetaObject::Connection frame_destroyed_;
};
