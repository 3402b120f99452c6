// Cuts a straight piece of a fill outline to the neighbourhood of the image
// before it becomes fixed point: parts above or below the rows are cut off and
// parts left or right of the columns are laid along a column just outside the
// image, which changes no pixel (a crossing left of the image counts the same
// anywhere left of it) and keeps hostile coordinates out of the edge tables.
#pragma once
#include <utility>
#include <cmath>

struct ClipBox {
    double x0, y0, x1, y1;
};

// The general cut, for any piece.
template <class Out>
void clip_piece_across(const ClipBox& box, double ax, double ay, double bx, double by, Out&& out) {
    if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
    if ((ay < box.y0 && by < box.y0) || (ay > box.y1 && by > box.y1)) return;
    auto cut = [](double& px, double& py, double qx, double qy, double y) {
        px = px + (qx - px) * ((y - py) / (qy - py));
        py = y;
    };
    if (ay < box.y0) cut(ax, ay, bx, by, box.y0);
    if (by < box.y0) cut(bx, by, ax, ay, box.y0);
    if (ay > box.y1) cut(ax, ay, bx, by, box.y1);
    if (by > box.y1) cut(bx, by, ax, ay, box.y1);
    double ts[4] = {0.0, 1.0, 0.0, 0.0};
    int n = 2;
    for (double xc : {box.x0, box.x1})
        if ((ax - xc) * (bx - xc) < 0) ts[n++] = (xc - ax) / (bx - ax);
    for (int i = 2; i < n; ++i)
        for (int j = i; j > 0 && ts[j - 1] > ts[j]; --j) std::swap(ts[j - 1], ts[j]);
    for (int i = 0; i + 1 < n; ++i) {
        double px = i == 0 ? ax : ax + (bx - ax) * ts[i], py = i == 0 ? ay : ay + (by - ay) * ts[i];
        double qx = i + 2 == n ? bx : ax + (bx - ax) * ts[i + 1], qy = i + 2 == n ? by : ay + (by - ay) * ts[i + 1];
        const double mid = 0.5 * (px + qx);
        if (mid < box.x0) px = qx = box.x0;
        if (mid > box.x1) px = qx = box.x1;
        out(px, py, qx, qy);
    }
}

// A piece inside the box (closed; most pieces) goes out whole, as the general
// cut would give it, without its tests.
template <class Out>
void clip_piece(const ClipBox& box, double ax, double ay, double bx, double by, Out&& out) {
    if (ax >= box.x0 && ax <= box.x1 && bx >= box.x0 && bx <= box.x1 && ay >= box.y0 && ay <= box.y1 &&
        by >= box.y0 && by <= box.y1) {
        out(ax, ay, bx, by);
        return;
    }
    clip_piece_across(box, ax, ay, bx, by, out);
}
