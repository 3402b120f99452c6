// The node panel's form and frame, "Node Panel": the category tab strip over
// the canvas the repository window shows its prototypes on and drags them from.
#pragma once
#include <QMdiSubWindow>
#include <QTabBar>

#include "FlexFormView.h"
#include "NodeGraphCanvas.h"

class RepositoryWindow;

// The canvas the prototypes are shown on; a resize lays them out again.
class NodePanelCanvas : public NodeGraphCanvas {
public:
    explicit NodePanelCanvas(RepositoryWindow* window) : window_(window) {}
    void resized(const QORRectangle& r) override;

private:
    RepositoryWindow* window_;
};

// The tab strip: typed letters jump to prototypes, lower case as upper.
class NodePanelTabCtrl : public QTabBar {
public:
    explicit NodePanelTabCtrl(QWidget* parent = nullptr) : QTabBar(parent) {}
    void set_window(RepositoryWindow* window) { window_ = window; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    RepositoryWindow* window_ = nullptr;
};

// The form on template 306: the tab strip (3116) along the top, the canvas
// control (3117) below it, both following the form's width, the canvas also
// its height.
class MFCRepositoryWindowForm : public FlexFormView {
public:
    static constexpr int kTabs = 3116, kCanvas = 3117;
    explicit MFCRepositoryWindowForm(RepositoryWindow* window, QWidget* parent = nullptr);
    NodePanelTabCtrl* tabs() const { return tabs_; }
    QWidget* canvas_control() const { return canvas_control_; }

private:
    RepositoryWindow* window_;
    NodePanelTabCtrl* tabs_ = nullptr;
    QWidget* canvas_control_ = nullptr;
};

// The MDI frame: holds the form; closing it hides the panel.
class NodePanelFrame : public QMdiSubWindow {
public:
    static constexpr const char* kTitle = "Node Panel";
    explicit NodePanelFrame(RepositoryWindow* window) : window_(window) {}
    ~NodePanelFrame() override;
    // Makes the form, binds its canvas control to the window's canvas; true when made.
    bool create_client();
    MFCRepositoryWindowForm* form() const { return form_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    MFCRepositoryWindowForm* form_ = nullptr;
    RepositoryWindow* window_;
};
