/*
 * Logs each redraw step the canvas is asked for as a word and two rectangle corners. Only
 * draw_rect goes on to the base canvas, whose output lands in the recording painter.
 */
#include "TestCanvas.h"

TestCanvas::TestCanvas(double width, double height)
    : painter_(new RecordingPainter(this)), device_(Vector2(0, 0), Vector2(width, height)) {
    set_painter(painter_);
}

std::string TestCanvas::rect_line(const char* word, const QORRectangle& r) {
    return RecordingPainter::line(word, {r.min_x(), r.min_y(), r.max_x(), r.max_y()});
}

void TestCanvas::draw_rect(const QORRectangle& r) {
    log.push_back(rect_line("draw_rect", r));
    // Runs before the base draws, so its changes are already in place for this same redraw.
    if (while_drawing) while_drawing();
    GraphicCanvas::draw_rect(r);
}

void TestCanvas::before_show(const QORRectangle& r) { log.push_back(rect_line("before_show", r)); }
void TestCanvas::after_show(const QORRectangle& r) { log.push_back(rect_line("after_show", r)); }
void TestCanvas::show_rect(const QORRectangle& r) { log.push_back(rect_line("show_rect", r)); }

QORRectangle TestCanvas::inq_device_size_rect() const {
    return QORRectangle(Vector2(0, 0), Vector2(device_.width(), device_.height()));
}

void TestCanvas::set_drawing(bool overlay, const BoundRect* area) {
    // A null area is kept as an empty one, so entries still match the overlay calls one to one.
    if (overlay) overlay_areas.push_back(area ? *area : BoundRect());
}
