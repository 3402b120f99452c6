// Notes columns in the exposure sheet: the lines scribbled over the column,
// each shown by a graphic of the column's view, below the header rows; the
// column draws no frame grid and is as wide as its rightmost line (at least
// 100). Notes key cells carry nothing to draw.
#pragma once
#include <vector>

#include "BaseCellView.h"
#include "DisplayGraphic.h"
#include "SubColumnView.h"

class NotesSubColumn;
class NotesSubColumnView;
class ScribbleLine;

// One scribbled line: its points are relative to the view's lower-left corner.
class ScribbleGraphic : public DisplayGraphic {
public:
    ScribbleGraphic(ScribbleLine* line, NotesSubColumnView* view);
    // DisplayGraphic. The view draws its lines in its own pass.
    void draw(const QORRectangle&) override {}
    void attached() override {}
    double hit_distance(const Vector2&, int, bool) override { return -1.0; }
    // The line's bounding box inflated by 1.0, in the view's coordinates.
    void compute_bounds();
    // The part of the line below the view's header rows and inside the clip.
    void draw_in(GraphicCanvasPainter& p, const QORRectangle& clip) const;
    ScribbleLine* line() const { return line_; }
    NotesSubColumnView* view() const { return view_; }

private:
    ScribbleLine* line_;
    NotesSubColumnView* view_;
};

class NotesSubColumnView : public SubColumnView {
public:
    NotesSubColumnView(SubColumn* subcolumn, SubColumnView* parent);
    ~NotesSubColumnView() override;

    double preferred_width() const override;
    void draw_cell_foregrounds(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    void attach_cell_views() override;
    void detach_cell_views() override;
    bool accepts_scribbles() const override { return true; }
    bool draws_frame_grid() const override { return false; }

    NotesSubColumn* notes() const;
    // The line shown: its graphic made, kept and linked from the line.
    ScribbleGraphic* show_line(ScribbleLine* line);
    // The line's graphic taken away and deleted; the line is kept.
    void hide_line(ScribbleLine* line);
    const std::vector<ScribbleGraphic*>& graphics() const { return graphics_; }
    // The lower-left corner the lines' points are relative to.
    Vector2 line_origin() const;
    // Where lines may be drawn: the view's bounds below the header rows.
    QORRectangle drawing_area() const;

private:
    std::vector<ScribbleGraphic*> graphics_;  // owned
};

class NotesKeyCellView : public BaseCellView {
public:
    using BaseCellView::BaseCellView;
};
