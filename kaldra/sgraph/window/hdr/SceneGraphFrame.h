// The MDI child frame of a scene-graph window: the window's canvas with
// scroll bars and the dialog bar along the bottom. It takes the Edit menu's
// Cut, Copy, Paste and Delete and File, Print for the window's graph; its
// close box only hides it.
#pragma once
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>

#include "ChildCommandTarget.h"

class QMainWindow;
class QPrinter;
class QScrollBar;
class SceneGraphDialogBar;
class SceneGraphWindow;
class SceneGraphWindowOwner;

// Cut, Copy and Paste of the window's selected nodes: the scene-graph
// pasteboard, unless a hook is installed in its place.
class SceneGraphPasteboardHook {
public:
    virtual ~SceneGraphPasteboardHook() = default;
    virtual bool cut(SceneGraphWindow& window) = 0;
    virtual bool copy(SceneGraphWindow& window) = 0;
    virtual bool paste(SceneGraphWindow& window) = 0;
};

class SceneGraphFrame : public QMdiSubWindow, public ChildCommandTarget {
public:
    static constexpr int kCut = 57635, kCopy = 57634, kPaste = 57637, kDelete = 51002, kPrint = 57607;

    // Neither is owned; the owner may be null.
    explicit SceneGraphFrame(SceneGraphWindow* window, SceneGraphWindowOwner* owner = nullptr);
    ~SceneGraphFrame() override;

    // The view with its scroll bars and the dialog bar; false when the bar's
    // template is unknown (the view is made all the same).
    bool create_client();

    SceneGraphWindow* window() const { return window_; }
    SceneGraphDialogBar* dialog_bar() const;
    QScrollBar* scroll_bar(Qt::Orientation o) const { return o == Qt::Horizontal ? horizontal_ : vertical_; }

    // The list shows the level (1 "Full Size" ... 3 "Global").
    void show_view_level(int level);
    void show_auto_layout(bool on);

    bool route_command(int command_id, int source) override;
    bool takes_command(int command_id) const override;

    // After an Edit command changed the graph.
    void set_edit_listener(std::function<void()> listener) { edited_ = std::move(listener); }

    // Asks for the printer before File, Print prints (a print dialog unless
    // replaced); false cancels. Null puts the dialog back.
    using PrinterChooser = std::function<bool(QPrinter&)>;
    static void set_printer_chooser(PrinterChooser chooser);
    // Null puts the pasteboard back.
    static void install_pasteboard_hook(SceneGraphPasteboardHook* hook);
    static SceneGraphPasteboardHook* pasteboard_hook();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool print();

    SceneGraphWindow* window_;
    SceneGraphWindowOwner* owner_;
    QPointer<SceneGraphDialogBar> bar_;
    QPointer<QMainWindow> inner_;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    std::function<void()> edited_;
};
