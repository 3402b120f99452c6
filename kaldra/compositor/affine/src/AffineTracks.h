// What the transform-node classes share: angles in radians, the 3x3 matrices
// they are built from, and the Move track of the moving members with the
// upgrade of older scenes' separate x and y tracks.
#pragma once
#include <cmath>

#include "Matrix.h"
#include "MoveColumn.h"
#include "Vector.h"
#include "XSNode.h"

namespace affine_tracks {

constexpr double kPi = 3.141592653589793;
inline double radians(double degrees) { return degrees * kPi * (1.0 / 180.0); }

inline MoveColumn* move_column(const XSNode& node, int number) {
    return dynamic_cast<MoveColumn*>(node.get_sub_column(number));
}
inline Vector2 move_position_at(MoveColumn* track, int frame) {
    return track != nullptr ? track->position(frame) : Vector2(0, 0);
}
inline void add_move_track(XSNode& node, int number) { node.add_sub_column(number, new MoveColumn(), "Move"); }

// A node bound without its Move track gets one, which takes over the tracks
// older scenes kept the position in: 1 and 2 (x, y), or 1 alone.
inline void upgrade_move_track(XSNode& node, int number, bool adopt_second) {
    if (node.get_sub_column(number) != nullptr || node.column() == nullptr) return;
    SubColumn* x = node.get_sub_column(1);
    SubColumn* y = adopt_second && x != nullptr ? node.get_sub_column(2) : nullptr;
    if (x != nullptr) node.column()->remove_sub_column(x);
    if (y != nullptr) node.column()->remove_sub_column(y);
    add_move_track(node, number);
    MoveColumn* move = move_column(node, number);
    if (x != nullptr && move != nullptr) move->adopt(x, y);
}

inline Matrix33 scale33(double a, double b) { return Matrix33(a, 0, 0, 0, b, 0, 0, 0, 1); }
inline Matrix33 rotation33(double t) {
    const double c = std::cos(t), s = std::sin(t);
    return Matrix33(c, -s, 0, s, c, 0, 0, 0, 1);
}
inline Matrix33 translation33(double x, double y) { return Matrix33(1, 0, x, 0, 1, y, 0, 0, 1); }

}  // namespace affine_tracks
