// One drag transform given by a start point, a current point, a pin and a
// mode; each dragged glyph turns it into a matrix in its own coordinates.
#pragma once
#include "Matrix.h"
#include "QORObject.h"
#include "Rectangle.h"
#include "Vector.h"

class GlyphCanvas;

class GlyphDragRecord : public QORObject {
public:
    enum Mode { kNone = 0, kTranslate, kRotate, kMirror, kUniformScale, kDirectionalScale, kAreaScale };

    GlyphDragRecord() = default;
    ~GlyphDragRecord() override = default;

    // Both in canvas coordinates.
    void set_points(const Vector2& start, const Vector2& current);
    void set_translate() { mode_ = kTranslate; }
    void set_rotate(const Vector2& pin) { set_pinned(kRotate, pin); }
    void set_mirror(const Vector2& pin) { set_pinned(kMirror, pin); }
    void set_uniform_scale(const Vector2& pin) { set_pinned(kUniformScale, pin); }
    void set_directional_scale(const Vector2& pin) { set_pinned(kDirectionalScale, pin); }
    void set_area_scale(const Vector2& pin) { set_pinned(kAreaScale, pin); }
    // Replaces the pointer direction in the mirror and directional scalings.
    void set_fixed_angle(double angle, bool use) {
        fixed_angle_ = angle;
        use_fixed_angle_ = use ? 1 : 0;
    }
    void set_rectangle(const QORRectangle& r) { rectangle_ = r; }

    // The transform in the cursor's local coordinates; the identity in mode 0
    // and for a scaling whose start point is the pin.
    Matrix44 matrix_for(GlyphCanvas& cursor) const;

    Vector2 inq_start() const { return start_; }
    Vector2 inq_current() const { return current_; }
    Vector2 inq_pin() const { return pin_; }
    int inq_mode() const { return mode_; }
    const QORRectangle& inq_rectangle() const { return rectangle_; }

private:
    void set_pinned(int mode, const Vector2& pin) {
        pin_ = pin;
        mode_ = mode;
    }

    Vector2 start_;
    Vector2 current_;
    Vector2 pin_;
    int mode_ = kNone;
    QORRectangle rectangle_;
    double fixed_angle_ = 0.0;
    int use_fixed_angle_ = 0;
};
