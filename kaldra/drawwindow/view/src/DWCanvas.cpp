/*
 * Refreshes a canvas together with its view and builds the root to canvas matrix, with one
 * process-wide flag telling a redraw from an ordinary update.
 */
#include "DWCanvas.h"

#include "DWGlyphScene.h"
#include "DWView.h"
#include "DWViewGlyph.h"
#include "GlyphMatrix.h"

namespace {
bool& redraw_flag() {
    static bool flag = false;
    return flag;
}
}  // namespace

bool DWCanvas::redraw_in_progress() { return redraw_flag(); }

void DWCanvas::update() {
    GlyphGraphicCanvas::update();
    if (view_ != nullptr && !redraw_flag()) view_->update();
}

void DWCanvas::redraw() {
    update();
    // Raised after update(), which therefore still reaches the view, while updates arriving during
    // the base redraw do not.
    redraw_flag() = true;
    GlyphGraphicCanvas::redraw();
    redraw_flag() = false;
}

Matrix44 DWCanvas::root_to_canvas(int frame) {
    GlyphCanvasRoot* root = inq_root();
    const double w = inq_visible_rect().width();
    const double s = root->inq_zoom();
    // A width of 1440 at zoom 2 gives 720 / 720, so k is 1.
    const double k = w > 0 ? 720.0 / (w / s) : 1.0;
    Matrix44 scale, shift;
    scale.set_scale(Vector2(k, k));
    shift.set_translation(Vector2(-root->inq_origin_x(), -root->inq_origin_y()));
    const Matrix44 chain = view_ != nullptr ? view_->chain_matrix(frame) : Matrix44();
    return multiply(multiply(scale, shift),
                    inverse_or_identity(chain, "DWCanvas failed to invert root_to_canvas transform"));
}
