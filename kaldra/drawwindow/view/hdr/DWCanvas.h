// The glyph canvas of a drawing window: its updates run the view's update step,
// its change notices ask the view for one, and it gives the matrix from root
// coordinates to a 720-unit canvas that the replay window frames renders with.
#pragma once
#include "GlyphGraphicCanvas.h"
#include "Matrix.h"

class DWView;

class DWCanvas : public GlyphGraphicCanvas {
public:
    DWCanvas() = default;

    void set_dw_view(DWView* view) { view_ = view; }
    DWView* inq_dw_view() const { return view_; }

    // The base update, then the view's update unless a canvas redraw runs.
    void update() override;
    // The update, then the base redraw with the process-wide redraw flag set.
    void redraw() override;

    // Scale (k, k, 1) x translation (-ox, -oy) x the inverse of the main glyph
    // scene's view-chain matrix, k = 720 / (visible width / scale); the identity
    // (with a message on the error stream) when that does not invert.
    Matrix44 root_to_canvas(int frame);

    // True while any drawing-window canvas redraws (user-interface thread only).
    static bool redraw_in_progress();

private:
    DWView* view_ = nullptr;
};

// The canvas the drawing window makes. Changes of its view reach the view through
// the view's canvas listener; the canvas's glyph notices (bounds and changes of
// any glyph, the rendered image's own among them) ask for no update, or every
// new image would restart the render.
class DWWindowCanvas : public DWCanvas {};
