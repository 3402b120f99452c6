// Moves the black point or the white point of chosen colour channels: each
// flagged point of a channel follows the parameter (black to a, white to 1 + a)
// and the channel is stretched linearly between its two points.
#pragma once
#include "ParameterizedPixMod.h"

class PixModRGBBlackWhite : public ParameterizedPixMod {
    QOR_DECLARE_CLASS(PixModRGBBlackWhite)
public:
    enum Point { kBlack = 0, kWhite = 1 };

    PixModRGBBlackWhite();
    PixModRGBBlackWhite(const PixModRGBBlackWhite& other) = default;
    explicit PixModRGBBlackWhite(QORIStream& in);
    ~PixModRGBBlackWhite() override;

    void storer(QOROStream& out) const override;
    PixModRGBBlackWhite* copy() const override;
    QORPixmap* modify_8bit(QORPixmap* pixmap) override;
    QORPixmap* modify_16bit(QORPixmap* pixmap) override;
    QORColour modify_colour(const QORColour& colour) override;
    int inq_kind() const override;
    bool inq_can_merge(const PixMod& other) const override;
    PixMod* merged_with(const PixMod& other) const override;
    bool inq_equal(const PixMod& other) const override;
    // The flagged points follow a even when a itself is out of range.
    void set_parameter(float a) override;

    void set_point_flag(int channel, int point, bool on);
    bool inq_point_flag(int channel, int point) const;
    // b + (w - b) x for the channel's points, limited to 0..1.
    float map_channel(int channel, float x) const;
    float inq_point(int channel, int point) const;
    bool inq_merged() const { return merged_; }

private:
    static bool valid(int channel, int point) { return channel >= 0 && channel < 3 && point >= 0 && point < 2; }
    QORPixmap* process(QORPixmap* pixmap);

    bool flags_[3][2] = {};
    float points_[3][2] = {{0.0f, 1.0f}, {0.0f, 1.0f}, {0.0f, 1.0f}};
    bool merged_ = false;
};
