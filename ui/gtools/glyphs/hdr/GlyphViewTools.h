// The tools of a glyph window that change only its view: pan by dragging,
// zoom in to a dragged rectangle (or by 2 at a click) with a cursor that
// follows the zoom limit, and a rubber band that changes nothing.
#pragma once
#include <memory>

#include "GlyphTool.h"
#include "GlyphWatcher.h"
#include "GlyphZoomBox.h"
#include "Matrix.h"

class GlyphCanvasRoot;
class GlyphZoomTool;

// Repaints a zoom box through the glyph window's root.
class GlyphZoomBoxRoot : public GlyphZoomBoxHost {
public:
    explicit GlyphZoomBoxRoot(GlyphCanvasRoot* host) : host_(host) {}
    bool damage(const QORRectangle& r) override;

private:
    GlyphCanvasRoot* host_;
};

class GlyphPanTool : public GlyphTool {
public:
    explicit GlyphPanTool(GlyphToolkit* toolkit);
    void on_press(GraphicEvent& e) override;
    void on_drag(GraphicEvent& e) override;
    void on_release(GraphicEvent& e) override;
    void on_activate(ToolController&) override { status_message("gtools/PAN"); }
    void on_deactivate(ToolController&) override { status_message(nullptr); }
    int inq_tool_id() const override { return 123; }

private:
    // Content coordinates moved from the press to the event.
    Vector2 delta(const GraphicEvent& e) const;

    Vector2 press_point_;
    Vector2 spare_;
    Matrix44 inverse_at_press_;
    // A release without its press pans nothing.
    bool pressed_ = false;
};

// Sets its zoom tool's cursor by the host's zoom whenever the host changes.
class GlyphZoomViewWatcher : public GlyphWatcher {
public:
    GlyphZoomViewWatcher(GlyphZoomTool* tool, GlyphCanvasRoot* host);
    void notify() override;

private:
    GlyphZoomTool* tool_;
    GlyphCanvasRoot* host_;
};

class GlyphZoomTool : public GlyphTool {
public:
    explicit GlyphZoomTool(GlyphToolkit* toolkit);
    ~GlyphZoomTool() override;
    void on_activate(ToolController& controller) override;
    void on_deactivate(ToolController& controller) override;
    void on_press(GraphicEvent& e) override;
    void on_drag(GraphicEvent& e) override;
    void on_release(GraphicEvent& e) override;
    void draw_feedback(GlyphPainter* painter) override;
    int inq_tool_id() const override { return 10; }
    // The limit cursor at zoom 100 or more, else the zoom cursor.
    void set_cursor_by_zoom(double zoom);

private:
    GlyphZoomBoxRoot box_host_;
    std::unique_ptr<GlyphZoomBox> box_;
    std::unique_ptr<GlyphZoomViewWatcher> watcher_;
};

class GlyphRubberBandTool : public GlyphTool {
public:
    explicit GlyphRubberBandTool(GlyphToolkit* toolkit);
    ~GlyphRubberBandTool() override;
    void on_press(GraphicEvent& e) override;
    void on_drag(GraphicEvent& e) override;
    void on_release(GraphicEvent& e) override;
    // A band cut short is repainted away.
    void on_deactivate(ToolController&) override;
    void draw_feedback(GlyphPainter* painter) override;
    int inq_tool_id() const override { return 11; }

private:
    GlyphZoomBoxRoot box_host_;
    std::unique_ptr<GlyphZoomBox> box_;
};

// The zoom box drawn through a glyph painter.
void draw_zoom_box(const GlyphZoomBox& box, GlyphPainter* painter);
