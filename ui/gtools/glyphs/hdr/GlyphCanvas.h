// A cursor on one occurrence of a glyph in a glyph tree: the path of
// placements leading to it and the matrix from its local coordinates to
// canvas coordinates. Every drawing, picking and selecting call goes through
// a cursor, which publishes itself as the glyph's canvas during the call.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "Glyph.h"
#include "GlyphDragRecord.h"
#include "GlyphLists.h"
#include "GlyphStacks.h"
#include "Matrix.h"

class GlyphCanvas : public QORObject {
public:
    GlyphCanvas();
    // Copies the position, the stacks and the matrix; the selection list
    // and the tolerance are not copied.
    GlyphCanvas(const GlyphCanvas& other);
    GlyphCanvas& operator=(const GlyphCanvas&) = delete;
    // Unregisters the selection watcher and deletes the listed copies.
    ~GlyphCanvas() override;

    void copy_from(const GlyphCanvas& other);

    // Descends into the record's glyph, applying the parent's transform when
    // it is not the parent's own and the glyph's when it is the glyph's own.
    void push_instance(GlyphOffset* record);
    // Ascends to the parent of the top record; on an empty path only clears
    // the has-matrix flag.
    void pop_instance();
    // The path is left as it is.
    void set_root(Glyph* glyph);

    // The canvas point as the point where its depth ray meets the local plane
    // z = 0; a singular matrix is reported and the identity used.
    Vector2 canvas_to_local(Vector2 canvas_point);
    // The pick tolerance in the current glyph's squared local units.
    double inq_scale();
    // The squared pick radius in canvas units.
    double pick_tolerance() const { return kPickTolerance; }
    // The selected flag of the top placement; false on an empty path.
    bool is_current_selected() const;
    static bool same_position(const GlyphCanvas& a, const GlyphCanvas& b);

    Glyph* inq_current() const { return current_; }
    // Bottom first.
    const std::vector<GlyphOffset*>& inq_path() const { return path_.items(); }
    const Matrix44& inq_matrix() const { return matrix_; }
    bool inq_has_matrix() const { return has_matrix_; }
    bool inq_visible() const { return visible_; }

    // Re-reads the transforms along the path.
    void update() override;

    virtual void draw(GlyphPainter* painter);
    virtual void draw_overlay(GlyphPainter* painter);
    virtual void reset_pick();
    // A squared distance in canvas units, negative for a miss.
    virtual double pick_distance(const Vector2& canvas_point, int mode, int flags);
    virtual bool select(int flags);
    virtual bool select_in_rect(int flags, const QORRectangle* canvas_rect, int mode);
    virtual void deselect();
    virtual int has_sub_selection();
    virtual int inq_state_flag();
    virtual void apply_transform(const Matrix44& local_transform);
    // The glyph's bounds in canvas coordinates.
    virtual BoundRect inq_bounds();
    virtual int inq_type();
    virtual bool toggle_selection();
    virtual void reset_selection_state();
    virtual bool is_selected();
    virtual void set_option(int option);
    virtual BoundRect inq_pick_bounds();
    virtual BoundRect inq_drag_bounds();
    virtual BoundRect inq_selection_bounds();
    virtual bool inq_option();
    // In local coordinates.
    virtual Vector2 inq_handle_point();
    virtual bool is_editable();
    virtual void set_mode(int mode);
    // The point is in canvas coordinates, adjusted when the glyph accepts.
    virtual bool snap_point(Vector2& canvas_point);
    virtual bool snap_point_to_selection(Vector2& canvas_point);
    virtual void damage(const QORRectangle& local_rect);
    virtual void damage_bounds();
    virtual bool has_transform();
    virtual Matrix44* inq_transform();
    virtual void set_tag(int tag);
    virtual int inq_tag();
    virtual void set_paste_origin(const Vector2& p);
    virtual Vector2 inq_paste_origin();
    virtual void offset_paste_origin();
    // The selected occurrences below this cursor, in walk order; the list and
    // its cursors belong to this cursor. Null when there is no current glyph.
    virtual GlyphInstancePtrEDList* inq_selection();
    // The next inq_selection builds the list again.
    void mark_selection_stale() { selection_valid_ = false; }
    virtual bool delete_selected_parts();
    virtual GlyphClipBoardProvider* inq_clipboard_provider();

    // The drag of the current glyph: steps preview the matrix (in local
    // coordinates) as a second image, the end applies it, a cancel drops it.
    // A glyph deleted during the drag is left alone by the later calls.
    virtual void begin_drag();
    virtual void drag_to(Matrix44 drag);
    virtual void drag(GlyphDragRecord* record);
    virtual void end_drag_to(Matrix44 drag);
    virtual void end_drag(GlyphDragRecord* record);
    virtual void cancel_drag();

private:
    static constexpr double kPickTolerance = 26.0;
    class SelectionWatcher;
    class CanvasScope;
    class DragWatcher;

    void drag_step(const Matrix44& next);
    void finish_drag(const Matrix44& next, bool with_canvas);
    // m(b) united with m's inverse applied to b; the inverse of a singular m
    // is reported with the text and taken as the identity.
    BoundRect both_ways(const Matrix44& m, const BoundRect& b, const char* failure_text);
    void damage_area(const BoundRect& area);

    void transform_by(const Matrix44* m);
    // Whether the held inverse is that of the matrix, taking it up if so.
    bool inverse_ready();
    BoundRect to_canvas(const BoundRect& local) const;
    using SnapCall = bool (Glyph::*)(Vector2&);
    bool snap_with(SnapCall call, Vector2& canvas_point);
    using SelectCall = std::function<bool(Glyph*)>;
    bool select_with(const SelectCall& call);
    void drop_selection();

    // What drawing and picking read first, together.
    Glyph* current_ = nullptr;
    bool visible_ = true;
    bool has_matrix_ = false;
    bool inverse_known_ = false;
    bool selection_valid_ = false;
    double local_tolerance_ = -1.0;
    double local_scale_ = 0.0;
    Matrix44 matrix_;
    // The inverse of the matrix, once worked out, and the matrix it inverts:
    // siblings reached through one parent share it.
    Matrix44 inverse_;
    Matrix44 inverted_;
    bool inverse_held_ = false;
    // The squared local size of a canvas unit through the held inverse, once known.
    double held_scale_ = -1.0;
    // The last area both_ways worked out from an invertible matrix: a drag
    // step's area after the move is the next step's area before it.
    Matrix44 drag_area_matrix_;
    BoundRect drag_area_bounds_;
    BoundRect drag_area_;
    bool drag_area_held_ = false;
    GlyphOffsetPtrStack path_;
    std::unique_ptr<GlyphInstancePtrEDList> selection_;
    // The matrices before the levels that applied a transform.
    Matrix44Stack saved_matrices_;
    // One entry a level of the path: these bits.
    static constexpr int kWasVisible = 1;
    static constexpr int kMatrixSaved = 2;
    intStack saved_levels_;
    std::unique_ptr<SelectionWatcher> selection_watcher_;
    std::unique_ptr<DragWatcher> drag_watcher_;
};
