// The repository window as the application shell's node panel: made on the
// first Node Panel command, with the macro library scanned then, and shown
// in the running application's main frame.
#pragma once
#include <functional>
#include <memory>

#include "NodePanelSeam.h"

class QMdiArea;
class QMdiSubWindow;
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
    QMdiSubWindow* frame() const { return frame_; }

private:
    std::function<QMdiArea*()> area_;
    std::unique_ptr<RepositoryWindow> window_;
    QMdiSubWindow* frame_ = nullptr;
    bool built_ = false;
};
