// The warp nodes: CNodeWarp (abstract: a node whose op renders its input
// through a warp map built per frame) and the three ripple nodes, whose wave
// spacing, direction or phase, strength and centre are animated in the
// node's tracks.
#pragma once
#include "CNodeLibraryClass.h"
#include "DWNode.h"
#include "Vector.h"

class WarpMap;

class CNodeWarp : public DWNode {
public:
    CNodeWarp() = default;
    CNodeWarp(const CNodeWarp& other) = default;
    explicit CNodeWarp(QORIStream& in) : DWNode(in) {}
    ~CNodeWarp() override;

    // A new map (the caller's) for the frame; null when it cannot be made.
    virtual WarpMap* make_warp_map(int frame) = 0;
};

// The five tracks of every ripple node; the second is "Angle", or "Phase" for
// the radial one.
class RippleParameters {
public:
    static constexpr double kMinSpacing = 60 * 0.001;
    static constexpr double kMaxValue = 1e10;
    static constexpr double kMinIntensity = 1e-9;

    // Adds the tracks to the node's column.
    static void add_tracks(DWNode& node, const char* second);
    // Each held to its track's limits; the track's default when missing or not a number.
    static double spacing_at(const DWNode& node, int frame);
    static double second_at(const DWNode& node, int frame);
    static double intensity_at(const DWNode& node, int frame);
    static Vector2 centre_at(const DWNode& node, int frame);
};

class CNodeRipple : public CNodeWarp {
public:
    CNodeRipple();
    CNodeRipple(const CNodeRipple& other) = default;
    explicit CNodeRipple(QORIStream& in) : CNodeWarp(in) {}
    ~CNodeRipple() override;
    CNodeOp* make_op(int output_index) override;

    double spacing_at(int frame) const { return RippleParameters::spacing_at(*this, frame); }
    double angle_at(int frame) const { return RippleParameters::second_at(*this, frame); }
    double intensity_at(int frame) const { return RippleParameters::intensity_at(*this, frame); }
    Vector2 centre_at(int frame) const { return RippleParameters::centre_at(*this, frame); }
};

// "Wave Ripple".
class CNodeRipple1D : public CNodeRipple {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeRipple1D)
public:
    CNodeRipple1D() = default;
    CNodeRipple1D(const CNodeRipple1D& other) = default;
    explicit CNodeRipple1D(QORIStream& in) : CNodeRipple(in) {}
    ~CNodeRipple1D() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeRipple1D(*this); }
    WarpMap* make_warp_map(int frame) override;
};

// "Grid Ripple".
class CNodeRipple2D : public CNodeRipple {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeRipple2D)
public:
    CNodeRipple2D() = default;
    CNodeRipple2D(const CNodeRipple2D& other) = default;
    explicit CNodeRipple2D(QORIStream& in) : CNodeRipple(in) {}
    ~CNodeRipple2D() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeRipple2D(*this); }
    WarpMap* make_warp_map(int frame) override;
};

// "Radial Ripple": a warp node, not a CNodeRipple.
class CNodeRippleRadial : public CNodeWarp {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeRippleRadial)
public:
    CNodeRippleRadial();
    CNodeRippleRadial(const CNodeRippleRadial& other) = default;
    explicit CNodeRippleRadial(QORIStream& in) : CNodeWarp(in) {}
    ~CNodeRippleRadial() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeRippleRadial(*this); }
    CNodeOp* make_op(int output_index) override;
    WarpMap* make_warp_map(int frame) override;

    double spacing_at(int frame) const { return RippleParameters::spacing_at(*this, frame); }
    double phase_at(int frame) const { return RippleParameters::second_at(*this, frame); }
    double intensity_at(int frame) const { return RippleParameters::intensity_at(*this, frame); }
    Vector2 centre_at(int frame) const { return RippleParameters::centre_at(*this, frame); }
};
