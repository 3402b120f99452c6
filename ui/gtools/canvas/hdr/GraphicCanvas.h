// The drawing surface under every graphic window: maps world to device
// coordinates (device = (world - origin) x scale, y up, no flip), keeps a
// display list with a background and a grid, a selection and the view, hands
// events to its event handler's tool and queues every repaint with the
// canvas redraw queue. Window canvases bind it to a window and a painter.
#pragma once
#include <deque>
#include <memory>
#include <vector>

#include "DisplayGraphic.h"
#include "QORObject.h"
#include "QORString.h"
#include "Rectangle.h"
#include "ScrollBinder.h"
#include "Vector.h"

class DisplayGrid;
class GraphicCanvasPainter;
class GraphicEvent;
class GraphicKeyEvent;
class ControllerTool;
class QORColour;
class QORCursor;
class QORTimer_PBC;
class QORWindow;
class ToolController;

// What a canvas tells about edits of its display graphics.
class CanvasClient {
public:
    virtual ~CanvasClient() = default;
    virtual int canvas_changed() = 0;
};

class GraphicCanvas : public QORObject {
public:
    GraphicCanvas();
    GraphicCanvas(const GraphicCanvas&) = delete;
    GraphicCanvas& operator=(const GraphicCanvas&) = delete;
    ~GraphicCanvas() override;

    // update_contents, then every graphic's update when update graphics is set.
    void update() override;
    virtual void update_contents() {}
    virtual void draw_grid(const QORRectangle& r);
    virtual QORColour inq_default_background_colour() const;
    // Window canvases switch their surface between the scene and the tool overlay.
    virtual void set_drawing(bool overlay, const BoundRect* area);
    // Events come in device coordinates and go to the handler in world ones.
    virtual void pointer_pressed(GraphicEvent& e);
    virtual void pointer_dragged(GraphicEvent& e);
    virtual void pointer_released(GraphicEvent& e);
    virtual void pointer_moved(GraphicEvent& e);
    virtual void wheel_turned(GraphicEvent& e);
    virtual void pointer_left();
    virtual bool key_pressed(GraphicKeyEvent& e);
    virtual bool key_released(GraphicKeyEvent& e);
    virtual void modifiers_changed(GraphicKeyEvent& e);
    virtual void redraw();
    // Draws the scene in the part of the world rectangle that shows, then
    // refreshes the tool overlay.
    virtual void draw_rect(const QORRectangle& r);
    virtual void draw_background(const QORRectangle& r);
    virtual void draw_graphics(const QORRectangle& r);
    // Called last for each canvas by the redraw queue.
    virtual void after_show(const QORRectangle&) {}
    virtual void draw_contents(const QORRectangle& r);
    virtual void clear_overlay();
    virtual void resized(const QORRectangle&) {}
    // Called by the redraw queue after a redraw of a non-empty area.
    virtual void before_show(const QORRectangle&) {}
    // Remembering pushes the current view onto the history first.
    virtual void set_view(double origin_x, double origin_y, double scale, bool remember);
    // Pops the last view straight into the view, without queuing a repaint;
    // false when there is none.
    virtual bool previous_view();
    virtual void clear_view_history();
    // Changes below a thousandth of a pixel are ignored.
    virtual void set_origin(double x, double y);
    virtual void scroll_tracking() {}
    virtual void scroll_settled() {}
    // The squared world distance within which a point counts as hit.
    virtual double inq_pick_tolerance_squared() const;
    virtual int inq_view_level(int) const { return 0; }
    virtual void will_auto_scroll(const Vector2&) {}
    virtual void auto_scrolled(const Vector2&) {}
    virtual void reset_background();
    virtual void begin_printing(void* context);
    virtual void end_printing();
    virtual GraphicCanvasPainter* inq_painter() const { return painter_; }
    // Appended at the end of the display list: drawn last, on top.
    virtual void add_graphic(DisplayGraphic* g);
    virtual void remove_graphic(DisplayGraphic* g);
    virtual void detach_graphic(DisplayGraphic* g);
    virtual void clear_graphics();
    virtual DisplayGraphicList& inq_display_list() { return display_list_; }
    virtual DisplayGraphic* inq_background() const { return background_; }
    // Takes the graphic over; the old background is deleted.
    virtual void set_background(DisplayGraphic* g);
    virtual bool inq_use_overlay() const { return use_overlay_; }
    virtual void set_device_width(double w);
    virtual void set_device_height(double h);
    virtual void set_canvas_size(const Vector2&) {}
    virtual void size_changed() {}
    // The device rectangle shown.
    virtual QORRectangle inq_device_rect() const = 0;
    // The window that shows the canvas, or null.
    virtual QORWindow* inq_window() const = 0;
    virtual bool is_ready() const = 0;
    // Copies the redrawn area from the drawing surface to the screen.
    virtual void show_rect(const QORRectangle& r) = 0;
    virtual void set_use_overlay(bool on) = 0;
    // (0, 0) to (device width, device height).
    virtual QORRectangle inq_device_size_rect() const = 0;
    virtual void set_device_rect(const QORRectangle& r) = 0;
    // Shows the cursor (null: the arrow) over the canvas: on its window here,
    // on its own widget in window canvases.
    virtual void show_cursor(const QORCursor* cursor);

    // Repaints, queued with the redraw queue.
    void damage();
    void damage_rect(const QORRectangle& world);
    void damage_bound_rect(const BoundRect& world);

    // The visible world rectangle.
    QORRectangle inq_world_rect() const;
    QORRectangle world_rect_from_device(const QORRectangle& r) const;
    QORRectangle device_rect_from_world(const QORRectangle& r) const;
    BoundRect device_bound_rect_from_world(const BoundRect& r) const;
    void canvas_to_world(double& x, double& y) const;
    void world_to_canvas(double& x, double& y) const;
    Vector2 canvas_to_world(const Vector2& p) const;
    Vector2 world_to_canvas(const Vector2& p) const;
    double inq_pixel_size() const { return 1.0 / scale_; }
    // Changes up to 0.0001 are ignored.
    void set_scale(double scale);
    double inq_scale() const { return scale_; }
    // Sets the view so that the world rectangle fills the visible area at the
    // smaller of its two scales, centred; a rectangle without area is ignored.
    void fit_world_rect(const QORRectangle& world);
    Vector2 inq_origin() const { return {origin_x_, origin_y_}; }

    void select(DisplayGraphic* g);
    // The graphic is not told.
    void deselect(DisplayGraphic* g);
    // Tells each selected graphic, in selection order, then empties the selection.
    void clear_selection();
    const std::vector<DisplayGraphic*>& inq_selection() const { return selection_; }
    bool is_selected(const DisplayGraphic* g) const;

    // Its own handler when set, else its window's controller, else null.
    ToolController* inq_event_handler() const;
    void set_event_handler(ToolController* handler) { event_handler_ = handler; }
    // Installs the tool on the event handler: the old tool is deactivated
    // and deleted. Without a handler the tool is deleted.
    void set_tool(ControllerTool* tool);
    DisplayGrid* inq_grid() const { return grid_; }
    // Display graphics first, then the grid; the graphic that snapped the
    // point, or null. Shift or right Alt turns snapping off.
    DisplayGraphic* snap_point(Vector2& point, int modifiers);
    // With Shift held and a tool that constrains drags, moves the position
    // (device) onto the horizontal, vertical or diagonal through the press
    // point; whether it moved.
    bool constrain_drag(GraphicEvent& e) const;
    // Moves the view just far enough that the position (world) lies on the
    // visible area's edge; whether the view moved.
    virtual bool auto_scroll(const GraphicEvent& e);
    // Taken over; each deletes both earlier binders. The scroller is kept in
    // step with the view at every redraw, the custom one by its owner.
    void set_scroller(ScrollBinder* scroller);
    void set_custom_scroller(ScrollBinder* scroller);
    ScrollBinder* inq_scroller() const { return scroller_.get(); }
    ScrollBinder* inq_custom_scroller() const { return custom_scroller_.get(); }
    // The program-wide repeat of a drag held outside its view.
    static QORTimer_PBC* repeat_timer();
    static const GraphicEvent* kept_drag();

    bool inq_full_redraw() const { return full_redraw_; }
    void set_full_redraw(bool on) { full_redraw_ = on; }
    void set_user_data(void* data) { user_data_ = data; }
    void* inq_user_data() const { return user_data_; }
    void set_client(CanvasClient* client) { client_ = client; }
    // The client's answer, or 0 without one.
    int notify_client();
    void record_world_rect() { press_world_rect_ = inq_world_rect(); }
    const QORRectangle& inq_press_world_rect() const { return press_world_rect_; }
    void view_moved(const QORRectangle&, const QORRectangle&, const QORRectangle&) {}

    bool being_redrawn() const { return being_redrawn_; }
    void set_being_redrawn(bool on) { being_redrawn_ = on; }
    bool is_printing() const { return printing_; }
    bool pointer_down() const { return pointer_down_; }
    const QORString& name() const { return name_; }
    const BoundRect& inq_overlay_area() const { return overlay_area_; }
    const BoundRect& inq_pending_area() const { return pending_area_; }

protected:
    // Takes the painter over.
    void set_painter(GraphicCanvasPainter* painter);
    void set_update_graphics(bool on) { update_graphics_ = on; }
    void set_auto_scroll(bool on) { auto_scroll_ = on; }
    void store_use_overlay(bool on) { use_overlay_ = on; }

private:
    // The application's pointer-down flag, when there is an application.
    static void set_app_pointer_down(bool on);
    friend class GraphicCanvasSelectionIt;
    struct View {
        double x, y, scale;
    };
    static constexpr std::size_t kViewHistory = 10;

    void to_world(GraphicEvent& e) const;
    static void forget_repeat(GraphicCanvas* canvas);

    ToolController* event_handler_ = nullptr;
    CanvasClient* client_ = nullptr;
    DisplayGraphicList display_list_;
    GraphicCanvasPainter* painter_ = nullptr;
    std::unique_ptr<ScrollBinder> scroller_;
    std::unique_ptr<ScrollBinder> custom_scroller_;
    std::deque<View> history_;
    bool being_redrawn_ = false;
    std::vector<DisplayGraphic*> selection_;
    bool printing_ = false;
    void* print_context_ = nullptr;
    DisplayGraphic* background_ = nullptr;
    bool update_graphics_ = false;
    bool full_redraw_ = false;
    bool pointer_down_ = false;
    bool auto_scroll_ = false;
    QORRectangle press_world_rect_;
    Vector2 press_point_;
    DisplayGrid* grid_ = nullptr;
    QORString name_;
    BoundRect overlay_area_;
    BoundRect pending_area_;
    bool use_overlay_ = false;
    double origin_x_ = 0.0;
    double origin_y_ = 0.0;
    double scale_ = 1.0;
    void* user_data_ = nullptr;
};

// Null-safe helpers.
void clear_selection_of(GraphicCanvas* canvas);
void select_on(GraphicCanvas* canvas, DisplayGraphic* g);
void deselect_on(GraphicCanvas* canvas, DisplayGraphic* g);

// Walks a canvas's selection; deselect_current drops the current graphic so
// that the next step gives the one that followed it.
class GraphicCanvasSelectionIt {
public:
    explicit GraphicCanvasSelectionIt(GraphicCanvas& canvas) : canvas_(canvas) {}
    DisplayGraphic* next();
    void deselect_current();

private:
    GraphicCanvas& canvas_;
    int index_ = -1;  // the current element; -1 before the first
};
