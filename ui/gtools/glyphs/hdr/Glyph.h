// A retained, selectable 2D object of a glyph tree. A glyph may be placed in
// several groups; repaint requests, bounds updates and change notices travel
// from it to every parent through its placements.
#pragma once
#include <memory>

#include "GlyphLists.h"
#include "Matrix.h"
#include "QORObject.h"
#include "Rectangle.h"
#include "Vector.h"

class GlyphCanvas;
class GlyphCanvasRoot;
class GlyphClipBoardProvider;
class GlyphGroup;
class GlyphPainter;
class GlyphOverlayDrawer;
class GlyphToolkit;

class Glyph : public QORObject {
public:
    Glyph();
    Glyph(const Glyph&) = delete;
    Glyph& operator=(const Glyph&) = delete;
    // Tells the change watchers, leaves every parent group, deletes the
    // placement records and drops every watcher (the watchers live on).
    ~Glyph() override;

    // The virtual operations after those of QORObject, in table order.
    virtual void draw_with_drag(GlyphPainter* painter, const Matrix44* drag, bool draw_base);
    virtual void draw(GlyphPainter* painter) = 0;
    virtual void draw_overlay(GlyphPainter* painter);
    // Must set the bounds.
    virtual void compute_bounds() = 0;
    virtual void reset_pick();
    // The squared distance in local units, or -1.0 for a miss.
    virtual double pick_distance(const Vector2& local_point, int mode, int flags);
    virtual bool select(int flags);
    virtual bool select_in_rect(int flags, const QORRectangle* local_rect, int mode);
    virtual void deselect();
    virtual int has_sub_selection();
    virtual int inq_state_flag();
    virtual void apply_transform(const Matrix44& local_transform);
    virtual void drag_transform(Matrix44 drag);
    virtual BoundRect inq_bounds();
    virtual BoundRect inq_damage_margin();
    virtual int inq_type();
    virtual bool toggle_selection();
    virtual void reset_selection_state();
    virtual bool is_selected();
    virtual void set_option(int option);
    virtual BoundRect inq_pick_bounds();
    virtual BoundRect inq_drag_bounds();
    virtual BoundRect inq_selection_bounds();
    virtual bool inq_option();
    virtual Vector2 inq_handle_point();
    virtual bool is_editable();
    virtual void set_mode(int mode);
    virtual bool snap_point(Vector2& local_point);
    virtual bool snap_point_to_selection(Vector2& local_point);
    virtual void damage_with_margin(const QORRectangle& rect, const QORRectangle& margin);
    virtual void damage(const QORRectangle& rect);
    virtual void damage_bounds();
    virtual bool has_transform();
    virtual Matrix44* inq_transform();
    virtual void update_bounds();
    virtual bool bounds_change_propagates();
    virtual void set_tag(int tag);
    virtual int inq_tag();
    virtual void set_paste_origin(const Vector2& p);
    virtual Vector2 inq_paste_origin();
    virtual void offset_paste_origin();
    virtual GlyphPtrEDList* inq_sub_glyphs();
    virtual void add_sub(int where, Glyph* glyph);
    virtual void add_sub_rel(Glyph* relative, int where, Glyph* glyph);
    virtual Glyph* remove_sub(Glyph* glyph);
    virtual void delete_sub(Glyph* glyph);
    virtual bool has_edit_toolkit();
    virtual GlyphToolkit* make_edit_toolkit(GlyphCanvasRoot* host, GlyphCanvas* cursor);
    // True when the glyph as a whole is to be deleted.
    virtual bool delete_selected_parts();
    virtual GlyphClipBoardProvider* inq_clipboard_provider(GlyphCanvas* cursor);
    virtual bool transform_is_own();
    virtual void request_update();
    virtual void changed(int code);
    virtual bool is_visible();
    virtual QORObject* inq_inspector();
    virtual QORObject* inq_second_inspector();
    // Whether the inspectors must be refreshed after a selection.
    virtual bool needs_inspector_refresh();

    // Valid only inside an operation that a cursor invoked; null otherwise.
    GlyphCanvas* inq_canvas() const { return canvas_; }
    void set_canvas(GlyphCanvas* canvas) { canvas_ = canvas; }

    GlyphOffset* find_instance_in(GlyphGroup* group) const;
    void add_placement(GlyphOffset* record);
    // Unlinks the record; it is not deleted.
    void remove_placement(GlyphOffset* record);
    const GlyphOffsetPtrEDList& inq_placements() const { return placements_; }

    // The most recently added watcher is told first.
    void add_bounds_watcher(GlyphWatcher* watcher);
    void add_change_watcher(GlyphWatcher* watcher);
    void remove_bounds_watcher(GlyphWatcher* watcher);
    void remove_change_watcher(GlyphWatcher* watcher);
    // Null until the first watcher of the kind is added.
    const GlyphWatcherPtrEDList* inq_bounds_watchers() const { return bounds_watchers_.get(); }
    const GlyphWatcherPtrEDList* inq_change_watchers() const { return change_watchers_.get(); }
    void notify_bounds_watchers();
    void notify_change_watchers();

    bool is_dragging() const { return dragging_; }
    void set_dragging(bool dragging) { dragging_ = dragging; }
    void set_drag_matrix(Matrix44 m);
    const Matrix44& inq_drag_matrix() const { return drag_matrix_; }
    // The tool whose overlay the cursor draws after this glyph; not owned.
    GlyphOverlayDrawer* inq_overlay_drawer() const { return overlay_drawer_; }
    void set_overlay_drawer(GlyphOverlayDrawer* tool) { overlay_drawer_ = tool; }

protected:
    void set_bounds(const BoundRect& bounds) { bounds_ = bounds; }
    void set_damage_margin(const BoundRect& margin) { damage_margin_ = margin; }

private:
    friend class GlyphWatcher;
    // Every entry of both watcher lists that points to the watcher, untold.
    void drop_watcher(GlyphWatcher* watcher);
    // The rectangle, in this glyph's parent's terms, to every parent.
    void damage_in_parents(const QORRectangle& rect);

    // Inline and first, with the canvas: a walk reads the one and a cursor
    // sets the other for every glyph it enters.
    GlyphOffsetPtrEDList placements_;
    GlyphCanvas* canvas_ = nullptr;
    Vector2 paste_origin_;
    int tag_ = 0;
    bool dragging_ = false;
    Matrix44 drag_matrix_;
    GlyphOverlayDrawer* overlay_drawer_ = nullptr;
    std::unique_ptr<GlyphWatcherPtrEDList> bounds_watchers_;
    BoundRect bounds_;
    BoundRect damage_margin_;
    bool selected_ = false;
    std::unique_ptr<GlyphWatcherPtrEDList> change_watchers_;
};
