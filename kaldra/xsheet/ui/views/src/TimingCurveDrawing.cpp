/*
 * Plots a curve over frame rows as one stroked path, with frames setting y, values setting x, and
 * short ticks at regular frames.
 */
#include "TimingCurveDrawing.h"

#include <algorithm>

#include "Fairing.h"
#include "GraphicCanvasPainter.h"

void draw_timing_curve(GraphicCanvasPainter& p, const Fairing& curve, const QORRectangle& area, double row_height,
                       int start, int step, int sampling) {
    const int n = curve.length();
    if (n <= 0 || row_height <= 0.0 || area.width() <= 2.0) return;
    const int every = std::max(1, step) * std::max(1, sampling);
    const double left = area.min_x() + 1.0, span = area.width() - 2.0;
    bool first = true;
    for (int k = std::max(start, 0); k <= n; ++k) {
        // Points sit at row centres: with start 5 and rows 20 high, frame 6 lies 30 below max_y.
        const double y = area.max_y() - (k - start + 0.5) * row_height;
        if (y < area.min_y()) break;
        const double v = std::clamp(curve.inq_value(k), 0.0, 1.0);
        const double x = left + v * span;
        if (first) p.move_to(x, y);
        else p.line_to(x, y);
        first = false;
        if (k % every == 0) {
            p.move_to(x - 2.0, y);
            p.line_to(x + 2.0, y);
            // Go back to the curve, or the next segment would begin at the tick's right end.
            p.move_to(x, y);
        }
    }
    if (!first) p.stroke_path();
}
