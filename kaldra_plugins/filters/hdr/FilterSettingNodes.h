// The filter node types that keep settings outside their tracks, with their
// stream forms: the mattes (inversion and source), opacity, TV gamut (system,
// fix method, flag colour), exposure and lighting (the lighting mode) and
// motion blur (the first sample's rule). Until their rendering arrives each
// hands its first input on unchanged.
#pragma once
#include <memory>

#include "CNodeLibraryClass.h"
#include "CNodeOp.h"
#include "DWNode.h"
#include "QORColour.h"

class CNodeMatte : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeMatte)
public:
    // Alpha mode.
    CNodeMatte() = default;
    // A grey mode, inverted or not.
    explicit CNodeMatte(bool inverted) : invert(inverted), use_alpha(false) {}
    CNodeMatte(const CNodeMatte& other) = default;
    explicit CNodeMatte(QORIStream& in);
    ~CNodeMatte() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) CNodeMatte(*this); }
    CNodeOp* make_op(int output_index) override;
    // "Alpha", "Gray", "Inv Alpha" or "Inv Gray".
    QORString description() const override;
    MessageText input_channel_label(int input_index) const override;

    bool invert = false;
    bool use_alpha = true;
};

class CNodePositiveMatte : public CNodeMatte {
    CNODE_DECLARE_LIBRARY_CLASS(CNodePositiveMatte)
public:
    CNodePositiveMatte() : CNodeMatte(false) {}
    CNodePositiveMatte(const CNodePositiveMatte& other) = default;
    explicit CNodePositiveMatte(QORIStream& in) : CNodeMatte(in) {}
    ~CNodePositiveMatte() override;
    QORObject* copy() const override { return new (std::nothrow) CNodePositiveMatte(*this); }
};

class CNodeNegativeMatte : public CNodeMatte {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeNegativeMatte)
public:
    CNodeNegativeMatte() : CNodeMatte(true) {}
    CNodeNegativeMatte(const CNodeNegativeMatte& other) = default;
    explicit CNodeNegativeMatte(QORIStream& in) : CNodeMatte(in) {}
    ~CNodeNegativeMatte() override;
    QORObject* copy() const override { return new (std::nothrow) CNodeNegativeMatte(*this); }
};

class CNodeOpacity : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(CNodeOpacity)
public:
    // With its "Opacity" track.
    CNodeOpacity();
    CNodeOpacity(const CNodeOpacity& other) = default;
    // A stream older than version 95 carries one more value, dropped.
    explicit CNodeOpacity(QORIStream& in);
    ~CNodeOpacity() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) CNodeOpacity(*this); }
    CNodeOp* make_op(int output_index) override;
};

class QORNodeTVGamut : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(QORNodeTVGamut)
public:
    // System, method and flag colour from the settings "TVGamutSystem",
    // "TVGamutFixBy" and "TVGamutColour".
    QORNodeTVGamut();
    QORNodeTVGamut(const QORNodeTVGamut& other) = default;
    explicit QORNodeTVGamut(QORIStream& in);
    ~QORNodeTVGamut() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) QORNodeTVGamut(*this); }
    CNodeOp* make_op(int output_index) override;
    // "PAL" or "NTSC", then " (lum.)", " (sat.)" or " (flag)".
    QORString description() const override;

    int system = 1;
    int fix_by = 2;
    QORColour flag_colour{1.0, 0.0, 1.0, 1.0, false};
};

class QORNodeExposure : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(QORNodeExposure)
public:
    // With its "Exposure" track.
    QORNodeExposure();
    QORNodeExposure(const QORNodeExposure& other) = default;
    explicit QORNodeExposure(QORIStream& in);
    ~QORNodeExposure() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) QORNodeExposure(*this); }
    CNodeOp* make_op(int output_index) override;

    // 0 none, 1 backlight, 2 ambient, 3 highlight, 4 alt-backlight.
    int lighting_mode = 4;
};

// Prints the system and method on standard output at every generation, then
// corrects or flags the out-of-gamut pixels of the input image in place.
class QORNodeTVGamutOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void reset(CNode& node) override;
    void generate_data(ProgressMonitor* progress) override;

private:
    int system_ = 1;
    int fix_by_ = 2;
    std::unique_ptr<QORColour> flag_colour_;
};

// The input image handed over as lighting data with the node's mode and the
// exposure at the frame (both recorded even without input).
class QORNodeExposureOp : public CNodeOp {
public:
    using CNodeOp::CNodeOp;
    void reset(CNode& node) override;
    void generate_data(ProgressMonitor* progress) override;
    // Its output is of another type than its input.
    bool bypassed_when_isolating() const override { return false; }
    bool transparent_when_isolating() const override { return false; }

    double exposure() const { return exposure_; }
    int lighting_mode() const { return lighting_mode_; }

protected:
    double exposure_ = 0.0;
    int lighting_mode_ = 0;
};

class QORNodeBacklight : public QORNodeExposure {
    CNODE_DECLARE_LIBRARY_CLASS(QORNodeBacklight)
public:
    // After "Exposure": "Blur" (scene units), "Color" and "Factor" (the tint).
    QORNodeBacklight();
    QORNodeBacklight(const QORNodeBacklight& other) = default;
    explicit QORNodeBacklight(QORIStream& in) : QORNodeExposure(in) {}
    ~QORNodeBacklight() override;
    QORObject* copy() const override { return new (std::nothrow) QORNodeBacklight(*this); }
    CNodeOp* make_op(int output_index) override;
    // 0 when negative.
    double blur_at(int frame) const;
    QORColour colour_at(int frame) const;
    double factor_at(int frame) const;
};

class QORNodeMotionBlur : public DWNode {
    CNODE_DECLARE_LIBRARY_CLASS(QORNodeMotionBlur)
public:
    static constexpr int kVersion = 151;

    // With its "Trail" and "Sample" tracks.
    QORNodeMotionBlur();
    QORNodeMotionBlur(const QORNodeMotionBlur& other) = default;
    explicit QORNodeMotionBlur(QORIStream& in);
    ~QORNodeMotionBlur() override;
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) QORNodeMotionBlur(*this); }
    CNodeOp* make_op(int output_index) override;
    // Nodes stored before the "Sample" track existed gain it.
    bool bind_to_owner() override;

    // True: the first sampled frame blurs as the second; false: not at all.
    bool first_sample_blur = true;
};
