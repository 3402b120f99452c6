// A painter for tests: writes every device operation it receives as one line
// ("fill 0 0 10 10"; a text after a new font first writes "font Arial 9"),
// and can place images into a pixmap surface through the pixel engine.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "GraphicCanvasPainter.h"

class PixmapDGImage;
class QORPixmap;

class RecordingPainter : public GraphicCanvasPainter {
public:
    explicit RecordingPainter(GraphicCanvas* canvas);

    std::vector<std::string> calls;
    // When set, draw_image composites the image into it (y up from its bottom row).
    QORPixmap* surface = nullptr;

    void device_fill_rectangle(double x, double y, double w, double h) override;
    void set_colour(double r, double g, double b) override;
    void device_move_to(double x, double y) override;
    void device_line_to(double x, double y) override;
    void device_curve_to(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void string_show(double x, double y, const QORString& text) override;
    void draw_image(double x, double y, QORPixmap& image, int mode) override;
    void device_stroke_rectangle(double x, double y, double w, double h) override;
    void arc_to(double cx, double cy, double r, double a0, double a1) override;
    void arc(double cx, double cy, double r, double a0, double a1) override;
    void close_path() override { note("close"); }
    void fill_path() override { note("fill_path"); }
    void fill_path_even_odd() override { note("fill_path_even_odd"); }
    void stroke_path() override { note("stroke"); }
    void flush() override {}
    void set_line_width(float w) override { line_width_ = w; }
    void inq_line_width(float& w) override { w = line_width_; }
    void set_clip_rect(int x, int y, int w, int h) override;
    void clear_clip_rect() override { note("unclip"); }
    void begin_blend(double f) override;
    void end_blend() override { note("end_blend"); }
    void clear() override { note("clear"); }

    // Lines starting with the word.
    std::vector<std::string> calls_of(const std::string& word) const;
    // With the painter's own base behaviour of device_stroke_rectangle.
    bool stroke_rectangles_as_paths = false;
    // Offers the surface as the composite target, so that scaled placements
    // are resampled straight into it (no "image" line for them).
    bool composite_straight = false;

    // "word a b c" with each number in the shortest form.
    static std::string line(const char* word, std::initializer_list<double> values);

    // The base's world forms, hidden by the overrides above.
    using GraphicCanvasPainter::set_colour;
    using GraphicCanvasPainter::string_show;

    RecordingPainter(const RecordingPainter&) = delete;
    RecordingPainter& operator=(const RecordingPainter&) = delete;
    ~RecordingPainter() override;

protected:
    DGBitmap* composite_target(const QORPixmap& image, int mode) override;

private:
    void note(const std::string& s) { calls.push_back(s); }
    float line_width_ = 1.0f;
    std::unique_ptr<PixmapDGImage> target_;
};
