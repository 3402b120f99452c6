/*
 * Sets up a one-track sheet for tests and turns the painter's recorded text calls back into
 * shapes. TrackSheet wires the column and its view together, draw() paints and parses the record,
 * and frame_at_height() maps a shape's centre to its frame row.
 */
#include "ColumnTypeTestSupport.h"

#include <cmath>
#include <sstream>

#include "SampleViews.h"

double Shape::cx() const {
    // Without points the two extremes cancel and the centre is 0.
    double lo = 1e9, hi = -1e9;
    for (const Vector2& p : points) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
    return 0.5 * (lo + hi);
}

double Shape::cy() const {
    double lo = 1e9, hi = -1e9;
    for (const Vector2& p : points) lo = std::min(lo, p.y), hi = std::max(hi, p.y);
    return 0.5 * (lo + hi);
}

std::vector<Shape> shapes_of(const RecordingPainter& p) {
    std::vector<Shape> out;
    // A colour call applies to the shapes after it, so the last colour is carried over from line
    // to line.
    double r = 0, g = 0, b = 0;
    std::vector<Vector2> path;
    for (const std::string& line : p.calls) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        double x = 0, y = 0, w = 0, h = 0;
        if (word == "colour") in >> r >> g >> b;
        else if (word == "move" || word == "line") {
            in >> x >> y;
            path.emplace_back(x, y);
        } else if (word == "fill_path" || word == "stroke") {
            out.push_back(Shape{word == "fill_path" ? "filled" : "stroked", r, g, b, path, ""});
            path.clear();
        } else if (word == "fill" || word == "stroke_rect") {
            in >> x >> y >> w >> h;
            out.push_back(Shape{word == "fill" ? "rect" : "frame", r, g, b, {Vector2(x, y), Vector2(x + w, y + h)}, ""});
        } else if (word == "text") {
            in >> x >> y;
            std::string t;
            std::getline(in, t);
            // The rest of the line starts with the separating space: "text 5 7 ON" leaves " ON",
            // cut to "ON".
            out.push_back(Shape{"text", r, g, b, {Vector2(x, y)}, t.empty() ? t : t.substr(1)});
        }
    }
    return out;
}

TrackSheet::TrackSheet(SubColumn* t, int frames, double height) : s(frames, 1, height, 300.0), track(t) {
    // What the program registers at start-up.
    register_on_off_key_cell_view();
    track->make_header_cells();
    s.column(0).add_sub_column(track, nullptr);
    track->adopt_frame_count(frames);
    s.view(0).add_child_for(track, true);
    view = SubColumnView::view_of(track);
    refresh();
}

void TrackSheet::refresh() {
    if (view != nullptr) view->attach_cell_views();
    s.relayout();
}

std::vector<Shape> TrackSheet::draw() {
    s.draw();
    return shapes_of(*s.painter);
}

QORRectangle TrackSheet::row(int frame) const {
    QORRectangle r;
    view->inq_row_rect(r, frame);
    return r;
}

int TrackSheet::frame_at_height(double y) const {
    const double h = view->inq_row_height();
    for (int f = 1; f <= view->inq_frame_count() + view->inq_trailing_rows(); ++f) {
        const QORRectangle r = row(f);
        // The comparison is strict, so a height on the border between two rows matches neither:
        // with rows 20 high and a centre at 100, 109 matches and 110 does not.
        if (std::abs(0.5 * (r.min_y() + r.max_y()) - y) < 0.5 * h) return f;
    }
    return 0;
}
