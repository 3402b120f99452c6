// A canvas for tests: a device rectangle set by the test, a recording
// painter, an optional window, and a log of what the redraw queue asked of it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "GraphicCanvas.h"
#include "RecordingPainter.h"

class TestCanvas : public GraphicCanvas {
public:
    explicit TestCanvas(double width = 400, double height = 300);

    RecordingPainter& painter() { return *painter_; }
    // "draw_rect x0 y0 x1 y1", "before_show …", "show_rect …", "after_show …".
    std::vector<std::string> log;
    bool ready = true;
    QORWindow* window = nullptr;
    // Run inside draw_rect, for drawing code that changes things.
    std::function<void()> while_drawing;

    void draw_rect(const QORRectangle& r) override;
    void before_show(const QORRectangle& r) override;
    void after_show(const QORRectangle& r) override;
    QORRectangle inq_device_rect() const override { return device_; }
    QORWindow* inq_window() const override { return window; }
    bool is_ready() const override { return ready; }
    void show_rect(const QORRectangle& r) override;
    void set_use_overlay(bool on) override { store_use_overlay(on); }
    QORRectangle inq_device_size_rect() const override;
    void set_device_rect(const QORRectangle& r) override { device_ = r; }
    void set_drawing(bool overlay, const BoundRect* area) override;

    // The overlay areas set_drawing was given, in order (empty for none).
    std::vector<BoundRect> overlay_areas;

private:
    static std::string rect_line(const char* word, const QORRectangle& r);
    RecordingPainter* painter_;
    QORRectangle device_;
};
