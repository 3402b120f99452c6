// The settings of a colour-corrector key: the strength and the choices of the
// RGB, HSV and tint corrections, and the saturation change and five curves of
// the graph correction, all at once (the sub-column's mode picks which apply).
#pragma once
#include <memory>

#include "CellData.h"
#include "ColourGraph.h"
#include "QORColour.h"

class CCorrectorCellData : public CellData {
    QOR_DECLARE_CLASS(CCorrectorCellData)
public:
    // The curves in their stored order.
    enum Curve { kBrightness = 0, kOpacity = 1, kRed = 2, kGreen = 3, kBlue = 4, kCurves = 5 };
    // Streams from this version on carry the graph settings.
    static constexpr int kGraphVersion = 130;

    // Both contrast flags from the setting "ColCorrContrast" (false without it).
    explicit CCorrectorCellData(BaseCell* owner = nullptr);
    CCorrectorCellData(const CCorrectorCellData& other);
    explicit CCorrectorCellData(QORIStream& in);
    ~CCorrectorCellData() override;
    void storer(QOROStream& out) const override;
    CellData* clone() const override;

    // A's settings towards B's by t: the choices stay A's, the amounts, the
    // tint and the curves are interpolated.
    static CCorrectorCellData* interpolated(BaseCell* owner, const CCorrectorCellData& a, const CCorrectorCellData& b,
                                            double t);

    void set_tint_colour(const QORColour& c) { tint_colour = c; }
    // Copies the curve into curve n (0..4).
    void set_curve(int n, const ColourGraph& c);
    ColourGraph* curve(int n) const { return n >= 0 && n < kCurves ? curves_[n].get() : nullptr; }

    double factor = 0.0;
    int rgb_contrast = 0;
    int rgb_selector = 6;
    int hsv_contrast = 0;
    int hsv_selector = 0;
    QORColour tint_colour{1.0, 1.0, 1.0, 1.0, false};
    bool preserve_contrast = true;
    double saturation_change = 0.0;

private:
    std::unique_ptr<ColourGraph> curves_[kCurves];
};
