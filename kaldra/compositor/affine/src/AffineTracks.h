// The tracks of the transform nodes that their own classes do not build yet:
// Move (an x, y pair) and the on/off Flip. Node code makes and reads them only
// through these functions, so the track classes can change in one place.
#pragma once
#include <cmath>

#include "Matrix.h"
#include "NumericSubColumn.h"
#include "SubColumn.h"
#include "Vector.h"

namespace affine_tracks {

constexpr double kPi = 3.141592653589793;
inline double radians(double degrees) { return degrees * kPi * (1.0 / 180.0); }

// The x, y position track.
inline SubColumn* make_move_track() { return new NumericTSubColumn(); }
inline Vector2 move_position_at(SubColumn* track, int frame) {
    auto* t = dynamic_cast<NumericSubColumn*>(track);
    if (t == nullptr) return Vector2(0, 0);
    return Vector2(t->value(0, frame), t->components() > 1 ? t->value(1, frame) : 0.0);
}

// The on/off track: on where a cell governs the frame.
inline SubColumn* make_flip_track() { return new SubColumn(); }
inline bool is_on(SubColumn* track, int frame) { return track != nullptr && track->cell_at(frame) != nullptr; }

inline Matrix33 scale33(double a, double b) { return Matrix33(a, 0, 0, 0, b, 0, 0, 0, 1); }
inline Matrix33 rotation33(double t) {
    const double c = std::cos(t), s = std::sin(t);
    return Matrix33(c, -s, 0, s, c, 0, 0, 0, 1);
}
inline Matrix33 translation33(double x, double y) { return Matrix33(1, 0, x, 0, 1, y, 0, 0, 1); }

}  // namespace affine_tracks

// The definitions AFFINE_NODE_DECLARE declares.
#define AFFINE_NODE_DEFINE(X)                                                   \
    namespace {                                                                 \
    ClassDescriptor*& descriptor_slot_##X() {                                   \
        static ClassDescriptor* d = nullptr;                                    \
        return d;                                                               \
    }                                                                           \
    }                                                                           \
    ClassDescriptor* X::descriptor() { return descriptor_slot_##X(); }          \
    void X::set_descriptor(ClassDescriptor* d) { descriptor_slot_##X() = d; }   \
    QORObject* X::read_function(QORIStream& in) { return new (std::nothrow) X(in); } \
    const char* X::class_name() const { return #X; }                            \
    void X::store_class_name(QOROStream& out) const { qor_write_plain(out, #X); } \
    int X::type_id() const {                                                    \
        static const int id = cdata_type_id(#X);                                \
        return id;                                                              \
    }
