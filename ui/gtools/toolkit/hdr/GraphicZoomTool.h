// The zoom tools of graphic windows: zoom in to a dragged rectangle or by 2
// at a click, up to scale 100; zoom out by a rectangle or by 2, not below 1.
#pragma once
#include <memory>

#include "GraphicTool.h"

class GraphicCanvas;
class RubberBand;

class GraphicZoomTool : public GraphicTool {
public:
    static constexpr double kMaxScale = 100.0;

    GraphicZoomTool();
    ~GraphicZoomTool() override;
    void prepare_overlay(GraphicCanvasPainter& painter) override;
    BoundRect overlay_bounds() override;
    void draw_overlay(GraphicCanvasPainter& painter) override;
    bool has_overlay() override { return band_mode_ && band_; }
    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;
    void activate(ToolController& controller) override;
    void deactivate(ToolController& controller) override;
    int inq_tool_id() const override { return 10; }
    // Off: the band is drawn with the rest of the picture.
    void set_band_mode(bool on) { band_mode_ = on; }

private:
    void refresh_band(GraphicCanvas& c);
    void show_limit_cursor(GraphicCanvas& c);

    std::unique_ptr<RubberBand> band_;
    bool band_mode_ = true;
};

class GraphicZoomOutTool : public GraphicTool {
public:
    GraphicZoomOutTool();
    ~GraphicZoomOutTool() override;
    void prepare_overlay(GraphicCanvasPainter& painter) override;
    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;
    void deactivate(ToolController& controller) override;
    int inq_tool_id() const override { return 11; }

private:
    std::unique_ptr<RubberBand> band_;
};
