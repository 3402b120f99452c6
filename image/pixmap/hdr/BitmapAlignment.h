// Where a scanned or loaded bitmap sits in the scene: its resolution, the scene
// position of its reference point, a name, two offsets and a rotation, and the
// affine map from bitmap pixels to scene units (60 per inch) that follows.
// Painted drawings keep their registration in it.
#pragma once
#include "Matrix.h"
#include "QORObject.h"
#include "QORString.h"
#include "Vector.h"

class TransformOb;

class BitmapAlignment : public QORObject {
    QOR_DECLARE_CLASS(BitmapAlignment)
public:
    // dpi -1 (undefined), ratio 1, position (0, 0), name "Unknown", no offsets, angle 0.
    BitmapAlignment();
    // Ratio 1; the angle is brought into -pi..pi.
    BitmapAlignment(double dpi, const Vector2& position, const char* name, double vertical_offset,
                    double horizontal_offset, double angle);
    BitmapAlignment(const BitmapAlignment&) = default;
    BitmapAlignment& operator=(const BitmapAlignment&) = default;
    // Streams of version 121 or below hold the horizontal offset as an integer.
    explicit BitmapAlignment(QORIStream& in);

    // Raises the stream's version to at least 122.
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    // position - (0, vertical offset).
    Vector2 base_point() const;
    // base_point + (480 x horizontal offset, 0).
    Vector2 scene_point() const;
    // Moves the position so that scene_point answers p.
    void set_scene_point(const Vector2& p);
    double pixels_to_units_factor() const { return dpi_ / 60.0; }
    // Rotation by the angle with a uniform scale of 60 / dpi; its inverse when
    // asked (unchanged when it has none).
    Matrix22 linear_part(bool invert) const;
    // The whole map as a matrix: linear part and scene_point as translation.
    Matrix33 matrix(bool invert) const;
    // The map (or its inverse) is applied before the transform's own: the
    // transform becomes "alignment first, then transform".
    void append_transform(TransformOb& transform, bool invert) const;

    double dpi() const { return dpi_; }
    double ratio() const { return ratio_; }
    const Vector2& position() const { return position_; }
    const QORString& name() const { return name_; }
    double vertical_offset() const { return vertical_offset_; }
    double horizontal_offset() const { return horizontal_offset_; }
    double angle() const { return angle_; }
    void set_dpi(double dpi) { dpi_ = dpi; }
    void set_ratio(double r) { ratio_ = r; }
    void set_position(const Vector2& p) { position_ = p; }
    void set_name(const char* name) { name_ = name; }
    void set_vertical_offset(double v) { vertical_offset_ = v; }
    void set_horizontal_offset(double h) { horizontal_offset_ = h; }
    // Normalised into -pi..pi.
    void set_angle(double angle);

    // Into -pi..pi by whole turns (non-finite values become 0).
    static double normalised_angle(double angle);

private:
    // Members in stream order.
    double dpi_ = -1.0;
    double ratio_ = 1.0;
    Vector2 position_;
    QORString name_;
    double vertical_offset_ = 0.0;
    double horizontal_offset_ = 0.0;
    double angle_ = 0.0;
};
