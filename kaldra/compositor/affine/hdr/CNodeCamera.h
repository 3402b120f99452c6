// The camera node: its matrix takes the scene to the camera's view, the
// camera's position to the origin, its turn undone and its width stretched to
// the standard camera width.
#pragma once
#include "CNodeAffineTransform.h"
#include "Vector.h"

class MoveColumn;
class NumericSubColumn;

class CNodeCamera : public CNodeAffineTransform {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeCamera)
public:
    CNodeCamera();
    CNodeCamera(const CNodeCamera& other) = default;
    explicit CNodeCamera(QORIStream& in);
    ~CNodeCamera() override;
    Matrix44 transform_at(int frame) override;
    bool bind_to_owner() override;
    virtual Vector2 move_offset_at(int frame) { return position_at(frame); }
    // (0, 0) without a Move track.
    virtual Vector2 position_at(int frame);

    MoveColumn* move_track() const;
    NumericSubColumn* angle_track() const;
    NumericSubColumn* size_track() const;
    double angle_at(int frame) const;
    // The Size track's width; at or below 1e-10 reported, and the standard width.
    double width_at(int frame) const;
};
