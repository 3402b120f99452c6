// The glyph that owns and shows a glyph scene's rendered frame: it sets up each
// render on the user-interface thread, runs it as a job on the job queue's
// worker (a quick render first, then the final one), collects the result when
// the job is done, accumulates the light box and pastes tiles, and shows the
// progress in the window's title. Images carry the matrix they were rendered
// for, so they keep their place on the canvas while the view moves.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "DWRenderJob.h"
#include "Glyph.h"
#include "IntRect.h"
#include "Matrix.h"
#include "QORString.h"
#include "Vector.h"

class CNode;
class DWGlyphScene;
class QORPixmap;

class DWRenderedImageGlyph : public Glyph {
public:
    explicit DWRenderedImageGlyph(DWGlyphScene* scene);
    // Cancels and waits for the job first.
    ~DWRenderedImageGlyph() override;

    void draw(GlyphPainter* painter) override;
    void compute_bounds() override;
    // Never picked.
    double pick_distance(const Vector2&, int, int) override { return -1.0; }

    void set_source(CNode* node, int channel);
    void set_rendering_enabled(bool on);
    void renew();
    virtual void restart(bool keep);
    void set_preview(bool interactive);
    // Whether a render was collected.
    bool tick(bool animate);
    // While editing: a finished render is taken at once, then the next one
    // starts as soon as the worker is free. Never waits for the worker.
    bool preview_tick();
    bool poll(bool animate);
    void cancel_and_wait();
    void build_frame_list();
    bool new_job_if_needed();
    bool start_next();
    bool collect();
    void keep_as_previous();
    void set_purge_on_new_job() { purge_caches_ = true; }

    // "Drawing Window - " and the scene's leaf name (or "Untitled").
    QORString title_base() const;
    // The pixels of a frame's tile notch: (6 d + 8) by 11, d + 1 digits.
    static IntVector2 notch_size(int frame);

    // State, for the view and for tests.
    DWRenderJob* job() const { return job_.get(); }
    QORPixmap* image() const { return image_.get(); }
    QORPixmap* previous_image() const { return previous_.get(); }
    const IntRect& image_area() const { return area_; }
    const Matrix44& creation_matrix() const { return creation_matrix_; }
    const Vector2* image_corners() const { return corners_; }
    bool have_image() const { return have_image_; }
    bool interactive() const { return interactive_; }
    bool quick_pass_pending() const { return quick_pass_pending_; }
    bool restart_pending() const { return restart_pending_; }
    bool new_job_pending() const { return new_job_pending_; }
    // A render asked for and not yet collected or cancelled.
    bool render_in_flight() const;
    bool rendering_enabled() const { return rendering_enabled_; }
    bool progressive() const { return progressive_; }
    void set_progressive(bool on) { progressive_ = on; }
    const std::vector<int>& frame_list() const { return frames_; }
    bool light_box() const { return light_box_; }
    bool tiled() const { return tiled_; }
    int tiles_per_row() const { return tiles_per_row_; }
    int dots() const { return dots_; }
    CNode* source_node() const { return source_; }
    DWRenderProgress* progress() const { return progress_.get(); }
    // Renders started (each request submitted), for tests and benchmarks.
    int renders_started() const { return renders_started_; }
    int renders_collected() const { return renders_collected_; }
    // Which render (counted as renders_started) the last collected result came from.
    int collected_render() const { return collected_render_; }

private:
    void prepare_request(bool quick, int frame, const int* nodes, int count);
    void request_frame(bool quick, int frame, const int* nodes, int count);
    void take_single();
    void accumulate_light_box();
    void paste_tile();
    void set_title(const QORString& text);
    void clear_image();
    void set_image_rect(const IntRect& area, bool canvas_corners);
    void dim_if_asked();
    bool lets_preview_finish() const;

    DWGlyphScene* scene_;
    CNode* source_ = nullptr;
    int channel_ = 0;
    std::unique_ptr<DWRenderJob> job_;
    int32_t dots_ = 1;
    bool dots_rising_ = false;
    int32_t tick_counter_ = 1;
    std::unique_ptr<DWRenderProgress> progress_;
    std::unique_ptr<QORPixmap> image_;
    Vector2 corners_[4];
    IntRect area_;
    Matrix44 creation_matrix_;
    Matrix44 next_creation_matrix_;
    std::unique_ptr<QORPixmap> previous_;
    Vector2 previous_corners_[4];
    Matrix44 previous_matrix_;
    bool interactive_ = false;
    bool final_after_interaction_ = true;
    bool quick_pass_pending_ = true;
    bool purge_caches_ = false;
    bool progressive_ = true;
    bool restart_pending_ = false;
    bool new_job_pending_ = false;
    bool have_image_ = false;
    bool rendering_enabled_ = true;
    std::vector<int> frames_;
    bool light_box_ = false;
    bool light_box_pass_ = false;
    bool tiled_ = false;
    bool tile_pass_ = false;
    int32_t tiles_per_row_ = 1;
    int rendered_frame_ = 0;
    int renders_started_ = 0;
    int renders_collected_ = 0;
    int collected_render_ = 0;
    // The job holds a single-image preview started while editing; the pending
    // restart waits for it; it started late for changes that had waited; when
    // the last restart was asked for and the job submitted.
    bool preview_job_ = false;
    bool held_back_ = false;
    bool late_start_ = false;
    std::chrono::steady_clock::time_point restarted_, submitted_;
};
