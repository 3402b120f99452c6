// The wire of one connection in the scene-graph window. It picks one of four
// styles from the state of its two nodes each time it is asked: an ordinary
// wire whose ends can be grabbed, a wire into a collapsed group, a wire
// hidden inside a group, and an arrow stub into a node with hidden inputs.
#pragma once
#include <array>
#include <memory>

#include "QORColour.h"
#include "SceneGraphGlyph.h"

class CNodeChannel;
class CNodeConnection;
class ConnectionStyle;

class ConnectionGlyph : public SceneGraphGlyph {
public:
    static constexpr int kDisplayId = 30;
    enum Style : int { kOrdinary = 0, kIntoGroup = 1, kHidden = 2, kStub = 3 };

    // Registers with the connection, which points back to the glyph.
    ConnectionGlyph(CNodeConnection* connection, SceneGraphGlyphManager* manager);
    ~ConnectionGlyph() override;

    int inq_id() override { return kDisplayId; }
    void attached() override;
    void draw_on(GraphicCanvasPainter& painter) override;
    int kind_id() const override { return static_kind_id(); }
    int mouse_down(const GraphicEvent& e) override;
    bool is_dragging() const override { return true; }
    Vector2 drag_start(const Vector2& p) override;
    void drag(SceneGraphSelectTool& tool) override;
    BoundRect drop(SceneGraphSelectTool& tool) override;
    bool hit(const QORRectangle& band) const override;
    bool is_selected() const override;
    void set_selected(bool s) override;
    int cursor_for(const GraphicEvent& e) override;
    void after_move() override;
    void set_highlight(GraphicCanvasPainter& painter, bool h) override;
    bool is_hidden() const override;

    static int static_kind_id();

    CNodeConnection* connection() const { return connection_; }
    const Vector2& source_end() const { return source_end_; }
    const Vector2& target_end() const { return target_end_; }
    const QORColour& colour() const { return colour_; }
    double fade() const { return fade_; }
    int choose_style() const;
    void update_end_points();
    // Within the tolerance of the segment between the two ends.
    bool near(const Vector2& p, double tolerance) const;
    // The connection that took over this wire (a rerouted wire is a new object).
    void set_connection(CNodeConnection* c) { connection_ = c; }
    // Gives the connection up without touching it (its wire is being torn down).
    void forget_connection() { connection_ = nullptr; }
    // Cancels a wire-end drag in progress; true when there was one.
    bool cancel_drag();

    // Every wire on the channel takes its ends again.
    static void reroute_channel(const CNodeChannel* channel);
    static BoundRect channel_wires_extent(const CNodeChannel* channel);

private:
    CNodeConnection* connection_;
    Vector2 source_end_;
    Vector2 target_end_;
    QORColour colour_;
    std::array<std::unique_ptr<ConnectionStyle>, 4> styles_;
    double fade_ = 1.0;
};
