// The members of the transform-node family other than the camera: their
// tracks (by number), matrices at a frame and track accessors.
#pragma once
#include "CNodeAffineTransform.h"
#include "Vector.h"

class MoveColumn;
class NumericSubColumn;
class OnOffSubColumn;

// Turns and scales about Center, then moves by Move.
class CNodeTransform : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeTransform)
public:
    CNodeTransform();
    CNodeTransform(const CNodeTransform& other) = default;
    explicit CNodeTransform(QORIStream& in) : CNodeAffineTransform(in) {}
    ~CNodeTransform() override;
    Matrix44 transform_at(int frame) override;
    bool bind_to_owner() override;
    virtual Vector2 move_offset_at(int frame);
    virtual Vector2 position_at(int frame) { return move_offset_at(frame); }

    MoveColumn* move_track() const;
    NumericSubColumn* angle_track() const;
    NumericSubColumn* scale_track() const;
    NumericSubColumn* center_track() const;
    double angle_at(int frame) const;
    double scale_at(int frame) const;
    Vector2 center_at(int frame) const;
};

class CNodeTranslate : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeTranslate)
public:
    CNodeTranslate();
    // Without tracks, for members that build their own.
    explicit CNodeTranslate(bool);
    CNodeTranslate(const CNodeTranslate& other) = default;
    explicit CNodeTranslate(QORIStream& in);
    ~CNodeTranslate() override;
    // Translation by (x, y, 1.0).
    Matrix44 transform_at(int frame) override;
    bool bind_to_owner() override;
    virtual Vector2 move_offset_at(int frame) { return position_at(frame); }
    virtual Vector2 position_at(int frame);
    MoveColumn* move_track() const;
};

class CNodeNSTranslate : public CNodeTranslate {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeNSTranslate)
public:
    CNodeNSTranslate();
    CNodeNSTranslate(const CNodeNSTranslate& other) = default;
    explicit CNodeNSTranslate(QORIStream& in) : CNodeTranslate(in) {}
    ~CNodeNSTranslate() override;
    bool bind_to_owner() override { return CNodeAffineTransform::bind_to_owner(); }
    Vector2 position_at(int frame) override;
};

class CNodeEWTranslate : public CNodeTranslate {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeEWTranslate)
public:
    CNodeEWTranslate();
    CNodeEWTranslate(const CNodeEWTranslate& other) = default;
    explicit CNodeEWTranslate(QORIStream& in) : CNodeTranslate(in) {}
    ~CNodeEWTranslate() override;
    bool bind_to_owner() override { return CNodeAffineTransform::bind_to_owner(); }
    Vector2 position_at(int frame) override;
};

class CNodeRotate : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeRotate)
public:
    CNodeRotate();
    CNodeRotate(const CNodeRotate& other) = default;
    explicit CNodeRotate(QORIStream& in);
    ~CNodeRotate() override;
    Matrix44 transform_at(int frame) override;
    NumericSubColumn* angle_track() const;
    double angle_at(int frame) const;
    Vector2 center_at(int) const { return Vector2(0, 0); }
};

// Scales of both axes (CNodeScale), one axis (CNodeXScale, CNodeYScale) or
// each axis by its own track (CNodeXYScale).
class CNodeScale : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeScale)
public:
    CNodeScale();
    CNodeScale(const CNodeScale& other) = default;
    explicit CNodeScale(QORIStream& in);
    ~CNodeScale() override;
    Matrix44 transform_at(int frame) override;
    NumericSubColumn* scale_track() const;
    double scale_at(int frame) const;
};

class CNodeXScale : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeXScale)
public:
    CNodeXScale();
    CNodeXScale(const CNodeXScale& other) = default;
    explicit CNodeXScale(QORIStream& in) : CNodeAffineTransform(in) {}
    ~CNodeXScale() override;
    Matrix44 transform_at(int frame) override;
    NumericSubColumn* scale_track() const;
    double scale_at(int frame) const;
};

class CNodeYScale : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeYScale)
public:
    CNodeYScale();
    CNodeYScale(const CNodeYScale& other) = default;
    explicit CNodeYScale(QORIStream& in) : CNodeAffineTransform(in) {}
    ~CNodeYScale() override;
    Matrix44 transform_at(int frame) override;
    NumericSubColumn* scale_track() const;
    double scale_at(int frame) const;
};

class CNodeXYScale : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeXYScale)
public:
    CNodeXYScale();
    CNodeXYScale(const CNodeXYScale& other) = default;
    explicit CNodeXYScale(QORIStream& in);
    ~CNodeXYScale() override;
    Matrix44 transform_at(int frame) override;
    NumericSubColumn* x_scale_track() const;
    NumericSubColumn* y_scale_track() const;
    double x_scale_at(int frame) const;
    double y_scale_at(int frame) const;
};

// Mirror images while their on/off track is on; a new node is on from frame 1.
class CNodeHorFlip : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeHorFlip)
public:
    CNodeHorFlip();
    CNodeHorFlip(const CNodeHorFlip& other) = default;
    explicit CNodeHorFlip(QORIStream& in) : CNodeAffineTransform(in) {}
    ~CNodeHorFlip() override;
    Matrix44 transform_at(int frame) override;
    void create_parameters() override;
    // Null when track 1 is missing or not an on/off track.
    OnOffSubColumn* flip_track() const;
    bool is_flipped_at(int frame) const;
};

class CNodeVerFlip : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeVerFlip)
public:
    CNodeVerFlip();
    CNodeVerFlip(const CNodeVerFlip& other) = default;
    explicit CNodeVerFlip(QORIStream& in) : CNodeAffineTransform(in) {}
    ~CNodeVerFlip() override;
    Matrix44 transform_at(int frame) override;
    void create_parameters() override;
    // Null when track 1 is missing or not an on/off track.
    OnOffSubColumn* flip_track() const;
    bool is_flipped_at(int frame) const;
};

// Rotate about the origin, scale along the axes, shear, then move.
class CNodeShearTransform : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeShearTransform)
public:
    CNodeShearTransform();
    // Without tracks, for members that build their own.
    explicit CNodeShearTransform(bool);
    CNodeShearTransform(const CNodeShearTransform& other) = default;
    explicit CNodeShearTransform(QORIStream& in) : CNodeAffineTransform(in) {}
    ~CNodeShearTransform() override;
    Matrix44 transform_at(int frame) override;
    // Lets the scales go negative (mirroring), unlike the scale nodes.
    bool bind_to_owner() override;

    NumericSubColumn* ew_track() const;
    NumericSubColumn* ns_track() const;
    NumericSubColumn* angle_track() const;
    NumericSubColumn* x_scale_track() const;
    NumericSubColumn* y_scale_track() const;
    NumericSubColumn* shear_track() const;
    Vector2 offset_at(int frame) const;
    double angle_degrees_at(int frame) const;
    Vector2 scale_at(int frame) const;
    // -tan of the shear angle.
    double shear_factor_at(int frame) const;
};
