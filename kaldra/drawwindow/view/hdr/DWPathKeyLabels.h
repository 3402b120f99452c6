// The frame-number labels of a motion path's keys, each drawn beside the bead
// its key sits on, in the numbering the scene shows.
#pragma once
#include "Glyph.h"

class Bead;
class DWPathEditor;
class GlyphFont;
class KeyCell;

class DWPathKeyLabels : public Glyph {
public:
    // The distance of a label's corner from its bead, and its margin, in canvas units.
    static constexpr double kOffset = 8.0;
    static constexpr double kMargin = 2.0;

    explicit DWPathKeyLabels(DWPathEditor* path_editor) : path_editor_(path_editor) {}

    // A label for every key whose bead lies on a curve that is shown.
    void draw(GlyphPainter* painter) override;
    // Every key labelled: carried by the drag and dimmed in the ghost (mode 1),
    // where it is otherwise; a key without a bead at the origin.
    void draw_with_drag(GlyphPainter* painter, const Matrix44* drag, bool draw_base) override;
    void compute_bounds() override;

    // The bead the key sits on in the path editor's curves; null when it is gone.
    Bead* bead_of(KeyCell* key) const;
    // The key's frame as the scene shows it.
    int shown_frame(const KeyCell* key) const;
    static GlyphFont* font();
    // One label beside the canvas point: the frame number in a white box
    // framed black (grey when dimmed).
    static void draw_label(GlyphPainter* painter, const Vector2& canvas_point, int frame, bool dimmed);

private:
    KeyCell* first_key() const;

    DWPathEditor* path_editor_;
};
