// The exposure-sheet view of a move column, which holds a position in one of
// four modes (path, one two-component track, separate E/W and N/S tracks,
// direction and distance): it sets positions at a frame as undoable key edits
// and switches modes, converting the keys; and the view of a path track.
#pragma once
#include "ColumnView.h"
#include "NumericViews.h"

class MoveColumn;

class MoveColumnView : public ColumnView {
public:
    using ColumnView::ColumnView;

    // The column's grid, then a line above its last two header rows.
    void draw_grid(GraphicCanvasPainter& p, int mode, const Vector2* offset) override;
    QORColour inq_separator_colour(int mode) const override { return SubColumnView::inq_separator_colour(mode); }
    XSNodeColumnUI* inq_column_ui() override;

    // The position at the frame moves from old to new in the tracks of the
    // column's mode (keys made where none start); with commit one undo step
    // "xsheet/UndoMove", without it a live preview that records nothing.
    // False in path mode: nothing changes.
    virtual bool set_move(int frame, const Vector2& old_position, const Vector2& new_position, bool commit);
    // The same from the position the column has at the frame now.
    virtual bool move_to(int frame, const Vector2& new_position, bool commit);
    // The column in mode m, its keys converted (asking first when it has
    // any), one undo step "xsheet/UndoChangePathMode"; false when nothing changed.
    bool apply_mode(int m);

    MoveColumn* move_column() const;
};

class PathSubColumnView : public NumericSubColumnView {
public:
    using NumericSubColumnView::NumericSubColumnView;
    ~PathSubColumnView() override;
};
