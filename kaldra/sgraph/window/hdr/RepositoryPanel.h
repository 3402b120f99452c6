// The repository window as the application shell's node panel: made on the
// first Node Panel command, with the macro library scanned then, and shown
// in the running application's main frame.
#pragma once
#include <functional>
#include <memory>

#include "NodePanelSeam.h"

class NodePanelFrame;
class QMdiArea;
class RepositoryWindow;

class RepositoryPanel : public NodePanelSeam {
public:
    // The area gives the main frame's work area of the application running now.
    explicit RepositoryPanel(std::function<QMdiArea*()> area);
    ~RepositoryPanel() override;

    bool library_needs_build() const override { return !built_; }
    void build_library() override;
    QORWindow* window() override;
    void to_front() override;
    // Takes the window out of the frame that goes.
    void leave_frame();

    RepositoryWindow* repository() const { return window_.get(); }
    // Null before the window is made.
    NodePanelFrame* frame() const;

private:
    // The frame in the running application's area; null when there is none.
    NodePanelFrame* join_area();

    std::function<QMdiArea*()> area_;
    std::unique_ptr<RepositoryWindow> window_;
    bool built_ = false;
};
