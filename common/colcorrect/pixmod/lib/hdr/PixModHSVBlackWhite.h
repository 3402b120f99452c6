// Changes the gamma or the gain of each pixel's saturation or value: the
// flagged adjustments follow the parameter (gamma exponent 4^-a, gain 1 + a).
#pragma once
#include "ParameterizedPixMod.h"

class PixModHSVBlackWhite : public ParameterizedPixMod {
    QOR_DECLARE_CLASS(PixModHSVBlackWhite)
public:
    enum Channel { kSaturation = 0, kValue = 1 };
    enum Adjustment { kGamma = 0, kGain = 1 };

    PixModHSVBlackWhite();
    PixModHSVBlackWhite(const PixModHSVBlackWhite& other) = default;
    explicit PixModHSVBlackWhite(QORIStream& in);
    ~PixModHSVBlackWhite() override;

    void storer(QOROStream& out) const override;
    PixModHSVBlackWhite* copy() const override;
    QORPixmap* modify_8bit(QORPixmap* pixmap) override;
    QORPixmap* modify_16bit(QORPixmap* pixmap) override;
    QORColour modify_colour(const QORColour& colour) override;
    int inq_kind() const override;
    bool inq_can_merge(const PixMod& other) const override;
    PixMod* merged_with(const PixMod& other) const override;
    bool inq_equal(const PixMod& other) const override;
    // Nothing happens when a equals the parameter, so a flag set after the
    // parameter takes effect at its next change.
    void set_parameter(float a) override;

    void set_point_flag(int channel, int adjustment, bool on);
    bool inq_point_flag(int channel, int adjustment) const;
    float inq_adjustment(int channel, int adjustment) const;
    float inq_exponent(int channel) const;
    bool inq_merged() const { return merged_; }

    // The adjusted saturation and value (in place), limited to 0..1.
    void adjust(float& s, float& v) const;

private:
    static bool valid(int channel, int adjustment) {
        return channel >= 0 && channel < 2 && adjustment >= 0 && adjustment < 2;
    }
    void update_exponents();
    QORPixmap* process(QORPixmap* pixmap);

    bool flags_[2][2] = {};
    float adjustments_[2][2] = {{0.0f, 1.0f}, {0.0f, 1.0f}};
    float exponents_[2] = {1.0f, 1.0f};
    bool merged_ = false;
};
