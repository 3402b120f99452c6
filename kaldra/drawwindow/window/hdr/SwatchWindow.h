// The graphic window base of the drawing window: the canvas, the view of its
// scene and the Set View panel, the Quality choice, fitting the camera, and
// the operations the dialog bar reaches the view through. Its window-layout
// key is "SwatchWindow".
#pragma once
#include <array>
#include <memory>

#include "DWViewHost.h"
#include "GraphicWindow.h"
#include "QORString.h"

class DrawingWindowFrame;
class DWView;
class DWWindowCanvas;
class GlyphGraphicCanvas;
class QORScene;
class SetViewPanel;
struct RenderSettings;

class SwatchWindow : public GraphicWindow, public DWViewHost {
public:
    static constexpr const char* kLayoutName = "SwatchWindow";

    explicit SwatchWindow(DrawingWindowFrame* frame);
    // Stores the placement under the layout key and leaves the frame.
    ~SwatchWindow() override;
    SwatchWindow(const SwatchWindow&) = delete;
    SwatchWindow& operator=(const SwatchWindow&) = delete;

    // The window's own operations.
    virtual void show_frame_number() = 0;
    virtual void show_border_choice(int) {}
    virtual void show_tag_choice(int) {}
    virtual void scene_set() {}
    virtual void reset();
    void set_view_node_label(const QORString& text) override = 0;
    virtual void sync_dialog_bar() = 0;
    // DWViewHost: the view's title text.
    void set_title(const QORString& text) override { QORWindow::set_title(text); }

    // QORWindow, GraphicWindow.
    void update() override;
    QORString layout_name() const override { return QORString(kLayoutName); }
    GraphicCanvas* canvas() const override;
    // The window set of the scene becomes the application's current one.
    void window_activated();

    // A new view of the scene (null leaves the window empty) at the frame,
    // taken as 1 outside the scene's frames.
    void set_scene(QORScene* scene, int frame);
    void set_frame(int frame);
    // The scene changed: the view redraws.
    void refresh();
    // Whether the current frame's render is still to come.
    bool rendering() const;
    // The Quality choice: nothing for an index outside 0 to 4.
    void set_quality(int index);
    // The render switches of a Quality choice under a bit-depth word (0 lets
    // the choice decide, 8 keeps 8 bits, any other forces 16 bits); false,
    // out untouched, for an index outside 0 to 4.
    static bool quality_settings(int index, int bit_depth, RenderSettings& out);
    // The scale that shows the camera's 950.4 units across the smaller side,
    // the world origin at the centre; applied without a history entry. On a
    // canvas without a size yet it is applied once the canvas has one.
    double fit_camera(bool apply);
    bool camera_fit_pending() const { return camera_fit_pending_; }

    // The dialog bar's operations; without a view they do nothing.
    bool has_view() const { return view_ != nullptr; }
    // which: 0 show camera, 1 crosshair, 2 action safe, 3 title safe.
    void set_camera_switch(int which, bool on);
    void set_show_selected(bool on);
    void set_show_unselected(bool on);
    void set_display_mode(int mode);
    void toggle_field_chart();
    void fit_world(bool all_frames);
    void run_set_view_panel();
    void set_view_node(int kind);
    void view_next_node();
    void previous_frame();
    void next_frame();
    // A frame typed in the trimmed numbering: made current when within the
    // scene, else the field shows the current frame again.
    void frame_entered(int trimmed);
    void set_display(int channel);
    void set_show_boxes(int value);
    void set_show_tags(int value);
    int remembered_tag_choice(int border) const;
    void remember_tag_choice(int border, int tag);
    // Every glyph scene drops its view node; the label shows the result.
    void drop_view_nodes();

    DrawingWindowFrame* frame_owner() const { return frame_; }
    void forget_frame_owner() { frame_ = nullptr; }
    DWView* view() const { return view_.get(); }
    DWWindowCanvas* dw_canvas() const { return canvas_; }
    GlyphGraphicCanvas* glyph_canvas() const;
    SetViewPanel* set_view_panel() const { return panel_.get(); }
    QORScene* scene() const;
    int bit_depth() const { return bit_depth_; }
    void set_bit_depth(int bits) { bit_depth_ = bits; }

protected:
    // The concrete window makes the canvas and deletes it.
    void set_dw_canvas(DWWindowCanvas* canvas) { canvas_ = canvas; }
    void delete_view_and_panel();

private:
    DrawingWindowFrame* frame_;
    DWWindowCanvas* canvas_ = nullptr;
    std::unique_ptr<DWView> view_;
    std::unique_ptr<SetViewPanel> panel_;
    int bit_depth_ = 0;
    std::array<int, 3> tag_choices_{0, 1, 2};
    bool camera_fit_pending_ = false;
};
