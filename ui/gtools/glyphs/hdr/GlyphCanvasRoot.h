// The root of the glyph tree that one glyph window shows: it holds the content
// group and the camera (view origin and zoom, with a history of views), and
// turns the repaint requests arriving from below into repaints of its window.
#pragma once
#include <deque>
#include <memory>

#include "GlyphGroup.h"
#include "GlyphStacks.h"

class QORWindow;

// What the canvas root asks of the window that shows its tree.
class GlyphRootWindow {
public:
    virtual ~GlyphRootWindow() = default;
    // Repaint a rectangle in canvas coordinates.
    virtual void repaint(const QORRectangle& canvas_rect) = 0;
    // The visible rectangle in canvas coordinates.
    virtual QORRectangle inq_visible_rect() = 0;
    virtual void update_requested() = 0;
    // A change notice that reached the root (0 members, 1 selection, 2 camera).
    virtual void glyphs_changed(int code) = 0;
    // A bounds update reached the root: something below moved or changed shape.
    virtual void glyphs_moved() {}
    // The toolkit window that shows the tree, or null.
    virtual QORWindow* inq_toolkit_window() const { return nullptr; }
};

class GlyphCanvasRoot : public GlyphGroup {
public:
    // The window is not owned; it may be null.
    explicit GlyphCanvasRoot(GlyphRootWindow* window);
    // Deletes the content group without telling the window; the toolkits
    // belong to whoever made them.
    ~GlyphCanvasRoot() override;

    // Removes the painter's clip, so that each redraw starts unclipped.
    void draw(GlyphPainter* painter) override;
    void damage(const QORRectangle& rect) override;
    // Repaints from rect.min + margin.min to rect.max + margin.max.
    void damage_with_margin(const QORRectangle& rect, const QORRectangle& margin) override;
    // Repaints the whole window.
    void damage_bounds() override;
    bool has_transform() override { return true; }
    // The camera: content coordinates to canvas coordinates.
    Matrix44* inq_transform() override { return &camera_; }
    bool bounds_change_propagates() override { return false; }
    // Also tells the window, whose cached drawing may hold stale transforms.
    void update_bounds() override;
    void request_update() override;
    void changed(int code) override;
    virtual void damage_window(const QORRectangle& rect);
    virtual QORRectangle inq_window_rect();

    // Ignored unless the zoom is finite and within [1e-6, 1e6], and when the
    // view is the current one within 1e-5.
    void set_view(double x, double y, double zoom, bool remember);
    // Moves by less than 1e-5 in both axes do nothing; the history is kept.
    void pan(double dx, double dy);
    // Shows the panned view but keeps the stored origin.
    void preview_pan(double dx, double dy);
    // False when no view is remembered.
    bool previous_view();
    void clear_view_history() { history_.clear(); }
    void update_camera();
    // A rectangle in canvas coordinates, mapped back through the camera.
    void zoom_to_rect(const QORRectangle& canvas_rect, bool remember);
    // Fits a rectangle in content coordinates into the visible rectangle.
    void fit_rect(const QORRectangle& content_rect, bool remember);

    // Pushes the toolkit and installs it; the one-argument form hides the toolbar.
    void push_toolkit(GlyphToolkit* toolkit);
    void push_toolkit(GlyphToolkit* toolkit, bool show_toolbar);
    // The installed toolkit (the top of the stack), or null.
    GlyphToolkit* inq_toolkit() const;
    bool can_pop_toolkit() const;
    // The last toolkit is never popped: false then.
    bool pop_toolkit(bool show_toolbar);
    void pop_all_toolkits(bool show_toolbar);
    // Makes the toolkit the controller of the window showing the tree; nothing
    // without such a window.
    void install_toolkit(GlyphToolkit* toolkit, bool show_toolbar);
    const GlyphToolkitPtrStack& inq_toolkits() const { return *toolkits_; }

    GlyphGroup* inq_content() const { return content_; }
    double inq_origin_x() const { return origin_x_; }
    double inq_origin_y() const { return origin_y_; }
    double inq_zoom() const { return zoom_; }
    int inq_history_size() const { return static_cast<int>(history_.size()); }

private:
    struct View {
        double x, y, zoom;
    };
    static constexpr std::size_t kHistory = 10;

    GlyphRootWindow* window_;
    GlyphGroup* content_;
    Matrix44 camera_;
    std::deque<View> history_;
    double origin_x_ = 0.0;
    double origin_y_ = 0.0;
    double zoom_ = 1.0;
    int reserved_ = 0;
    std::unique_ptr<GlyphToolkitPtrStack> toolkits_;
};
