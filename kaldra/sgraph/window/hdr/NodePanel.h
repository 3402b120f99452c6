// The node panel, "Node Panel": node prototypes and macros by category, one
// tab per category above the canvas they are shown and dragged from. The
// panel's own part is the tab strip, its form and frame; the prototypes come
// from the repository through NodePanelContents.
#pragma once
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <memory>

#include "FlexFormView.h"
#include "QORString.h"
#include "WindowGraphicCanvas.h"

class LayoutMemberWindow;
class NodePanel;

// What the repository does for the panel (none installed yet: the panel
// shows its tabs over an empty canvas).
class NodePanelContents {
public:
    virtual ~NodePanelContents() = default;
    // Fills the panel's categories (add_category) and prototypes.
    virtual void fill(NodePanel& panel) = 0;
    // Shows the prototypes of the category (-1: all).
    virtual void refresh(NodePanel& panel, int category) = 0;
    // Arranges the prototypes to the canvas's size.
    virtual void layout(NodePanel& panel) = 0;
    // The keyboard jump: selects the next prototype whose name starts with
    // the character; false when none does.
    virtual bool key_jump(NodePanel& panel, int character) = 0;
};

// The canvas the prototypes are shown on; a resize lays them out again.
class NodePanelCanvas : public WindowGraphicCanvas {
public:
    explicit NodePanelCanvas(NodePanel* panel) : panel_(panel) {}
    void resized(const QORRectangle& r) override;

private:
    NodePanel* panel_;
};

// The tab strip: typed letters jump to prototypes, lower case as upper.
class NodePanelTabCtrl : public QTabBar {
public:
    explicit NodePanelTabCtrl(QWidget* parent = nullptr) : QTabBar(parent) {}
    void set_panel(NodePanel* panel) { panel_ = panel; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    NodePanel* panel_ = nullptr;
};

// The form on template 306: the tab strip (3116) along the top, the canvas
// control (3117) below it, both following the form's width, the canvas also
// its height.
class MFCRepositoryWindowForm : public FlexFormView {
public:
    static constexpr int kTabs = 3116, kCanvas = 3117;
    explicit MFCRepositoryWindowForm(NodePanel* panel, QWidget* parent = nullptr);
    NodePanelTabCtrl* tabs() const { return tabs_; }
    QWidget* canvas_control() const { return canvas_control_; }

private:
    NodePanel* panel_;
    NodePanelTabCtrl* tabs_ = nullptr;
    QWidget* canvas_control_ = nullptr;
};

// The MDI frame: holds the form; closing it hides the panel.
class NodePanelFrame : public QMdiSubWindow {
public:
    explicit NodePanelFrame(NodePanel* panel) : panel_(panel) {}
    // Makes the form, binds its canvas control to the panel's canvas; true when made.
    bool create_client();
    MFCRepositoryWindowForm* form() const { return form_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    MFCRepositoryWindowForm* form_ = nullptr;
    NodePanel* panel_;
};

class NodePanel {
public:
    static constexpr const char* kTitle = "Node Panel";
    explicit NodePanel(QMdiArea* area = nullptr);
    ~NodePanel();
    NodePanel(const NodePanel&) = delete;
    NodePanel& operator=(const NodePanel&) = delete;

    // The tab strip handles keys itself.
    void install_key_handler() {}
    // A tab for a name that is not empty and not there yet, "&" shown as one.
    void add_category(const QORString& name);
    // The first tab whose text reads as the name; -1 for none.
    int category_index(const QORString& name) const;
    void select_category(const QORString&) {}
    // The selected tab; -1 for none.
    int current_category() const;
    // The tab strip's selection changed: the prototypes of the selected category.
    void refresh();
    void layout();
    bool key_jump(int character);

    NodePanelCanvas& canvas() { return canvas_; }
    // Null once the frame went with the main frame's area.
    NodePanelFrame* frame() const { return frame_; }
    QMdiArea* area() const { return area_; }
    NodePanelTabCtrl* tabs() const;
    LayoutMemberWindow* layout_window() const { return layout_window_.get(); }

    // The repository's part; null leaves the canvas empty.
    static void install_contents(NodePanelContents* contents);

private:
    NodePanelCanvas canvas_;
    QPointer<NodePanelFrame> frame_;
    QPointer<QMdiArea> area_;
    std::unique_ptr<LayoutMemberWindow> layout_window_;
};

// The one panel, made on first call in the main frame and kept for the run
// (made again when a new main frame replaced the one it was in).
NodePanel& node_panel();
