/*
 * Draws one curve of a set if its display flag is on, in the preference colour, which is faded
 * halfway to white when dimmed; a selected curve takes the selection colour only when it is not
 * dimmed.
 */
#include "DWPathCurveGlyph.h"

#include "GlyphPainter.h"
#include "KaldraColourPrefs.h"
#include "SetSquidge.h"

DWPathCurveGlyph::DWPathCurveGlyph(SetSquidge* squidge) : CurveGlyph(squidge), set_squidge_(squidge) {}

void DWPathCurveGlyph::draw_curve(GlyphPainter* painter, bool dimmed, bool alternate) {
    if (painter == nullptr || set_squidge_ == nullptr || !set_squidge_->get_display_flag()) return;
    QORColour colour = KaldraColourPrefs::instance().colours();
    if (dimmed) colour.fade_to_white(0.5);
    if (set_squidge_->is_selected() && !dimmed) colour = VectorToolColours::selected(alternate ? 1 : 0);
    painter->set_colour(colour);
    draw_squidge(painter, *set_squidge_);
}
