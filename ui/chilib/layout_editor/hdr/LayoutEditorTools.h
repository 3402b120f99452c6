// The work area's tools: one that draws new items of a kind with a rubber
// band, the select-and-move tool for items and the layout's bounds, and a pan tool.
#pragma once
#include <memory>

#include "GraphicEvent.h"
#include "GraphicTool.h"
#include "RubberBand.h"

class LayoutEditor;
class LayoutItemGlyph;

class ItemCreateTool : public GraphicTool {
public:
    ItemCreateTool(int kind, LayoutEditor* editor) : kind_(kind), editor_(editor) {}
    int kind() const { return kind_; }
    // The catalogue key of the kind's status message.
    static const char* status_key(int kind);
    void activate(ToolController&) override;
    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;
    bool has_overlay() override { return band_ != nullptr; }
    void draw_overlay(GraphicCanvasPainter& p) override;

private:
    int kind_;
    LayoutEditor* editor_;
    std::unique_ptr<RubberBand> band_;
};

class LayoutSelectTool : public GraphicTool {
public:
    explicit LayoutSelectTool(LayoutEditor* editor) : editor_(editor) {}
    void press(GraphicEvent& e) override;
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;
    bool has_overlay() override { return band_ != nullptr; }
    void draw_overlay(GraphicCanvasPainter& p) override;

private:
    enum Drag { kNothing, kItems, kBounds, kBand };
    void show_drag(const Vector2& delta);
    LayoutEditor* editor_;
    Drag dragging_ = kNothing;
    Vector2 start_;
    std::unique_ptr<RubberBand> band_;
};

class LayoutPanTool : public GraphicTool {
public:
    void press(GraphicEvent& e) override { last_ = e.position; }
    void drag(GraphicEvent& e) override;

private:
    Vector2 last_;
};
