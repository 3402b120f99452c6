// The curve editors of the graph correction panel: attached to a canvas
// control and a working curve, which they edit in place, drawn in a colour
// with a marker at an input value, and telling a function at the end of each
// edit. The colour-correction windows' graph editor plugs in through the
// maker; until then a small stand-in drags the curve's points.
#pragma once
#include <functional>
#include <memory>

#include "QORColour.h"

class ColourGraph;
class QWidget;

class CCorrectorCurveEditor {
public:
    virtual ~CCorrectorCurveEditor() = default;
    virtual void attach(QWidget* canvas, ColourGraph* curve) = 0;
    virtual void set_colour(const QORColour& colour) = 0;
    virtual void set_marker(double x) = 0;
    virtual void set_change_callback(std::function<void()> changed) = 0;
    // The curve drawn again (after it was replaced from outside).
    virtual void show_curve() = 0;
};

using CCorrectorCurveEditorMaker = std::unique_ptr<CCorrectorCurveEditor> (*)();
// Null puts the stand-in back.
void install_ccorrector_curve_editor(CCorrectorCurveEditorMaker maker);
std::unique_ptr<CCorrectorCurveEditor> make_ccorrector_curve_editor();

// The stand-in: a widget filling the canvas that draws the curve, its points
// and the marker, and drags the point nearest a press; the release ends the edit.
std::unique_ptr<CCorrectorCurveEditor> make_curve_editor_stand_in();
