// Path records, their construction (arcs as Bezier curves), queries, clipping,
// the path iterator and the path family.
#include <cmath>

#include "PSDevice.h"
#include "PSExec.h"
#include "PSFamilies.h"
#include "PSGState.h"
#include "PSOperator.h"

// Clearing last matters as much as clearing the elements, because moveto and closepath decide by
// it what to do next.
void PSPath::reset() {
    elements.clear();
    has_current_point = false;
    last = 0;
    changed_since_save = changed_since_restore = true;
}

// Calling this twice adds one marker only. With last cleared, a following moveto appends a new
// element and does not overwrite the marker.
void PSPath::end_marker() {
    if (!elements.empty() && elements.back().tag == PS_PATH_END) return;
    elements.push_back(PSPathElement{PS_PATH_END, {}});
    last = 0;
}

// Counts the elements without the end marker, whether or not one is present.
size_t PSPath::drawn_count() const {
    return !elements.empty() && elements.back().tag == PS_PATH_END ? elements.size() - 1 : elements.size();
}

// Keeps a pointer to the path, not a copy, so the path must outlive the iterator.
void ps_path_iterator_init(PSPathIterator& it, const PSPath& path) {
    it.path = &path;
    it.next = 0;
    it.tag = 0;
}

// Returns 0 at the end without advancing, so further calls keep returning 0. An end marker stops
// it just as running out of elements does.
int ps_path_iterator_next(PSPathIterator& it) {
    if (it.path == nullptr || it.next >= it.path->elements.size()) return it.tag = 0;
    const PSPathElement& e = it.path->elements[it.next];
    if (e.tag == PS_PATH_END) return it.tag = 0;
    ++it.next;
    // A curve has three points, a close none, and a move or line one. Entries of points past that
    // number keep values from earlier elements.
    const int n = e.tag == PS_PATH_CURVETO ? 6 : e.tag == PS_PATH_CLOSE ? 0 : 2;
    for (int i = 0; i < n; ++i) it.points[i] = e.p[i];
    return it.tag = e.tag;
}

namespace {

// These constants fit one another: 360 times this factor is about kTwoPi, which is four times
// kQuarter, so a full circle divides into four segments. Changing one alone could leave a tiny
// extra segment.
constexpr double kArcRadians = 0.017453292519666666;
constexpr double kTwoPi = 6.28318530708;
constexpr double kPi = 3.14159265354;
constexpr double kQuarter = 1.57079632677;

inline double num(int i) { return ps_number(ps_args[i]); }
PSPath& path() { return ps_current_gstate().path; }
PSMatrix& ctm() { return ps_current_gstate().ctm; }

// False for NaN too, since comparisons with it fail. The limit lies just below the largest float,
// which is how coordinates are stored.
bool finite_point(double x, double y) { return std::fabs(x) <= 3.4e38 && std::fabs(y) <= 3.4e38; }

// Room for one more element, else a limitcheck.
bool room(PSPath& p) {
    if (p.elements.size() < kPSMaxPathElements) return true;
    ps_error(PS_E_LIMITCHECK);
    return false;
}

// Coordinates are narrowed to float here. Callers must have checked the range and the room first,
// and must update the current point themselves.
void write(PSPath& p, uint8_t tag, const double* pts, int n) {
    PSPathElement e{tag, {}};
    for (int i = 0; i < n; ++i) e.p[i] = static_cast<float>(pts[i]);
    p.elements.push_back(e);
    p.last = tag;
    p.changed_since_save = p.changed_since_restore = true;
}

// Device-space operations, on points already transformed.
bool device_moveto(PSPath& p, double x, double y) {
    if (!finite_point(x, y)) {
        ps_error(PS_E_UNDEFINEDRESULT);
        return false;
    }
    // Consecutive moves collapse into one: 0 0 moveto 5 5 moveto leaves a single element at the
    // second point. Overwriting needs no room, so it works even on a full path.
    if (p.last == PS_PATH_MOVETO && !p.elements.empty()) {
        p.elements.back().p[0] = float(x);
        p.elements.back().p[1] = float(y);
    } else {
        if (!room(p)) return false;
        const double pt[2] = {x, y};
        write(p, PS_PATH_MOVETO, pt, 2);
    }
    // The subpath start is kept beside the current point because closepath returns to it.
    p.cx = p.sx = x;
    p.cy = p.sy = y;
    p.has_current_point = true;
    p.changed_since_save = p.changed_since_restore = true;
    return true;
}

// After a closepath a new subpath starts at the current point.
bool reopen(PSPath& p) {
    if (p.last != PS_PATH_CLOSE) return true;
    if (!room(p)) return false;
    // closepath has already put the current point at the subpath start, so that is where the new
    // one begins.
    const double pt[2] = {p.cx, p.cy};
    write(p, PS_PATH_MOVETO, pt, 2);
    return true;
}

// The tests run before anything is written, so a missing point or a bad coordinate leaves the path
// unchanged.
bool device_lineto(PSPath& p, double x, double y) {
    if (!p.has_current_point) {
        ps_error(PS_E_NOCURRENTPOINT);
        return false;
    }
    if (!finite_point(x, y)) {
        ps_error(PS_E_UNDEFINEDRESULT);
        return false;
    }
    // Room is tested again after reopen, which may have used the last free slot for its own move.
    if (!reopen(p) || !room(p)) return false;
    const double pt[2] = {x, y};
    write(p, PS_PATH_LINETO, pt, 2);
    p.cx = x, p.cy = y;
    return true;
}

// Points are transformed as they are added, so later changes to the current matrix do not move
// what is already in the path.
bool user_moveto(double x, double y) {
    double dx, dy;
    ctm().apply(x, y, dx, dy);
    return device_moveto(path(), dx, dy);
}
bool user_lineto(double x, double y) {
    double dx, dy;
    ctm().apply(x, y, dx, dy);
    return device_lineto(path(), dx, dy);
}
// The matrix is a parameter because arcs pass a rotated copy, while the curve operators pass the
// current one.
bool user_curveto(const PSMatrix& m, const double u[6]) {
    PSPath& p = path();
    if (!p.has_current_point) {
        ps_error(PS_E_NOCURRENTPOINT);
        return false;
    }
    double d[6];
    for (int i = 0; i < 3; ++i) m.apply(u[2 * i], u[2 * i + 1], d[2 * i], d[2 * i + 1]);
    // All three points are tested before the curve is written, so no partly valid curve gets into
    // the path.
    for (int i = 0; i < 3; ++i)
        if (!finite_point(d[2 * i], d[2 * i + 1])) {
            ps_error(PS_E_UNDEFINEDRESULT);
            return false;
        }
    if (!reopen(p) || !room(p)) return false;
    write(p, PS_PATH_CURVETO, d, 6);
    p.cx = d[4], p.cy = d[5];
    return true;
}

// The current point in user space; false after raising the error.
bool current_point_user(double& x, double& y) {
    PSPath& p = path();
    if (!p.has_current_point) {
        ps_error(PS_E_NOCURRENTPOINT);
        return false;
    }
    // The stored point is in device space, so the answer depends on the matrix in force now, and a
    // singular matrix has no answer.
    if (!ctm().apply_inverse(p.cx, p.cy, x, y)) {
        ps_error(PS_E_UNDEFINEDRESULT);
        return false;
    }
    return true;
}

// Builds one Bezier segment symmetric about the x axis, from -theta/2 to theta/2, and turns it by
// half the angle so that it starts on the x axis of w. For a clockwise arc the y flip reverses its
// direction. The start point is not passed on, as it must already be the current point.
void emit_segment(const PSMatrix& w, int d, double r, double theta) {
    PSMatrix m = w;
    m.rotate(d * theta / 2);
    if (d == -1) m.scale_by(1, -1);
    const double x0 = r * std::cos(theta / 2), y0 = r * std::sin(theta / 2);
    double x1 = 0, y1 = 0;
    if (x0 > 0.00001) {
        // These control points make the curve tangent to the circle at its ends and put its middle
        // at distance r. For r = 1 and a quarter turn, x0 = y0 = 0.7071, x1 = 1.0976 and y1 =
        // 0.3166. The guard avoids dividing by a tiny x0, as with a zero radius.
        x1 = (4 * r - x0) / 3;
        y1 = (r * r / x0 - x1) * y0 / x0;
    }
    const double u[6] = {x1, -y1, x1, y1, x0, y0};
    user_curveto(m, u);
}

bool arc_segments(int d, double cx, double cy, double r, double a1, double a2) {
    // The sweep is measured in the direction of travel and then raised by full turns until it is
    // not negative: from 270 to 90 degrees counterclockwise is -180, which becomes 180. Equal
    // angles give zero and draw nothing.
    double sweep = d == 1 ? a2 - a1 : a1 - a2;
    if (!std::isfinite(sweep) || !std::isfinite(r)) {
        ps_error(PS_E_UNDEFINEDRESULT);
        return false;
    }
    // A sweep of millions of turns is not a path anyone draws.
    if (sweep < -kTwoPi * 1000) {
        ps_error(PS_E_LIMITCHECK);
        return false;
    }
    while (sweep < 0) sweep += kTwoPi;
    // Works on a copy, so the current matrix stays as it was. After the move and turn, the circle
    // is centred at the origin and the arc starts on the x axis.
    PSMatrix w = ctm();
    w.translate(cx, cy);
    w.rotate(a1);
    while (sweep > 0) {
        // No segment covers more than a quarter turn, so 135 degrees becomes one segment of 90 and
        // one of 45.
        const double seg = sweep > kQuarter ? kQuarter : sweep;
        // emit_segment returns nothing, so a path that did not grow is the sign that the curve
        // failed.
        const size_t before = path().elements.size();
        emit_segment(w, d, r, seg);
        if (path().elements.size() == before) return false;  // the curve raised an error
        // This turns a full quarter even after a shorter last segment, which has no effect because
        // the loop then ends.
        w.rotate(d * kQuarter);
        sweep -= kQuarter;
    }
    return true;
}

// The start of the arc is joined by a line if there is a current point, and otherwise begins a
// subpath. Either way it becomes the current point that the first segment relies on.
void arc(int d) {
    const double x = num(0), y = num(1), r = num(2);
    const double a1 = num(3) * kArcRadians, a2 = num(4) * kArcRadians;
    const double sx = x + r * std::cos(a1), sy = y + r * std::sin(a1);
    const bool ok = path().has_current_point ? user_lineto(sx, sy) : user_moveto(sx, sy);
    if (ok) arc_segments(d, x, y, r, a1, a2);
}

void op_newpath() { path().reset(); }
void op_currentpoint() {
    double x, y;
    if (!current_point_user(x, y)) return;
    ps_push(ps_make_real(x));
    ps_push(ps_make_real(y));
}
void op_moveto() { user_moveto(num(0), num(1)); }
// The offset is added in user space and the sum transformed again, so it follows the scale and
// rotation in force.
void op_rmoveto() {
    double x, y;
    if (current_point_user(x, y)) user_moveto(x + num(0), y + num(1));
}
void op_lineto() { user_lineto(num(0), num(1)); }
void op_rlineto() {
    double x, y;
    if (current_point_user(x, y)) user_lineto(x + num(0), y + num(1));
}
void op_curveto() {
    const double u[6] = {num(0), num(1), num(2), num(3), num(4), num(5)};
    user_curveto(ctm(), u);
}
void op_rcurveto() {
    double x, y;
    if (!current_point_user(x, y)) return;
    // All three points are relative to the same starting point, not each to the one before.
    const double u[6] = {x + num(0), y + num(1), x + num(2), y + num(3), x + num(4), y + num(5)};
    user_curveto(ctm(), u);
}
void op_arc() { arc(1); }
void op_arcn() { arc(-1); }

// Rounds the corner at (x1, y1). From (0, 0) with corner (10, 0), next point (10, 10) and r = 2,
// the centre is (8, 2), the arc runs from (8, 0) to (10, 2), and those four numbers are pushed.
void op_arcto() {
    double x0, y0;
    if (!current_point_user(x0, y0)) return;
    const double x1 = num(0), y1 = num(1), x2 = num(2), y2 = num(3), r = num(4);
    // These are the directions from the corner back to the current point and on to the next one.
    // The adjustments below bring their difference between -pi and pi, and its sign tells which
    // way the corner turns. In the example it is -pi/2.
    double t1 = std::atan2(y0 - y1, x0 - x1), t2 = std::atan2(y2 - y1, x2 - x1);
    if (!(t1 > 0)) t1 += kTwoPi;
    if (!(t2 > 0)) t2 += kTwoPi;
    double delta = t2 - t1;
    if (!(delta > 0)) delta += kTwoPi;
    if (delta >= kTwoPi) delta -= kTwoPi;
    if (delta >= kPi) delta -= kTwoPi;
    const double s = std::sin(delta / 2);
    // Collinear points have no tangent circle: the corner itself is both tangent points.
    const double ux = x0 - x1, uy = y0 - y1, vx = x2 - x1, vy = y2 - y1;
    // The tolerance grows with both lengths, so the test depends on the angle and not on the size
    // of the drawing. A zero length gives zero on both sides and counts as collinear.
    const double cross = ux * vy - uy * vx, lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
    if (!(std::fabs(cross) > 1e-9 * lengths) || !std::isfinite(r / s)) {
        if (!user_lineto(x1, y1)) return;
        for (double v : {x1, y1, x1, y1}) ps_push(ps_make_real(v));
        return;
    }
    // The centre lies on the bisector of the corner, at r / sin(delta / 2) from it: 2 / 0.7071 =
    // 2.83 in the example.
    const double dist = std::fabs(r / s), tc = t1 + delta / 2;
    const double cx = x1 + dist * std::cos(tc), cy = y1 + dist * std::sin(tc);
    // Seen from the centre, the middle of the arc faces back to the corner, and h is half the
    // arc's angle to either side of it. In the example phi is 315 degrees and h is 45, so the arc
    // runs from 270 to 360.
    const double phi = tc + kPi;
    const double h = delta > 0 ? (delta - kPi) / 2 : (delta + kPi) / 2;
    const double a1 = phi - h, a2 = phi + h;
    const double tx1 = cx + r * std::cos(a1), ty1 = cy + r * std::sin(a1);
    const double tx2 = cx + r * std::cos(a2), ty2 = cy + r * std::sin(a2);
    // The tangent points are pushed only after both the line and the arc succeed, so an error
    // leaves no results.
    if (!user_lineto(tx1, ty1) || !arc_segments(delta >= 0 ? -1 : 1, cx, cy, r, a1, a2)) return;
    for (double v : {tx1, ty1, tx2, ty2}) ps_push(ps_make_real(v));
}

void op_closepath() {
    PSPath& p = path();
    // Closing without a current point, directly after a move, or twice in a row does nothing and
    // raises no error.
    if (!p.has_current_point || p.last == PS_PATH_MOVETO || p.last == PS_PATH_CLOSE) return;
    if (!room(p)) return;
    write(p, PS_PATH_CLOSE, nullptr, 0);
    p.cx = p.sx, p.cy = p.sy;
}

// flattenpath and strokepath leave curves as curves.
void op_leave_path() {}

// Works on the stored device points and maps the two extreme corners back to user space.
void op_pathbbox() {
    PSPath& p = path();
    if (!p.has_current_point) {
        ps_error(PS_E_NOCURRENTPOINT);
        return;
    }
    double minx = 1e30, miny = 1e30, maxx = -1e30, maxy = -1e30;
    for (const PSPathElement& e : p.elements) {
        // A curve contributes its control points as well as its end, so the box contains the curve
        // but may be larger than it.
        const int n = e.tag == PS_PATH_CURVETO ? 3 : (e.tag == PS_PATH_MOVETO || e.tag == PS_PATH_LINETO) ? 1 : 0;
        for (int i = 0; i < n; ++i) {
            minx = std::fmin(minx, e.p[2 * i]), maxx = std::fmax(maxx, e.p[2 * i]);
            miny = std::fmin(miny, e.p[2 * i + 1]), maxy = std::fmax(maxy, e.p[2 * i + 1]);
        }
    }
    double llx, lly, urx, ury;
    // Both corners are mapped before the first push, so a singular matrix leaves no partial
    // result.
    if (!ctm().apply_inverse(minx, miny, llx, lly) || !ctm().apply_inverse(maxx, maxy, urx, ury)) {
        ps_error(PS_E_UNDEFINEDRESULT);
        return;
    }
    for (double v : {llx, lly, urx, ury}) ps_push(ps_make_real(v));
}

void op_pathforall() {
    PSPath& p = path();
    p.mark();
    // The procedures may change or clear the current path while they run, so the loop walks a
    // copy. The matrix is copied for the same reason, and its inverse is computed once for the
    // whole walk.
    const PSPath copy = p;
    PSObject procs[4] = {ps_args[0], ps_args[1], ps_args[2], ps_args[3]};
    PSPin pins[4] = {PSPin(procs[0]), PSPin(procs[1]), PSPin(procs[2]), PSPin(procs[3])};
    PSMatrix m = ctm();
    // The execution stack depth is taken once, before the first procedure runs, and each pass is
    // given this same value.
    const int entry = ps_estack.count;
    PSPathIterator it;
    ps_path_iterator_init(it, copy);
    for (int tag; (tag = ps_path_iterator_next(it)) != 0;) {
        const int n = tag == PS_PATH_CURVETO ? 3 : tag == PS_PATH_CLOSE ? 0 : 1;
        // Room for all coordinates of the element, six for a curve, is checked before the first is
        // pushed.
        if (!ps_ostack.has_room(2 * n)) {
            ps_error(PS_E_STACKOVERFLOW);
            return;
        }
        for (int i = 0; i < n; ++i) {
            double x, y;
            if (!m.apply_inverse(it.points[2 * i], it.points[2 * i + 1], x, y)) {
                ps_error(PS_E_UNDEFINEDRESULT);
                return;
            }
            ps_push(ps_make_real(x));
            ps_push(ps_make_real(y));
        }
        const PSObject& proc = procs[tag == PS_PATH_MOVETO ? 0 : tag == PS_PATH_LINETO ? 1 : tag == PS_PATH_CURVETO ? 2 : 3];
        // A false result ends the walk without raising anything further.
        if (!ps_loop_pass(proc, entry)) return;
    }
}

// The path is copied, so it remains current and can still be painted after clipping. The end
// marker is added to the copy only.
void clip(bool even_odd) {
    PSGState& gs = ps_current_gstate();
    gs.path.mark();
    gs.clip = gs.path;
    gs.clip.end_marker();
    gs.clip_set = true;
    if (even_odd) ps_current_device().eoclip(gs.clip);
    else ps_current_device().clip(gs.clip);
}
void op_clip() { clip(false); }
void op_eoclip() { clip(true); }
void op_initclip() { ps_initclip(); }
void op_clippath() {
    PSGState& gs = ps_current_gstate();
    gs.path = gs.clip;
    // The clip's end marker is not part of the path a program extends.
    if (!gs.path.elements.empty() && gs.path.elements.back().tag == PS_PATH_END) gs.path.elements.pop_back();
    // last must describe the real final element once the marker is gone, because moveto, lineto
    // and closepath choose their action from it.
    gs.path.last = gs.path.elements.empty() ? 0 : gs.path.elements.back().tag;
    gs.path.changed_since_save = gs.path.changed_since_restore = true;
}

}  // namespace

// The helpers below draw into the current path, so the program's path is set aside and put back at
// the end. The rectangle is 612 by 792 units, transformed by the matrix in force at the call.
void ps_initclip() {
    PSGState& gs = ps_current_gstate();
    PSPath saved = std::move(gs.path);
    // A moved-from path still holds its old current point and last tag, so a fresh one is assigned
    // before building.
    gs.path = PSPath();
    const double pts[5][2] = {{0, 0}, {612, 0}, {612, 792}, {0, 792}, {0, 0}};
    user_moveto(pts[0][0], pts[0][1]);
    for (int i = 1; i < 5; ++i) user_lineto(pts[i][0], pts[i][1]);
    op_closepath();
    gs.clip = std::move(gs.path);
    gs.clip.end_marker();
    gs.clip_set = false;
    gs.path = std::move(saved);
}

// These wrappers give native code the same checks, errors and transformation as the operators. A
// false result means the error has already been raised.
bool ps_path_moveto(double x, double y) { return user_moveto(x, y); }
bool ps_path_rmoveto(double dx, double dy) {
    double x, y;
    return current_point_user(x, y) && user_moveto(x + dx, y + dy);
}
bool ps_path_rlineto(double dx, double dy) {
    double x, y;
    return current_point_user(x, y) && user_lineto(x + dx, y + dy);
}
bool ps_path_rcurveto(const double d[6]) {
    double x, y;
    if (!current_point_user(x, y)) return false;
    const double u[6] = {x + d[0], y + d[1], x + d[2], y + d[3], x + d[4], y + d[5]};
    return user_curveto(ctm(), u);
}
bool ps_path_curveto(const double u[6]) { return user_curveto(ctm(), u); }
void ps_path_closepath() { op_closepath(); }
bool ps_path_current_point(double& x, double& y) { return current_point_user(x, y); }
// Takes user coordinates and changes only the current point. No element is added and the subpath
// start stays as it was.
void ps_path_set_current_point(double x, double y) {
    PSPath& p = path();
    ctm().apply(x, y, p.cx, p.cy);
    p.has_current_point = true;
}
// The elements are taken as device coordinates and are not transformed, which suits those
// collected while painting was off. End markers are skipped so that more can follow.
void ps_path_append(const std::vector<PSPathElement>& elements) {
    PSPath& p = path();
    for (const PSPathElement& e : elements) {
        if (e.tag == PS_PATH_END) continue;
        if (!room(p)) return;
        p.elements.push_back(e);
        p.last = e.tag;
        // The subpath start has to be updated before a later close in the same list reads it back.
        if (e.tag == PS_PATH_MOVETO) p.sx = e.p[0], p.sy = e.p[1];
        if (e.tag == PS_PATH_CLOSE) p.cx = p.sx, p.cy = p.sy;
        else p.cx = e.p[e.tag == PS_PATH_CURVETO ? 4 : 0], p.cy = e.p[e.tag == PS_PATH_CURVETO ? 5 : 1];
        p.has_current_point = true;
    }
    p.changed_since_save = p.changed_since_restore = true;
}

// flattenpath and strokepath share one handler that changes nothing. The arc operators take five
// numbers, with the two angles last and in degrees.
bool ps_register_paths() {
    bool ok = true;
    ok &= add_op("newpath", op_newpath, 0);
    ok &= add_op("currentpoint", op_currentpoint, 0);
    ok &= add_op("moveto", op_moveto, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("rmoveto", op_rmoveto, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("lineto", op_lineto, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("rlineto", op_rlineto, 2, PS_NUMBER, PS_NUMBER);
    ok &= add_op("curveto", op_curveto, 6, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER);
    ok &= add_op("rcurveto", op_rcurveto, 6, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER);
    ok &= add_op("arc", op_arc, 5, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER);
    ok &= add_op("arcn", op_arcn, 5, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER);
    ok &= add_op("arcto", op_arcto, 5, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER, PS_NUMBER);
    ok &= add_op("closepath", op_closepath, 0);
    ok &= add_op("flattenpath", op_leave_path, 0);
    ok &= add_op("strokepath", op_leave_path, 0);
    ok &= add_op("pathbbox", op_pathbbox, 0);
    ok &= add_op("pathforall", op_pathforall, 4, PS_PROC, PS_PROC, PS_PROC, PS_PROC);
    ok &= add_op("clip", op_clip, 0);
    ok &= add_op("eoclip", op_eoclip, 0);
    ok &= add_op("initclip", op_initclip, 0);
    ok &= add_op("clippath", op_clippath, 0);
    return ok;
}
