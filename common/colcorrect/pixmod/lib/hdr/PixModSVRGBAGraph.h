// Corrects colours with curves: a brightness curve on the HSV value, a
// percentage change of saturation, one curve per colour channel and one for
// opacity. Pixmaps go through PixOpSVRGBAGraph's lookup tables.
#pragma once
#include <memory>

#include "ColourGraph.h"
#include "ParameterizedPixMod.h"

class PixModSVRGBAGraph : public ParameterizedPixMod {
    QOR_DECLARE_CLASS(PixModSVRGBAGraph)
public:
    // Parameter 1, default curves, no saturation change.
    PixModSVRGBAGraph();
    // The curves and the saturation change; the parameter is a new one's.
    PixModSVRGBAGraph(const PixModSVRGBAGraph& other);
    explicit PixModSVRGBAGraph(QORIStream& in);
    ~PixModSVRGBAGraph() override;

    void storer(QOROStream& out) const override;
    PixModSVRGBAGraph* copy() const override;
    // Always a new pixmap through the tables, even for default curves; the
    // curves' tables are dropped afterwards so that later edits are seen.
    QORPixmap* modify(QORPixmap* pixmap) override;
    QORColour modify_colour(const QORColour& colour) override;
    int inq_kind() const override;
    bool inq_can_merge(const PixMod& other) const override;
    PixMod* merged_with(const PixMod& other) const override;
    // Equal to a default graph modifier.
    bool inq_identity() const override;
    // Same kind, saturation change and curves (the parameter is not compared).
    bool inq_equal(const PixMod& other) const override;
    bool inq_allows_negative() const override;

    void set_saturation_change(double percent) { saturation_change_ = percent; }
    double saturation_change() const { return saturation_change_; }
    void set_brightness_curve(const ColourGraph& c) { c.assign_to(*brightness_); }
    void set_opacity_curve(const ColourGraph& c) { c.assign_to(*opacity_); }
    void set_red_curve(const ColourGraph& c) { c.assign_to(*red_); }
    void set_green_curve(const ColourGraph& c) { c.assign_to(*green_); }
    void set_blue_curve(const ColourGraph& c) { c.assign_to(*blue_); }
    const ColourGraph& brightness_curve() const { return *brightness_; }
    const ColourGraph& opacity_curve() const { return *opacity_; }
    const ColourGraph& red_curve() const { return *red_; }
    const ColourGraph& green_curve() const { return *green_; }
    const ColourGraph& blue_curve() const { return *blue_; }

private:
    double saturation_change_ = 0.0;
    std::unique_ptr<ColourGraph> brightness_;
    std::unique_ptr<ColourGraph> opacity_;
    std::unique_ptr<ColourGraph> red_;
    std::unique_ptr<ColourGraph> green_;
    std::unique_ptr<ColourGraph> blue_;
};
