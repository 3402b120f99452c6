// The point symbols of the painter base: small shapes in device pixels
// around a world point.
#include <cmath>
#include <initializer_list>

#include "GraphicCanvasPainter.h"

namespace {
struct Offset {
    int dx, dy;
};

// Draws shapes around one device point through a painter it does not own. chain only adds to the
// path, so its callers must end with a stroke or a fill, or the lines would run into the next
// shape.
class SymbolPen {
public:
    SymbolPen(GraphicCanvasPainter& p, double x, double y) : p_(p), x_(x), y_(y) {}

    // One sub-path through the offsets' pixel centres.
    void chain(std::initializer_list<Offset> points) {
        bool first = true;
        for (const Offset& o : points) {
            // Truncated to whole pixels: with x at 12.05, an offset of -5 gives 7.05 and so column
            // 7, whose centre the line then passes through.
            const IntVector2 at(static_cast<int>(x_ + o.dx), static_cast<int>(y_ + o.dy));
            if (first)
                p_.move_to_pixel(at);
            else
                p_.line_to_pixel(at);
            first = false;
        }
    }
    void circle(double r, double ox = 0.0, double oy = 0.0) {
        p_.arc(x_ + ox, y_ + oy, r, 0.0, 360.0);
        p_.stroke_path();
    }
    void disc(double r, double ox = 0.0, double oy = 0.0) {
        p_.arc(x_ + ox, y_ + oy, r, 0.0, 360.0);
        p_.fill_path();
    }
    // Reaches 4 to either side, 3 below and 5 above the point; its corners are not snapped to
    // pixel centres as those in chain are.
    void square() { p_.device_stroke_rectangle(x_ - 4, y_ - 3, 8, 8); }
    // Four separate lines that nearly enclose a small box; each chain begins with a move, so one
    // stroke draws them unconnected.
    void ticks() {
        chain({{-2, -1}, {-2, 2}});
        chain({{-1, 2}, {1, 2}});
        chain({{2, 2}, {2, 0}});
        chain({{1, -1}, {-1, -1}});
        p_.stroke_path();
    }
    void diamond() {
        // The chain ends on its first offset, so the path needs no closing; the tips at top and
        // bottom are flat, from -1 to 0.
        chain({{-5, 0}, {-1, 5}, {0, 5}, {5, 0}, {0, -5}, {-1, -5}, {-5, 0}});
        p_.stroke_path();
    }
    void brackets() {
        chain({{-5, 2}, {-5, 5}, {-3, 5}});
        chain({{2, 5}, {5, 5}, {5, 2}});
        chain({{5, -3}, {5, -5}, {2, -5}});
        chain({{-3, -5}, {-5, -5}, {-5, -3}});
        p_.stroke_path();
    }
    // Both forms share the edge from -5 to 5 on the point's own row; the third corner is at the
    // upper left or the lower right.
    void triangle(bool upper, bool fill) {
        if (upper)
            chain({{-5, 0}, {-5, 5}, {5, 0}});
        else
            chain({{5, 0}, {5, -5}, {-5, 0}});
        p_.close_path();
        if (fill)
            p_.fill_path();
        else
            p_.stroke_path();
    }
    void cross() {
        chain({{-5, 0}, {5, 0}});
        p_.close_path();
        p_.stroke_path();
        chain({{0, -5}, {0, 5}});
        p_.close_path();
        p_.stroke_path();
    }
    void fill(double dx, double dy, double w, double h) { p_.device_fill_rectangle(x_ + dx, y_ + dy, w, h); }

private:
    GraphicCanvasPainter& p_;
    double x_, y_;
};
}  // namespace

// Letters outside a to w draw nothing. Only the point is mapped from the world, so symbols keep
// their pixel size at every zoom.
void GraphicCanvasPainter::draw_symbol(double x, double y, char letter) {
    if (letter < 'a' || letter > 'w') return;
    double dx, dy;
    nudged_device_point(x, y, dx, dy);
    // Whole-number coordinates move off the pixel edge, as the centred boxes do.
    if (std::floor(dx + 0.1) == dx) dx += 0.05;
    if (std::floor(dy + 0.1) == dy) dy -= 0.05;
    SymbolPen pen(*this, dx, dy);
    switch (letter) {
    case 'a': pen.circle(1.5); break;
    case 'b': pen.disc(1.5); break;
    case 'c': pen.circle(2.5); break;
    case 'd': pen.disc(2.5); break;
    case 'e': pen.circle(3.7); break;
    case 'f': pen.disc(3.5); break;
    case 'g':
        pen.square();
        pen.ticks();
        break;
    case 'h':
        pen.square();
        pen.disc(2.0, 0.5, 0.5);
        break;
    case 'i':
        pen.circle(4.5, 0.5, 0.5);
        pen.ticks();
        break;
    case 'j':
        pen.circle(4.5, 0.5, 0.5);
        pen.disc(2.0, 0.5, 0.5);
        break;
    case 'k':
        pen.diamond();
        pen.circle(1.7);
        break;
    case 'l':
        pen.diamond();
        pen.disc(1.7);
        break;
    case 'm':
        pen.brackets();
        pen.circle(2.5);
        break;
    case 'n':
        pen.brackets();
        pen.disc(1.7);
        break;
    case 'o': pen.disc(0.75); break;
    case 'p': pen.triangle(true, true); break;
    case 'q': pen.triangle(false, true); break;
    case 'r': pen.triangle(true, false); break;
    case 's': pen.triangle(false, false); break;
    case 't':
        pen.square();
        pen.fill(-2, -0.5, 4.5, 2.4);
        break;
    case 'u':
        pen.square();
        // The two fills meet at offset 0 without overlapping and form an L: a column 4 high on the
        // left and a foot 1.5 high on the right.
        pen.fill(-2, -1.5, 2, 4);
        pen.fill(0, -1.5, 2.5, 1.5);
        break;
    case 'v':
        // The block spans -4 to 4.8, so the ends of the cross, at -5 and 5, show beyond it.
        pen.fill(-4, -4, 8.8, 8.8);
        pen.cross();
        break;
    case 'w': pen.cross(); break;
    default: break;
    }
}
