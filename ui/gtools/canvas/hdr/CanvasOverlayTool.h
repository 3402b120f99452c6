// What a canvas asks of its controller's current tool: whether Shift holds
// its drags to the axes and diagonals, and the overlay it draws over the
// scene. The tools above the canvas implement it, so the canvas calls nothing
// of theirs.
#pragma once
#include "ControllerTool.h"
#include "Rectangle.h"
#include "ToolController.h"

class GraphicCanvasPainter;

class CanvasOverlayTool : public ControllerTool {
public:
    // Shift-drags are held to horizontal, vertical and diagonal directions.
    virtual bool constrains_drags() { return true; }
    virtual void prepare_overlay(GraphicCanvasPainter&) {}
    // World area of the overlay; empty here.
    virtual BoundRect overlay_bounds() { return BoundRect(); }
    virtual void draw_overlay(GraphicCanvasPainter&) {}
    virtual bool has_overlay() { return false; }

    CanvasOverlayTool* as_overlay_tool() override { return this; }
    // The controller's current tool when it has these, else null.
    static CanvasOverlayTool* of(const ToolController* controller) {
        ControllerTool* t = controller ? controller->tool() : nullptr;
        return t ? t->as_overlay_tool() : nullptr;
    }
};
