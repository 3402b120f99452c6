// The base of every node glyph of the drawing window: the node it shows, its
// glyph scene, the box it draws and picks in its parent's coordinates, the
// node's tag on that box, and the hooks through which handle glyphs turn a
// drag into edits. Kind 100; the transformable handle glyphs answer 101.
#pragma once
#include <array>
#include <memory>

#include "GlyphGroup.h"
#include "QORColour.h"
#include "Rectangle.h"
#include "Vector.h"

class CNode;
class DWGlyphColumnWatcher;
class DWGlyphScene;
class DWNodeTag;
class GlyphToolkit;

class DWGlyph : public GlyphGroup {
public:
    static constexpr int kNodeKind = 100;
    static constexpr int kTransformableKind = 101;
    // The bit of the select flags that starts a tag drag on a tag hit.
    static constexpr int kMoveTagFlag = 2;

    // watch: a column watcher tells the glyph of changes to the node's column.
    DWGlyph(CNode* node, DWGlyphScene* scene, bool watch = false);
    ~DWGlyph() override;

    // The drag feedback: the ghost where the glyph is (draw_base) or the
    // glyph carried by the drag.
    void draw_with_drag(GlyphPainter* painter, const Matrix44* drag, bool draw_base) override;
    // Nothing: subclasses draw.
    void draw(GlyphPainter* painter) override;
    void compute_bounds() override;
    void reset_pick() override;
    // The squared distance to the nearest side of the box (0 on the tag); -1
    // in a faded scene or, with flags, when picked already.
    double pick_distance(const Vector2& local_point, int mode, int flags) override;
    bool select(int flags) override;
    void deselect() override;
    // The end of a drag: the tag is dropped, or drag_point_hook.
    void apply_transform(const Matrix44& drag) override;
    void drag_transform(Matrix44 drag) override;
    int inq_type() override { return kNodeKind; }
    // Both wait while the scene makes its glyphs (it computes every box once).
    void update_bounds() override;
    void changed(int code) override;

    // Outlines the rectangle in the colour and draws the tag; false when no tag was drawn.
    virtual bool draw_box(GlyphPainter* painter, const BoundRect& rect, const QORColour& colour);
    virtual int tag_in_feedback() { return 0; }
    virtual void drag_matrix_hook(const Matrix44&) {}
    virtual void feedback_hook(GlyphPainter*, const Matrix44*, int) {}
    virtual void drag_point_hook(const Matrix44&) {}
    virtual void frames_changed(int first, int last);
    virtual void compute_box() = 0;
    // Kept by the glyph: a pick reads it without a copy.
    virtual const BoundRect& box() = 0;
    virtual BoundRect inner_box() = 0;
    virtual QORColour selected_colour() = 0;
    virtual QORColour unselected_colour() = 0;
    virtual bool box_is_outer() { return true; }
    // Recomputes the bounds; the frame is read from the scene.
    virtual void set_frame(int frame);
    virtual bool shows_box();

    CNode* node() const { return node_; }
    DWGlyphScene* scene() const { return scene_; }
    DWNodeTag* tag() const { return tag_.get(); }
    int inq_frame() const;
    bool is_faded() const;
    bool boxes_shown() const;
    // The glyph tree's update request goes straight to the drawing window's view.
    void request_update() override;
    void mark_for_update();
    void set_editor_shown(GlyphCanvas* path, GlyphToolkit* toolkit);
    // The corners of box (or inner_box) from (max x, max y) clockwise; zeros for an empty box.
    std::array<Vector2, 4> box_corners();
    void draw_tag_feedback(GlyphPainter* painter, const Matrix44* drag, int mode);
    void drop_tag(const Matrix44* drag);
    bool is_tag_dragging() const { return tag_drag_; }
    bool tag_hit() const { return tag_hit_; }
    double box_angle() const { return box_angle_; }
    bool has_box() const { return has_box_; }
    bool picked() const { return picked_; }
    // Whether the node's box in the scene-graph window is selected.
    bool graph_selected() const;

protected:
    void set_has_box(bool on) { has_box_ = on; }
    void set_box_angle(double a) { box_angle_ = a; }
    // While the scene builds or deletes its glyphs.
    bool scene_quiet() const;
    bool scene_destroying() const;
    // Keeps the placement's matrix for the tag while a cursor is on the glyph.
    void note_canvas();

private:
    // What a pick reads, together.
    CNode* node_;
    DWGlyphScene* scene_;
    std::unique_ptr<DWNodeTag> tag_;
    bool tag_hit_ = false;
    bool tag_drag_ = false;
    bool picked_ = false;
    bool has_box_ = false;
    std::unique_ptr<DWGlyphColumnWatcher> watcher_;
    double box_angle_ = 0;
};
