// The three view levels of a scene-graph canvas (full size, half size, the
// whole graph) with their common centre, and, at the coarser levels, the
// outlines of what each more detailed level shows; dragging an outline in
// the overview chooses what the detailed levels show.
#pragma once
#include <memory>
#include <vector>

#include "QORColour.h"
#include "SceneGraphGlyph.h"

class ViewLevelGlyph;

class ViewLevel {
public:
    ViewLevel(double scale, const QORColour& colour) : scale(scale), colour(colour) {}
    virtual ~ViewLevel() = default;
    // Origin so that the owner's centre shows in the middle of the canvas.
    virtual void compute_view(const GraphicCanvas& canvas, const ViewLevelGlyph& owner);
    virtual void drag(ViewLevelGlyph&, SceneGraphSelectTool&) {}
    virtual bool accepts_hits() const { return false; }

    Vector2 origin;
    double scale;
    QORColour colour;
};

// Fits the whole graph, never beyond the half-size level's scale.
class FitAllViewLevel : public ViewLevel {
public:
    FitAllViewLevel() : ViewLevel(0.5, QORColour(0.0, 0.0, 0.0)) {}
    void compute_view(const GraphicCanvas& canvas, const ViewLevelGlyph& owner) override;
    void drag(ViewLevelGlyph& owner, SceneGraphSelectTool& tool) override;
    bool accepts_hits() const override { return true; }
};

class ViewLevelGlyph : public SceneGraphGlyph {
public:
    static constexpr double kDetailedScale[2] = {1.0, 0.5};

    explicit ViewLevelGlyph(SceneGraphGlyphManager* manager);

    void attached() override { layout(); }
    void draw_on(GraphicCanvasPainter& painter) override;
    int kind_id() const override { return scene_graph_kind_id<ViewLevelGlyph>(); }
    int mouse_down(const GraphicEvent& e) override;
    bool is_dragging() const override { return true; }
    void drag(SceneGraphSelectTool& tool) override;
    BoundRect drop(SceneGraphSelectTool& tool) override;
    bool is_selected() const override { return selected_; }
    void set_selected(bool s) override;
    int cursor_for(const GraphicEvent& e) override;

    // -1 one level coarser (at most 3), -2 one finer (at least 1), else
    // level n; applies it to the canvas and remembers it program-wide.
    int set_level(int n);
    int level_number() const { return current_ + 1; }
    // Applies the current level to the glyph's canvas (or the given one).
    void apply(GraphicCanvas& canvas);
    void shift_centre(double dx, double dy);
    // Recomputes the outlines from the canvas size; only while on a canvas.
    void rebuild(GraphicCanvas& canvas);
    // The centre that makes the level-1 view start at the origin.
    void centre_for_origin(const GraphicCanvas& canvas, const Vector2& origin);
    // The centre becomes the drag anchor plus the pan offset.
    void follow_pan(const Vector2& offset);
    // The overview's frame dragged by the pan tool: the centre follows the
    // anchor plus the offset, and the drag's end applies it as a drop does.
    void follow_frame(const Vector2& offset);
    BoundRect end_frame_drag();

    const Vector2& centre() const { return centre_; }
    void set_centre(const Vector2& c) { centre_ = c; }
    const Vector2& drag_anchor() const { return anchor_; }
    ViewLevel& level(int i) const { return *levels_[i]; }
    const std::vector<QORRectangle>& outlines() const { return outlines_; }
    // The level last chosen in any window; 0 before the first choice.
    static int last_level();

private:
    void layout();
    void recentre(const GraphicCanvas& canvas);
    bool outline_hit(const Vector2& p) const;

    Vector2 centre_{0.0, -88.0};
    Vector2 anchor_{0.0, -88.0};
    std::vector<QORRectangle> outlines_;
    std::vector<std::unique_ptr<ViewLevel>> levels_;
    int current_ = 0;
    bool selected_ = false;
};
