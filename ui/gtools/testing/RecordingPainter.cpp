/*
 * Turns painter calls into text lines in one list, which a test compares whole or filters by first
 * word. Numbers pass through a single formatter, so expected lines can be written by hand. Pixels
 * are touched only when a surface is set: images are then composited into it, or the surface
 * itself is handed out as the target.
 */
#include "RecordingPainter.h"

#include <cmath>
#include <cstdio>

#include "PixmapDGImage.h"
#include "QORFont.h"
#include "QORPixmap.h"
#include "QORString.h"

std::string RecordingPainter::line(const char* word, std::initializer_list<double> values) {
    std::string s = word;
    for (double v : values) {
        // Adding 0.0 turns a negative zero into a plain one, so -0.0000001 prints as 0 and not as
        // -0. The format keeps six significant digits: 1234567 comes out as 1.23457e+06.
        char buf[32];
        // Rounded to 6 places, so that 7.05 - 0.5 prints as 6.55.
        std::snprintf(buf, sizeof buf, " %.6g", std::round(v * 1e6) / 1e6 + 0.0);
        s += buf;
    }
    return s;
}

void RecordingPainter::device_fill_rectangle(double x, double y, double w, double h) {
    note(line("fill", {x, y, w, h}));
}
void RecordingPainter::set_colour(double r, double g, double b) { note(line("colour", {r, g, b})); }
void RecordingPainter::device_move_to(double x, double y) { note(line("move", {x, y})); }
void RecordingPainter::device_line_to(double x, double y) { note(line("line", {x, y})); }
void RecordingPainter::device_curve_to(double x1, double y1, double x2, double y2, double x3, double y3) {
    note(line("curve", {x1, y1, x2, y2, x3, y3}));
}
void RecordingPainter::string_show(double x, double y, const QORString& text) {
    // A new font is taken up at the next text, as painters that keep font
    // resources take it.
    if (font_changed()) {
        // Clearing the flag here gives one font line per change; later texts in the same font add
        // only their own line.
        clear_font_changed();
        note(line((std::string("font ") + inq_font().face_name()).c_str(), {inq_font().point_size()}));
    }
    note(line("text", {x, y}) + " " + text.c_str());
}

void RecordingPainter::draw_image(double x, double y, QORPixmap& image, int mode) {
    note(line("image", {x, y, double(image.width()), double(image.height()), double(mode)}));
    // The call is noted before this check, so tests that only compare calls need no surface.
    if (!surface) return;
    PixmapDGImage source(&image);
    PixmapDGImage into(surface);
    // The cast alone cuts towards zero; with floor, x = -0.5 lands on pixel -1 instead of 0.
    source.compositeAt(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), into.bitmap());
}

RecordingPainter::RecordingPainter(GraphicCanvas* canvas) : GraphicCanvasPainter(canvas) {}
// Defined here because the header only forward-declares PixmapDGImage, and the unique_ptr needs
// the complete type to delete it.
RecordingPainter::~RecordingPainter() = default;

DGBitmap* RecordingPainter::composite_target(const QORPixmap&, int) {
    if (!composite_straight || !surface) return nullptr;
    // The member keeps the wrapper alive after the return. The next call that gets this far
    // replaces it, so a pointer from an earlier call must not be kept.
    target_ = std::make_unique<PixmapDGImage>(surface);
    return &target_->bitmap();
}

void RecordingPainter::device_stroke_rectangle(double x, double y, double w, double h) {
    if (stroke_rectangles_as_paths) {
        GraphicCanvasPainter::device_stroke_rectangle(x, y, w, h);
        return;
    }
    note(line("stroke_rect", {x, y, w, h}));
}
void RecordingPainter::arc_to(double cx, double cy, double r, double a0, double a1) {
    note(line("arc_to", {cx, cy, r, a0, a1}));
}
void RecordingPainter::arc(double cx, double cy, double r, double a0, double a1) {
    note(line("arc", {cx, cy, r, a0, a1}));
}
void RecordingPainter::set_clip_rect(int x, int y, int w, int h) {
    note(line("clip", {double(x), double(y), double(w), double(h)}));
}
void RecordingPainter::begin_blend(double f) { note(line("blend", {f})); }

std::vector<std::string> RecordingPainter::calls_of(const std::string& word) const {
    std::vector<std::string> out;
    // The whole first word has to match: "stroke" finds a bare "stroke" but not "stroke_rect 0 0 5
    // 5".
    for (const std::string& c : calls)
        if (c.compare(0, word.size(), word) == 0 && (c.size() == word.size() || c[word.size()] == ' '))
            out.push_back(c);
    return out;
}
