// The base of every node glyph of the drawing window: the node it shows, its
// glyph scene, and the box it draws and picks in its parent's coordinates.
// Kind 100; the transformable handle glyphs answer 101.
#pragma once
#include "GlyphGroup.h"
#include "QORColour.h"
#include "Rectangle.h"

class CNode;
class DWGlyphScene;

class DWGlyph : public GlyphGroup {
public:
    static constexpr int kNodeKind = 100;
    static constexpr int kTransformableKind = 101;

    DWGlyph(CNode* node, DWGlyphScene* scene);

    // Nothing: subclasses draw.
    void draw(GlyphPainter* painter) override;
    void compute_bounds() override;
    // Inside the box when the glyph shows one; -1 (not pickable) otherwise.
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    int inq_type() override { return kNodeKind; }

    // Outlines the rectangle in the colour; false when nothing was drawn.
    virtual bool draw_box(GlyphPainter* painter, const BoundRect& rect, const QORColour& colour);
    virtual void compute_box() = 0;
    virtual BoundRect box() = 0;
    virtual BoundRect inner_box() = 0;
    virtual QORColour selected_colour() = 0;
    virtual QORColour unselected_colour() = 0;
    virtual bool box_is_outer() { return true; }
    // Recomputes the bounds; the frame is read from the scene.
    virtual void set_frame(int frame);
    virtual bool shows_box();

    CNode* node() const { return node_; }
    DWGlyphScene* scene() const { return scene_; }
    bool has_box() const { return has_box_; }
    bool picked() const { return picked_; }
    bool select(int flags) override;
    void reset_pick() override;

protected:
    void set_has_box(bool on) { has_box_ = on; }

private:
    CNode* node_;
    DWGlyphScene* scene_;
    bool has_box_ = false;
    bool picked_ = false;
};
