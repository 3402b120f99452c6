// The objects a graphic canvas draws from its display list, in drawing order,
// with the hooks the selection tool and the toolkit commands call, and the
// list that holds them as a doubly linked chain.
#pragma once
#include "PickIndex.h"
#include "QORObject.h"
#include "Rectangle.h"
#include "Vector.h"

class GraphicCanvas;
class GraphicCanvasPainter;
class GraphicTool;

class DisplayGraphic : public QORObject {
public:
    DisplayGraphic() = default;
    DisplayGraphic(const DisplayGraphic&) = delete;
    DisplayGraphic& operator=(const DisplayGraphic&) = delete;
    ~DisplayGraphic() override;

    // For graphics that draw in passes: called with first true, then false.
    virtual void draw_pass(const QORRectangle&, GraphicTool*, bool) {}
    // The rectangle is the whole world area being redrawn.
    virtual void draw(const QORRectangle& r) = 0;
    virtual void draw_all();
    virtual void reset_repeat_pick() {}
    // Squared world distance of the point from the graphic; negative is a miss.
    virtual double hit_distance(const Vector2&, int, bool) { return -1.0; }
    // True promises that hit_distance never answers below the squared
    // distance from the point to bounds() and may go unasked for points out
    // of pick reach, and that the bounds change only along with a damage
    // request of the graphic, a tool move or an update: the selection tool
    // then finds it through its list's pick index.
    virtual bool keeps_hits_near_bounds() const { return false; }
    virtual bool select_on_press(int) { return false; }
    virtual bool select_in_rect(bool, const QORRectangle&, int) { return false; }
    virtual void deselected() {}
    virtual int inq_drag_mode() { return 0; }
    virtual int inq_shift_mode() { return 0; }
    virtual void apply_tool_move(GraphicTool&) {}
    // Called each time the graphic goes into a display list, its canvas set.
    virtual void attached() = 0;
    virtual void copy_to_clipboard(void*) {}
    virtual bool cut_to_clipboard(void*) { return false; }
    virtual bool accepts_delete() { return false; }
    virtual bool delete_on_remove() { return true; }
    virtual int inq_id() { return 0; }
    virtual bool accepts_select_all() { return false; }
    virtual void drag_finished() {}
    virtual bool is_selected() const;
    virtual QORRectangle inq_bounds_rect() const { return bounds_; }
    virtual BoundRect inq_bound_rect() const { return BoundRect(bounds_); }
    virtual BoundRect inq_damage_rect() const { return inq_bound_rect(); }
    virtual bool takes_double_click() { return false; }
    // Graphics without a reference point report a program error; (0, 0).
    virtual Vector2 inq_reference_point();
    virtual DisplayGraphic* next() const { return next_; }
    virtual DisplayGraphic* previous() const { return previous_; }
    virtual QORRectangle& bounds() { return bounds_; }
    // A graphic that snaps moves the point and answers true.
    virtual bool snap_point(Vector2&) { return false; }
    virtual bool snap_point_for_drag(Vector2& p) { return snap_point(p); }

    // The canvas's painter, or null without a canvas.
    GraphicCanvasPainter* inq_painter() const;
    void damage();
    void damage_rect(const QORRectangle& r);
    GraphicCanvas* inq_canvas() const { return canvas_; }
    bool draws_in_passes() const { return draws_in_passes_; }
    void set_draws_in_passes() { draws_in_passes_ = true; }
    void clear_draws_in_passes() { draws_in_passes_ = false; }
    // From this graphic (or the next) onwards, the first with the id.
    DisplayGraphic* find_by_id(int id);
    DisplayGraphic* find_next_by_id(int id);

private:
    friend class DisplayGraphicList;
    friend class GraphicCanvas;
    friend class PickIndex;
    DisplayGraphic* next_ = nullptr;
    DisplayGraphic* previous_ = nullptr;
    GraphicCanvas* canvas_ = nullptr;
    QORRectangle bounds_;
    bool draws_in_passes_ = false;
    std::uint32_t pick_slot_ = 0;  // its entry in the list's pick index
};

// A canvas's graphics, owned, as a doubly linked chain.
class DisplayGraphicList {
public:
    using Before = bool (*)(DisplayGraphic* a, DisplayGraphic* b);

    explicit DisplayGraphicList(GraphicCanvas* canvas) : canvas_(canvas) {}
    DisplayGraphicList(const DisplayGraphicList&) = delete;
    DisplayGraphicList& operator=(const DisplayGraphicList&) = delete;
    virtual ~DisplayGraphicList();

    virtual DisplayGraphic* first() const { return first_; }
    virtual DisplayGraphic* last() const { return last_; }
    // At the front: drawn first.
    virtual void push_front(DisplayGraphic* g);
    // After the last graphic R with before(R, g), else at the front.
    virtual void insert_ordered(DisplayGraphic* g, Before before);
    // Before the run of graphics R with trails(R) that ends the list (at the
    // front if every graphic trails). The run's start is kept while the list
    // is unchanged, so a series of inserts does not walk the run each time.
    using Trails = bool (*)(DisplayGraphic* r);
    void insert_before_trailing(DisplayGraphic* g, Trails trails);
    // Unlinks and deletes.
    virtual void remove(DisplayGraphic* g);
    virtual void clear();
    // Out of the chain, its links and canvas cleared; not deleted.
    virtual void unlink(DisplayGraphic* g);

    bool contains(const DisplayGraphic* g) const;
    // Some graphic's bounds may have changed: the pick index is rebuilt on its next use.
    void bounds_changed() { pick_index_.invalidate(); }
    // The graphic of this list may have moved.
    void graphic_changed(const DisplayGraphic* g) { pick_index_.graphic_changed(g); }
    // The graphics that could answer a hit distance below t at p, in list order.
    void pick_candidates(const Vector2& p, double t, std::vector<DisplayGraphic*>& out) {
        pick_index_.gather(first(), p, t, out);
    }

private:
    void attach(DisplayGraphic* g);
    void link_after(DisplayGraphic* g, DisplayGraphic* after);

    DisplayGraphic* first_ = nullptr;
    DisplayGraphic* last_ = nullptr;
    // Counts the changes to the chain: a kept run start is good while it stands.
    std::uint64_t shape_ = 0;
    struct TrailingRun {
        Trails trails = nullptr;
        std::uint64_t shape = 0;
        DisplayGraphic* start = nullptr;  // null: the run is empty
    } trailing_;
    GraphicCanvas* canvas_;
    PickIndex pick_index_;
};
