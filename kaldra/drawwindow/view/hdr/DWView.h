// The controller behind one drawing window for one scene: the current frame,
// the display mode (single frame, light box, tiles), the view node, the render
// settings and camera switches, the glyph scenes that show the frames, the
// selection kept in step with the scene graph's, when scenes are rebuilt and
// renders restarted, the poll of the background render (0.25 s, 2 ms while an
// editor's render is in flight), and the world bounds that the fit commands show.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Matrix.h"
#include "QORString.h"
#include "Rectangle.h"
#include "RenderSettings.h"
#include "SlotList.h"

class CNode;
class CNodeGraph;
class DWCanvas;
class DWGlyphScene;
class DWUpdateListener;
class DWViewHost;
class GlyphCanvas;
class GlyphInstancePtrEDList;
class GlyphToolkit;
class KaldraApp;
class QORScene;
class QORTimer_PBC;
class SceneWindowSet;

class DWView {
public:
    enum DisplayMode { kSingle = 0, kLightBox = 1, kTiled = 2 };
    enum Channel { kRGBA = 0, kAlpha = 1, kLineTest = 2, kValue = 3 };
    enum Shown { kAll = 0, kSelected = 1, kNone = 2 };
    enum ViewNode { kPegBar = 0, kCamera = 1 };

    // The window set (current frame, frame stepping, title) and the host (title
    // and view-node label) may be null, as in tests of the view alone.
    DWView(QORScene* scene, DWCanvas* canvas, int frame, SceneWindowSet* set = nullptr, DWViewHost* host = nullptr);
    ~DWView();
    DWView(const DWView&) = delete;
    DWView& operator=(const DWView&) = delete;

    // The running program's application object; null without one.
    static KaldraApp* application();

    QORScene* scene() const { return scene_; }
    DWCanvas* canvas() const { return canvas_; }
    SceneWindowSet* window_set() const { return set_; }
    CNodeGraph* graph() const;
    CNode* output_node() const;
    DWGlyphScene* main_scene() const { return main_; }
    const std::vector<std::unique_ptr<DWGlyphScene>>& scenes() const { return scenes_; }
    void set_host(DWViewHost* host) { host_ = host; }

    // Frame.
    void set_frame(int frame);
    int current_frame() const { return frame_; }
    int inq_frame() const;
    void previous_frame();
    void next_frame();
    // The frames marked for the light box and tiles.
    const SlotList& inq_frame_set() const { return frame_set_; }
    void set_frame_set(const SlotList& frames);
    void apply_frame();

    // Display.
    void set_display_mode(int mode);
    int display_mode() const { return display_mode_; }
    void set_display(int channel);
    int display_channel() const { return channel_; }
    void set_render_settings(const RenderSettings& settings, int quality_index);
    const RenderSettings& render_settings() const { return settings_; }
    void set_show_boxes(int value);
    void set_show_tags(int value);
    int show_boxes() const { return box_display_; }
    int show_tags() const { return tag_display_; }
    void set_show_selected(bool on);
    void set_show_unselected(bool on);
    bool show_selected() const { return show_selected_; }
    bool show_unselected() const { return show_unselected_; }
    bool showing_selected() const;
    bool showing_unselected() const;
    void frame_set_changed();

    // Camera switches; each setter answers whether the value changed (the
    // caller then refreshes the camera glyph of the main scene).
    bool set_show_camera(bool on);
    bool set_crosshair(bool on);
    bool set_action_safe(bool on);
    bool set_title_safe(bool on);
    bool show_camera() const { return show_camera_; }
    bool crosshair() const { return crosshair_; }
    bool action_safe() const { return action_safe_; }
    bool title_safe() const { return title_safe_; }
    bool rendering_enabled() const { return rendering_enabled_; }
    bool preview_rendering_enabled() const { return preview_rendering_enabled_; }

    // View node and chart.
    void set_view_node(int kind);
    void view_next_node();
    QORString view_node_name() const;
    void refresh_view_node_label();
    void clear_view_nodes();
    void set_view_path(GlyphCanvas* path);
    void set_chart_path(GlyphCanvas* path);
    void replace_chart_path(std::vector<CNode*> nodes);
    void apply_view_path();
    void apply_chart_path();
    // The main scene charts its selected node or toggles its chart; the
    // other scenes follow the chart node path that leaves.
    void toggle_field_chart();
    bool has_chart_path() const { return has_chart_path_; }
    // Output node first.
    const std::vector<CNode*>& chart_path() const { return chart_path_; }
    // Fits the canvas to the world bounds of the current frame or of all
    // frames; false when cancelled or the bounds are too small.
    bool fit_world(bool all_frames);
    Matrix44 chain_matrix(int frame) const;

    // Selection.
    void set_selected_path(GlyphCanvas* path);
    void select_path(bool force);
    void set_editor_shown(GlyphToolkit* toolkit);
    void clear_editor_shown() { editor_shown_ = false; }
    bool editor_shown() const { return editor_shown_; }
    void select_default_node();
    void mark_selection_changed() { selection_changed_ = 1; }
    // Set while the scene graph's selection is brought into the canvas: the
    // glyphs' selection changes then stay out of the scene graph.
    bool mirroring() const { return mirroring_; }
    void mirror_select(CNode* node);
    void mirror_deselect(CNode* node);
    const std::vector<CNode*>& selected_node_path() const { return selected_path_; }
    bool path_selected() const { return path_selected_; }
    bool path_at_camera() const { return path_camera_; }

    // Light box.
    // The nodes marked for the light box in the scene-graph window (serials).
    void set_light_box_marks(std::vector<int> serials) { marked_ = std::move(serials); }
    bool is_tagged(int serial) const;
    bool light_box_has_camera() const { return light_box_camera_; }
    void build_light_box_lists();
    const std::vector<int>& light_box_nodes() const { return light_box_nodes_; }
    const std::vector<int>& first_light_box_list() const { return first_list_; }
    const std::vector<int>& second_light_box_list() const { return second_list_; }

    // Updates.
    void request_update(bool ignored = false);
    void request_restart() { restart_requested_ = true; }
    void mark_render_needed() { new_render_ = true; }
    void set_partial_node(bool on, int serial);
    void clear_partial_node(bool on = false);
    int partial_node() const { return partial_node_; }
    bool partial_update() const { return partial_update_; }
    void add_update_listener(DWUpdateListener* listener);
    void remove_update_listener(DWUpdateListener* listener);
    void update();
    // Cancels every glyph scene's render and waits until each has stopped: the
    // first step of node deletion, graph changes, scene close and quit, since a
    // prepared render holds the nodes.
    void cancel_renders();
    // The poll timer's step: the main scene's image is ticked; a collected
    // render is shown at once. Answers whether one was collected.
    bool timer_tick();
    // The poll timer's period in seconds: fine while an editor's render is in
    // flight, so that its image shows within a frame of being done.
    double poll_period() const;
    void set_title(const QORString& text);
    void refresh_camera_glyphs();
    void refresh_field_charts();
    void rebuild_scenes();
    // The canvas's visible world rectangle, kept across resizes.
    void record_world_rect();
    const QORRectangle& recorded_world_rect() const { return world_rect_; }
    // After a resize, the canvas shows the recorded rectangle again.
    void canvas_resized();

    // The update switches, for tests.
    bool rebuild_pending() const { return rebuild_; }
    bool redraw_pending() const { return redraw_; }
    bool new_render_pending() const { return new_render_; }
    bool frame_change_pending() const { return frame_changed_; }
    bool restart_requested() const { return restart_requested_; }

    class Watchers;

private:
    // The largest frame of the sheet's render range and the trims.
    void step_frame(int to);
    std::vector<CNode*> nodes_of_path(GlyphCanvas* path) const;
    void clear_selection_state();
    // Restarts the poll timer when its period is to change.
    void retime_poll();
    void refresh_selection();
    // The canvas's selected glyph paths (owned by the toolkit's cursor); null without a toolkit.
    GlyphInstancePtrEDList* canvas_selection() const;
    void deselect_all();
    bool application_drawing_update() const;

    QORScene* scene_;
    DWCanvas* canvas_;
    SceneWindowSet* set_;
    DWViewHost* host_;
    std::unique_ptr<class DWCanvasListener> canvas_listener_;
    DWGlyphScene* main_ = nullptr;
    std::vector<std::unique_ptr<DWGlyphScene>> scenes_;
    int32_t frame_;
    SlotList frame_set_;
    std::vector<CNode*> selected_path_;
    bool editor_shown_ = false;
    GlyphToolkit* editor_toolkit_ = nullptr;
    std::unique_ptr<QORTimer_PBC> timer_;
    double timer_period_ = 0;
    bool show_selected_ = false, show_unselected_ = false;
    int32_t channel_ = kRGBA;
    int32_t box_display_ = 0, tag_display_ = 0;
    bool rendering_enabled_ = true, preview_rendering_enabled_ = true;
    QORRectangle world_rect_;
    int32_t display_mode_ = kSingle;
    bool path_selected_ = false, path_camera_ = false;
    CNode* last_node_ = nullptr;
    bool rebuild_ = false, redraw_ = true, keep_previous_ = false, restart_requested_ = false, frame_changed_ = false,
         new_render_ = false, partial_update_ = false;
    std::vector<int> marked_;
    std::vector<int> light_box_nodes_;
    bool light_box_camera_ = false;
    std::vector<int> first_list_, second_list_;
    int32_t partial_node_ = -1;
    std::vector<DWUpdateListener*> listeners_;
    RenderSettings settings_;
    bool show_camera_ = true, crosshair_ = true, action_safe_ = false, title_safe_ = false;
    std::vector<CNode*> chart_path_, view_path_;
    bool has_chart_path_ = false, has_view_path_ = false;
    std::unique_ptr<Watchers> watchers_;
    int32_t selection_changed_ = 0;
    bool mirroring_ = false;
};
