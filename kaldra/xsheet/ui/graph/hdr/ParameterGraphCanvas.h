// The parameter graph: one numeric track plotted over the frames of its
// sheet, each key a point of the curve and the easing between two keys the
// segment between their points, with axes, sample marks and zoom on both
// axes; the timing-curve canvas supplies picking and dragging.
#pragma once
#include <memory>

#include "FairingCanvas.h"
#include "QORColour.h"
#include "Rectangle.h"
#include "SubColumnWatcher.h"

class GraphicKeyEvent;
class NumericSubColumn;
class ParameterGraphCanvas;
class ParameterGraphPanel;
class QORFont;
class SubColumn;

// Hands the canvas a fresh curve when its track changes, and clears it when
// the track goes away.
class ParameterGraphWatcher : public SubColumnWatcher {
public:
    ParameterGraphWatcher(ParameterGraphCanvas* canvas, SubColumn* track);
    ~ParameterGraphWatcher() override;
    void frames_changed(int first, int last) override;
    void subcolumn_destroyed() override;

private:
    ParameterGraphCanvas* canvas_;
};

class ParameterGraphCanvas : public FairingCanvas {
public:
    enum Option { kMarks = 0, kText = 1, kLines = 2, kPoints = 3 };
    // Key flag and codes of the zoom keys.
    static constexpr int kZoomKeyFlag = 4, kZoomOutKey = 200, kZoomInKey = 201;

    ParameterGraphCanvas();
    ~ParameterGraphCanvas() override;

    void set_panel(ParameterGraphPanel* panel) { panel_ = panel; }
    ParameterGraphPanel* panel() const { return panel_; }

    // The track whose changes the canvas follows (null: none).
    void watch(NumericSubColumn* track);
    NumericSubColumn* watched() const { return watched_; }
    // From the watcher: the track changed (its curve is made again before the
    // next drawing, never during a drag) or went away.
    void track_changed();
    void track_gone();
    // A fresh curve of the track when it changed since the last one.
    void refresh_curve();
    bool curve_stale() const { return stale_; }

    // Unit 0 frames (values from 1000 on count frames per second), 1 seconds.
    void set_samples(int unit, int value);
    int sample_step() const { return sample_step_; }
    int frames_per_second() const { return fps_; }

    void show_all_x();
    void zoom_in_x();
    void zoom_out_x();
    void show_all_y();
    void zoom_in_y();
    void zoom_out_y();
    double x_zoom() const { return x_zoom_; }
    double y_zoom() const { return y_zoom_; }
    // Scrolls so that f = 1 shows the top of the content and 0 its bottom.
    void set_vertical_scroll_fraction(double f);
    void set_horizontal_scroll_fraction(double f);

    void set_option(int option, bool on);
    bool option(int option) const;
    void set_active(bool on) { active_ = on; }

    // The plot area and the margins for labels, from the canvas size.
    void lay_out();
    const QORRectangle& plot_rect() const { return plot_; }
    const QORRectangle& value_axis_rect() const { return value_axis_; }
    // Visible fraction and position of each axis for the scroll bars.
    double visible_fraction_x() const;
    double visible_fraction_y() const;

    Vector2 canvas_to_curve(const Vector2& canvas) override;
    Vector2 curve_to_canvas(const Vector2& curve) const override;
    bool mouse_down(const Vector2& p) override;
    void mouse_drag(const Vector2& p) override;
    bool key_pressed(GraphicKeyEvent& e) override;
    void draw_graphics(const QORRectangle& r) override;
    void resized(const QORRectangle& r) override;

    // The frames sampled on the frame axis for the current step (trimmed
    // multiples of the step between the curve's first and last frame).
    std::vector<int> sample_frames() const;
    const Vector2& last_pointer() const { return last_pointer_; }

private:
    void draw_curve();
    void draw_axes(const std::vector<std::pair<int, double>>& samples);
    void draw_frame_bands();
    QORString value_text(double y) const;
    int to_trimmed(int f) const;
    int trimmed_count() const;
    void read_frame_rate();
    void zoom(bool horizontal, int how);
    void reset_extent();
    void scroll_bars_changed();

    Vector2 corners_[4];
    double lowest_y_ = 0.0, highest_y_ = 0.0;
    int point_count_ = 0;
    int frame_count_ = 0;
    int first_frame_ = 1;
    int sample_step_ = 1;
    double x_zoom_ = 1.0, y_zoom_ = 1.0;
    int samples_unit_ = 0, samples_value_ = 1;
    int fps_ = 24;
    NumericSubColumn* watched_ = nullptr;
    std::unique_ptr<ParameterGraphWatcher> watcher_;
    QORColour axis_colour_{0.85}, value_axis_colour_{0.8}, plot_colour_{1.0}, text_colour_{0.0};
    QORRectangle plot_;
    QORRectangle value_axis_;
    ParameterGraphPanel* panel_ = nullptr;
    unsigned char marks_ = 1, text_ = 1, lines_ = 0, points_ = 0;
    unsigned char active_ = 0;
    std::unique_ptr<QORFont> label_font_;
    Vector2 last_pointer_;
    bool stale_ = false;
};
