// The replay of a scene: its settings (frame range in trimmed numbering, movie
// size with its presets and fitting to the camera, samples step, quality,
// render mode, sound), the range rules, and the loop that renders the range
// into a frame sink, rendering again only where the sheet changes.
#pragma once
#include <memory>

#include "QORColour.h"
#include "ReplayFrameSource.h"
#include "Vector.h"

class QORPixmap;
class QORScene;
class ReplayDrawingView;
class ReplayFrameSource;

class ReplayWindow {
public:
    static constexpr int kCustomPreset = 12;
    static constexpr int kMaxSamples = 25;
    static constexpr int kMaxSide = 65536;

    // The source renders the scene's frames; null renders through the scene
    // render driver.
    explicit ReplayWindow(QORScene* scene, std::unique_ptr<ReplayFrameSource> source = nullptr);
    virtual ~ReplayWindow();
    ReplayWindow(const ReplayWindow&) = delete;
    ReplayWindow& operator=(const ReplayWindow&) = delete;

    // Preset n - 1 of the size table; the last keeps the size and makes it editable.
    void set_size_preset(int n);
    // Truncated, within 0..kMaxSide.
    void set_width(double x);
    void set_height(double x);
    void set_fast(bool on);
    void set_restrict(bool on);
    // The camera's view, or the drawing window's current view.
    void set_camera_view(bool on);
    void set_bits_per_sample(int n);
    void set_samples(int n);
    void set_sound_off(bool off) { sound_off_ = off; }
    // False, with the range kept, when t is outside the sheet.
    bool set_start(int t);
    bool set_finish(int t);
    void reset_range(bool force);
    void range_all() { reset_range(true); }
    void range_from_keys();
    void stop() { stop_requested_ = true; }
    // Replays this scene from now on (null: none): the renderer is set up
    // again and the range clamped to the scene's sheet with force.
    void set_scene(QORScene* scene);
    // Trimmed frame t becomes the one shown.
    void set_current(int t) { current_ = t; }
    // The scene's drawing window (null: none), not owned: its view is the
    // "Current" view, and its depth, when 8 or 16, the renderer's.
    void set_drawing_view(ReplayDrawingView* view);
    ReplayDrawingView* drawing_view() const { return drawing_view_; }
    // The drawing window's visible width over height; 1.0 without a window
    // or a visible height.
    double view_aspect() const;

    // Fits the size to the camera's shape and builds the renderer for it.
    void setup_renderer();
    // Trimmed frame t rendered at the requested size, four 8-bit samples, the
    // fitted picture centred on black; null when it could not be rendered.
    std::unique_ptr<QORPixmap> render_frame(int full_frame);
    // Renders start..finish by the samples step into add_frame, each frame
    // standing for the scene frames up to the next step: one movie frame per
    // scene frame of the range.
    void render_range();
    // Renders the current frame (frame 1 in place of full frame 0) into
    // show_thumbnail.
    void show_frame();

    QORScene* scene() const { return scene_; }
    int start() const { return start_; }
    int finish() const { return finish_; }
    int current() const { return current_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int fitted_width() const { return fitted_width_; }
    int fitted_height() const { return fitted_height_; }
    bool letterbox() const { return letterbox_; }
    IntVector2 letterbox_offset() const { return letterbox_offset_; }
    float aspect() const { return aspect_; }
    int samples() const { return samples_; }
    bool fast() const { return fast_; }
    bool restricted() const { return restrict_; }
    bool camera_view() const { return camera_view_; }
    bool custom_size() const { return custom_size_; }
    int preset_index() const { return preset_index_; }
    bool sound_off() const { return sound_off_; }
    bool stop_requested() const { return stop_requested_; }
    int to_full(int t) const;
    int to_trimmed(int f) const;
    // The sheet's frame count less both trims.
    int trimmed_frame_count() const;

protected:
    // The frame sink: takes the pixmap; called with current set to its frame.
    virtual void add_frame(std::unique_ptr<QORPixmap> pixmap) = 0;
    // Called while a frame of the range is being rendered.
    virtual void wait_for_frame() {}
    // Takes the frame show_frame rendered; dropped by default.
    virtual void show_thumbnail(std::unique_ptr<QORPixmap>) {}
    // The colour of the camera marks: the program's first colour preference.
    virtual QORColour mark_colour() const { return QORColour(1.0, 0.0, 0.0); }

private:
    std::unique_ptr<QORPixmap> render_with(int full_frame, bool in_range);
    // render_with, then in the "Current" view the camera's field corners marked.
    std::unique_ptr<QORPixmap> rendered(int full_frame, bool in_range);
    // The renderer takes the camera's view, or the drawing window's at the
    // frame; without a drawing window the camera view is switched on for good.
    void use_view_at(int full_frame);
    void draw_camera_marks(QORPixmap& p) const;
    QORScene* scene_;
    ReplayDrawingView* drawing_view_ = nullptr;
    std::unique_ptr<ReplayFrameSource> source_;
    int start_ = 1;
    int finish_ = 100000000;
    int current_ = 1;
    int width_ = 384;
    int height_ = 288;
    int fitted_width_ = 384;
    int fitted_height_ = 288;
    int samples_ = 1;
    float aspect_ = 1.0f;
    bool fast_ = false;
    bool restrict_ = false;
    bool camera_view_ = true;
    bool stop_requested_ = false;
    bool custom_size_ = false;
    int preset_index_ = 1;
    bool letterbox_ = false;
    bool sound_off_ = false;
    IntVector2 letterbox_offset_{0, 0};
    int bits_per_sample_ = 8;
};
