// The tools of the curve toolkit: the select tool that drags knots and the
// tools that add, move and remove keyframe markers, each gesture one edit.
#pragma once
#include "GlyphTool.h"

class Bead;
class CurveToolkit;
class Knot;

class CurveKnotTool : public GlyphTool {
public:
    explicit CurveKnotTool(CurveToolkit* toolkit);
    void on_press(GraphicEvent& e) override;
    void on_drag(GraphicEvent& e) override;
    void on_release(GraphicEvent& e) override;
    bool uses_canvas_coordinates() override { return false; }

private:
    CurveToolkit* curves_;
    Knot* knot_ = nullptr;
    bool moved_ = false;
};

class CurveMarkerTool : public GlyphTool {
public:
    // Tool 25 adds, 26 moves, 30 removes.
    CurveMarkerTool(CurveToolkit* toolkit, int id);
    void on_press(GraphicEvent& e) override;
    void on_drag(GraphicEvent& e) override;
    void on_release(GraphicEvent& e) override;
    bool uses_canvas_coordinates() override { return false; }
    int id() const { return id_; }

private:
    CurveToolkit* curves_;
    int id_;
    Bead* marker_ = nullptr;
    bool edited_ = false;
};
