// The base of every tool of a glyph window: forwards the window's events to
// handlers a derived tool overrides, snaps to its anchor and to glyphs, and
// shows status messages in its toolkit's window.
#pragma once
#include "GlyphOverlayDrawer.h"
#include "GraphicTool.h"

class Glyph;
class GlyphPainter;
class GlyphToolkit;
class QORMessage;

class GlyphTool : public GraphicTool, public GlyphOverlayDrawer {
public:
    // Codes of the last event that reached the tool.
    enum EventKind {
        kNoEvent = 0, kPressed = 1, kReleased = 2, kMoved = 3, kDragged = 4, kKey = 6, kModifiers = 7,
        kActivated = 8, kDeactivated = 9, kControllerChanged = 10
    };

    explicit GlyphTool(GlyphToolkit* toolkit);
    ~GlyphTool() override;

    bool snap(Vector2& point, const GraphicEvent& e) override;
    // Within 2 units of the anchor.
    bool snap_to_anchor(Vector2& point, const GraphicEvent& e) override;
    // The first glyph of the host's tree that takes the point.
    bool snap_to_graphic(Vector2& point, const GraphicEvent& e) override;

    void press(GraphicEvent& e) override;
    // Then flushes the glyph redraw queue.
    void drag(GraphicEvent& e) override;
    void release(GraphicEvent& e) override;
    void move(GraphicEvent& e) override;
    void activate(ToolController& controller) override;
    void deactivate(ToolController& controller) override;
    void controller_changed(ToolController& controller) override;
    void modifiers_changed(GraphicKeyEvent& e) override;
    bool key_down(GraphicKeyEvent& e) override;
    bool key_up(GraphicKeyEvent& e) override;

    virtual void on_press(GraphicEvent&) {}
    virtual void on_drag(GraphicEvent&) {}
    virtual void on_release(GraphicEvent&) {}
    virtual void on_move(GraphicEvent&) {}
    virtual void on_activate(ToolController&) {}
    virtual void on_deactivate(ToolController&) {}
    virtual void on_controller_call(ToolController&) {}
    // Snapping follows the right Alt key.
    virtual void on_modifiers_changed(GraphicKeyEvent& e);
    virtual bool on_key_down(GraphicKeyEvent&) { return false; }
    virtual bool on_key_up(GraphicKeyEvent&) { return false; }
    virtual void draw_feedback(GlyphPainter*) {}
    void draw_glyph_overlay(GlyphPainter* painter) override { draw_feedback(painter); }
    // False: event positions reach the handlers in the coordinates of the
    // toolkit's glyph tree rather than of the canvas.
    virtual bool uses_canvas_coordinates() { return true; }

    GlyphToolkit* inq_toolkit() const { return toolkit_; }
    // Null clears the status bar.
    void status_message(const char* key);
    void status_text(const QORMessage& message);
    void update_cursor();
    void update_event_cursor(const GraphicEvent& e);
    void remember_event_point(const GraphicEvent& e);

    int inq_last_event_kind() const { return last_kind_; }
    const Vector2& inq_anchor() const { return anchor_; }
    bool inq_snapped() const { return snapped_; }
    Glyph* inq_snapped_glyph() const { return snapped_glyph_; }
    bool inq_snapping_enabled() const { return snapping_enabled_; }

protected:
    void set_snapping_enabled(bool on) { snapping_enabled_ = on; }
    void set_snapped(bool on) { snapped_ = on; }

private:
    using Handler = void (GlyphTool::*)(GraphicEvent&);
    void route(GraphicEvent& e, int kind, Handler handler);

    GlyphToolkit* toolkit_;
    bool snapping_enabled_ = true;
    int last_kind_ = kNoEvent;
    Vector2 anchor_;
    bool snapped_ = false;
    Glyph* snapped_glyph_ = nullptr;
};
