/*
 * Shows the root's visible area shrunk into one cell of a grid laid over the window, with a
 * caption in the cell's corner. recompute derives both the transform and the clip from the window
 * and the camera, and runs again whenever the cell or the root's bounds change.
 */
#include "GlyphCaptionGroup.h"

#include "GlyphCanvasRoot.h"
#include "GlyphFont.h"
#include "GlyphMatrix.h"
#include "GlyphPainter.h"
#include "GlyphWatcher.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "\\ui\\glyph\\core\\src\\GlyphGroup";
}

// Recomputes the cell whenever the root's bounds (its camera) change, and
// forgets a root that is deleted first.
class GlyphCaptionGroup::RootWatcher : public GlyphWatcher {
public:
    RootWatcher(GlyphCaptionGroup* owner, GlyphCanvasRoot* root) : owner(owner), root(root) {}
    void notify() override { owner->recompute(); }
    void glyph_deleted(Glyph*) override { root = nullptr; }

    GlyphCaptionGroup* owner;
    GlyphCanvasRoot* root;
};

GlyphCaptionGroup::GlyphCaptionGroup(GlyphCanvasRoot* root, int columns, int rows, int column, int row)
    : GlyphClipGroup(root), columns_(columns), rows_(rows), column_(column), row_(row) {
    recompute();
    watcher_ = std::make_unique<RootWatcher>(this, root);
    if (root) root->add_bounds_watcher(watcher_.get());
}

// The watcher leaves the root's list as it goes.
GlyphCaptionGroup::~GlyphCaptionGroup() = default;

void GlyphCaptionGroup::draw(GlyphPainter* painter) {
    GlyphClipGroup::draw(painter);
    if (!painter || caption_.length() == 0) return;
    painter->set_grey(0.0);
    GlyphWindowFont font(0, 8.0);
    painter->set_font(&font);
    // The clip is in canvas coordinates, so the text is placed there directly and does not shrink
    // with the cell.
    painter->text_at_canvas(inq_clip().rect().inq_min(), Vector2(2.0, -1.0), caption_);
}

void GlyphCaptionGroup::set_caption(const QORString& caption) {
    caption_ = caption;
    damage_bounds();
}

void GlyphCaptionGroup::set_cell(int columns, int rows, int column, int row) {
    columns_ = columns;
    rows_ = rows;
    column_ = column;
    row_ = row;
    recompute();
}

void GlyphCaptionGroup::recompute() {
    // The constructor calls this before watcher_ exists, hence inq_root. Later the watcher's
    // pointer is used, as it turns null when the root is deleted.
    GlyphCanvasRoot* root = watcher_ ? watcher_->root : inq_root();
    if (!root) return;
    if (columns_ < 1 || rows_ < 1) {
        program_error_stream(kSource, __LINE__) << "GlyphCaptionGroup needs at least one column and one row\n";
        return;
    }
    const QORRectangle window = root->inq_window_rect();
    const Matrix44 inverse = inverse_or_identity(*root->inq_transform(), "Failed to invert camera transform");
    const QORRectangle visible = transform_rect(inverse, window);
    const double u = window.width() / columns_, v = window.height() / rows_;
    const Vector2 corner = window.inq_min() + Vector2(column_ * u, row_ * v);
    // Moves the visible corner to zero, shrinks, then moves to the cell's corner. With no zoom or
    // pan, an 800 by 600 window, 2 columns, 2 rows, column 1 and row 0, the point (800, 600) goes
    // to (400, 300) and then to (800, 300).
    Matrix44 to_cell, shrink, from_visible;
    to_cell.set_translation(project_point(inverse, corner));
    shrink.set_scale(Vector2(1.0 / columns_, 1.0 / rows_));
    from_visible.set_translation(-visible.inq_min());
    transform_ = multiply(multiply(to_cell, shrink), from_visible);
    set_clip(BoundRect(QORRectangle(corner, u, v)));
    changed(0);
}
