/*
 * Turns mouse work on a multiplane diagram into numeric key edits for the camera, the depth layers
 * and the translation nodes. Depth runs along x, while y is north in Side and negated east in Top.
 * Glyphs load their values from their node at the diagram's frame. A drag writes unfiled keys from
 * the last value written, and release writes a filed key from the value held before the gesture,
 * so one undo spans the whole move. The camera glyph needs a hit test before press, because the
 * test chooses the handle.
 */
#include "MPWindowGlyphs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CNodeAffineNodes.h"
#include "MultiplaneNodes.h"
#include "NumericKeyEdit.h"
#include "NumericSubColumn.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kOneDegree = kPi / 180.0;
constexpr double kStep = 0.001;
constexpr double kClamp = 0.1;

// Squares the cross product and divides by the squared length, so direction need not be a unit
// vector but must not be zero. For (3, 0) against direction (1, 1) from the origin this gives 9 /
// 2 = 4.5. The line is infinite both ways, so the caller rules out points behind the origin.
double squared_distance_to_line(const Vector2& p, const Vector2& o, const Vector2& direction) {
    const double len2 = direction.x * direction.x + direction.y * direction.y;
    const double dx = p.x - o.x, dy = p.y - o.y;
    const double c = dx * direction.y - dy * direction.x;
    return c * c / len2;
}

}  // namespace

// ---- camera ----

MPCameraGlyph::MPCameraGlyph(MPDiagram& diagram, CNodeMPCamera& camera) : diagram_(diagram), camera_(camera) {
    refresh();
}

NumericSubColumn* MPCameraGlyph::side_track() const {
    return diagram_.view == MPDiagram::kSide ? camera_.north_track() : camera_.east_track();
}

void MPCameraGlyph::refresh() {
    const int f = diagram_.frame;
    depth_ = committed_depth_ = camera_.depth_at(f);
    side_ = committed_side_ = diagram_.view == MPDiagram::kSide ? camera_.north_at(f) : camera_.east_at(f);
    // Only the size of the angle is kept, because the track stores it negative: 90 degrees is
    // written as -90. The one-degree floor matches the one in lens_for().
    lens_ = committed_lens_ = std::max(std::fabs(camera_.lens_angle_at(f)), kOneDegree);
}

QORRectangle MPCameraGlyph::body() const {
    const Vector2 o = origin();
    const double half = diagram_.view == MPDiagram::kSide ? 25 : 15;
    return QORRectangle(Vector2(o.x - 100, o.y - half), Vector2(o.x, o.y + half));
}

// Besides measuring, this records the handle, ray and anchor that press() and the drag then use.
// While dragging it returns before touching them, so the gesture keeps its handle.
double MPCameraGlyph::hit_distance(const Vector2& p) {
    if (dragging_) return -1;
    const QORRectangle b = body();
    const double body = p.x >= b.min_x() && p.x <= b.max_x() && p.y >= b.min_y() && p.y <= b.max_y() ? 0.1 : kMissed;
    const Vector2 o = origin();
    double lens = kMissed;
    int ray = 1;
    if (p.x > o.x) {
        double t = std::tan(lens_ / 2);
        // The lens angle spans the width, which Top shows directly. Side shows the height, so the
        // slope is divided by the aspect here and multiplied back in lens_for().
        if (diagram_.view == MPDiagram::kSide) t /= diagram_.aspect;
        ray = p.y > o.y ? 1 : 2;
        lens = squared_distance_to_line(p, o, Vector2(1, ray == 1 ? t : -t));
    }
    if (body < kMissed && body < lens) {
        handle_ = kBody;
        return 0.1;
    }
    if (lens >= kMissed) {
        handle_ = kNone;
        return kMissed;
    }
    handle_ = kLens;
    ray_ = ray;
    anchor_ = last_anchor_ = p;
    return lens;
}

bool MPCameraGlyph::press(bool control) {
    dragging_ = true;
    if (control && handle_ == kBody) handle_ = kPosition;
    return true;
}

double MPCameraGlyph::lens_for(const Matrix44& drag) const {
    const Vector2 o = start_origin();
    const Vector2 a = project_point(drag, anchor_);
    const double dx = std::max(a.x - o.x, kClamp);
    double dy = ray_ == 1 ? std::max(a.y - o.y, kClamp) : std::min(a.y - o.y, -kClamp);
    if (diagram_.view == MPDiagram::kSide) dy *= diagram_.aspect;
    return std::max(2 * std::atan(std::fabs(dy) / dx), kOneDegree);
}

void MPCameraGlyph::write(NumericSubColumn* track, double old_value, double new_value, bool file,
                          const char* message) {
    set_numeric_key_undoable(track, diagram_.frame, old_value, new_value, file, message);
}

void MPCameraGlyph::drag(const Matrix44* drag) {
    if (drag == nullptr) {
        // Without a matrix the displayed values return to the last committed ones.
        depth_ = committed_depth_;
        side_ = committed_side_;
        lens_ = committed_lens_;
        return;
    }
    // Holds off MultiplaneView::update(), whose rebuild would destroy this glyph in mid-drag.
    diagram_.hold = true;
    const Vector2 carried = project_point(*drag, start_origin());
    switch (handle_) {
    case kBody:
        if (std::fabs(carried.x - depth_) > kStep) {
            write(camera_.depth_track(), depth_, carried.x, false, "");
            depth_ = carried.x;
        }
        break;
    case kLens: {
        const Vector2 a = project_point(*drag, anchor_);
        // The threshold is measured on the anchor's travel in the diagram, not on the angle, which
        // may stay clamped while the pointer moves.
        if (std::hypot(a.x - last_anchor_.x, a.y - last_anchor_.y) > kStep) {
            const double next = lens_for(*drag);
            write(camera_.lens_angle_track(), -lens_ * 180 / kPi, -next * 180 / kPi, false, "");
            lens_ = next;
            last_anchor_ = a;
        }
        break;
    }
    case kPosition: {
        const double next = diagram_.view == MPDiagram::kSide ? carried.y : -carried.y;
        if (std::fabs(next - side_) > kStep) {
            write(side_track(), side_, next, false, "");
            side_ = next;
        }
        break;
    }
    default:
        break;
    }
}

void MPCameraGlyph::release(const Matrix44* drag) {
    diagram_.hold = false;
    dragging_ = false;
    if (drag == nullptr) return;
    const Vector2 carried = project_point(*drag, start_origin());
    switch (handle_) {
    case kBody:
        // The old value is the committed one, not the last live write, so undo returns to the
        // depth before the press.
        write(camera_.depth_track(), committed_depth_, carried.x, true, "multiplane/UndoCameraDepth");
        depth_ = committed_depth_ = carried.x;
        break;
    case kLens:
        lens_ = lens_for(*drag);
        write(camera_.lens_angle_track(), -committed_lens_ * 180 / kPi, -lens_ * 180 / kPi, true,
              "multiplane/UndoLensAngle");
        committed_lens_ = lens_;
        break;
    case kPosition:
        side_ = diagram_.view == MPDiagram::kSide ? carried.y : -carried.y;
        write(side_track(), committed_side_, side_, true, "multiplane/UndoCameraPisition");
        committed_side_ = side_;
        break;
    default:
        break;
    }
}

// ---- layer ----

MPLayerGlyph::MPLayerGlyph(MPDiagram& diagram, CNodeDepth& node, const QORRectangle& extent)
    : diagram_(diagram), node_(node), extent_(extent) {
    refresh();
}

void MPLayerGlyph::refresh() {
    depth_ = written_ = node_.depth_at(diagram_.frame);
    const bool side = diagram_.view == MPDiagram::kSide;
    half_ = (side ? extent_.height() : extent_.width()) / 2;
    // East is negated in Top to match the camera's sideways axis there.
    centre_ = side ? extent_.centre().y : -extent_.centre().x;
}

double MPLayerGlyph::hit_distance(const Vector2& p) const {
    if (dragging_) return -1;
    // The segment from (z, c - h) to (z, c + h).
    const double length = 2 * half_;
    // Written as a negation so that a NaN length misses as well as a zero or negative one.
    if (!(length > 0)) return kMissed;
    const double t = (p.y - (centre_ - half_)) / length;
    if (!(t > 0 && t < 1)) return kMissed;
    const double dx = p.x - depth_;
    return std::min(dx * dx, kMissed);
}

void MPLayerGlyph::drag(const Matrix44& drag) {
    // Only x of the carried point counts, so sideways motion is ignored. depth_ stays at its
    // starting value until release because each matrix is applied to it afresh; written_ follows
    // the live writes.
    const double next = project_point(drag, Vector2(depth_, 0)).x;
    if (std::fabs(next - written_) > kStep) {
        set_numeric_key_undoable(node_.depth_track(), diagram_.frame, written_, next, false, "");
        written_ = next;
    }
}

void MPLayerGlyph::release(const Matrix44& drag) {
    dragging_ = false;
    const double next = project_point(drag, Vector2(depth_, 0)).x;
    set_numeric_key_undoable(node_.depth_track(), diagram_.frame, depth_, next, true, "multiplane/UndoDepth");
    depth_ = written_ = next;
}

// ---- translation handle ----

MPTranslateGlyph::MPTranslateGlyph(MPDiagram& diagram, CNodeTranslate& node, const MPLayerGlyph* layer)
    : diagram_(diagram), node_(node), layer_(layer) {
    const char* name = node.class_name();
    // The exact class name is compared because the one-axis nodes are also CNodeTranslate objects
    // and a cast would accept them.
    two_axis_ = std::strcmp(name, "CNodeTranslate") == 0 || std::strcmp(name, "CNodeTransform") == 0;
    east_west_ = dynamic_cast<CNodeEWTranslate*>(&node) != nullptr;
    translation_ = start_ = node_.position_at(diagram_.frame);
}

bool MPTranslateGlyph::pickable() const {
    if (two_axis_) return true;
    return diagram_.view == MPDiagram::kTop ? east_west_ : !east_west_;
}

double MPTranslateGlyph::hit_distance(const Vector2& p) const {
    if (!pickable() || layer_ == nullptr) return -1;
    return layer_->hit_distance(p);
}

// Reads the node again, since release() leaves start_ alone and the next move is measured from it.
void MPTranslateGlyph::press() { start_ = translation_ = node_.position_at(diagram_.frame); }

Vector2 MPTranslateGlyph::moved(double dy) const {
    return diagram_.view == MPDiagram::kSide ? Vector2(start_.x, start_.y + dy) : Vector2(start_.x - dy, start_.y);
}

void MPTranslateGlyph::write(const Vector2& to, bool file) {
    // One-axis nodes keep their coordinate in sub-column 1.
    if (two_axis_) return;
    const double from = east_west_ ? translation_.x : translation_.y;
    const double value = east_west_ ? to.x : to.y;
    // A live write starts from the last value written, a filed one from the press. Dragging by 4
    // and releasing at 6 from 0 files 0 to 6, not 4 to 6.
    set_numeric_key_undoable(node_.get_sub_column(1), diagram_.frame, file ? (east_west_ ? start_.x : start_.y) : from,
                             value, file, file ? "multiplane/UndoMove" : "");
    translation_ = to;
}

void MPTranslateGlyph::drag(double dy) { write(moved(dy), false); }
void MPTranslateGlyph::release(double dy) { write(moved(dy), true); }
