// The world rectangle a drawing window's fit commands show: the camera frame and
// the output's content of the current frame or of every frame, seen through the
// view chain; frames whose chain does not invert are left out.
#pragma once
#include "Rectangle.h"

class CNode;
class DWView;
class ProgressMonitor;
class XSheet;

class DWWorldBounds {
public:
    explicit DWWorldBounds(DWView* view);
    // False when cancelled from the progress monitor (may be null).
    bool compute(bool all_frames, ProgressMonitor* progress);
    const QORRectangle& bounds() const { return bounds_; }
    bool empty() const { return empty_; }
    // Frames left out because their chain matrix did not invert.
    int singular_frames() const { return singular_; }

private:
    void add(const QORRectangle& r);

    DWView* view_;
    CNode* output_;
    XSheet* xsheet_;
    QORRectangle bounds_;
    bool empty_ = true;
    int singular_ = 0;
};
