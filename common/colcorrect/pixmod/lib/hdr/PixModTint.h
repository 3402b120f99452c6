// Blends each pixel towards a tint colour by the amount (the parameter, 0..1),
// the tint optionally scaled by the pixel's luminance so that contrast stays.
#pragma once
#include "ParameterizedPixMod.h"
#include "QORColour.h"

class PixModTint : public ParameterizedPixMod {
    QOR_DECLARE_CLASS(PixModTint)
public:
    PixModTint();
    PixModTint(const PixModTint& other) = default;
    // Streams before version 107 carry no preserve-contrast flag: it is set.
    explicit PixModTint(QORIStream& in);
    ~PixModTint() override;

    void storer(QOROStream& out) const override;
    PixModTint* copy() const override;
    QORPixmap* modify_8bit(QORPixmap* pixmap) override;
    QORPixmap* modify_16bit(QORPixmap* pixmap) override;
    QORColour modify_colour(const QORColour& colour) override;
    int inq_kind() const override;
    bool inq_can_merge(const PixMod& other) const override;
    PixMod* merged_with(const PixMod& other) const override;
    bool inq_equal(const PixMod& other) const override;
    bool inq_allows_negative() const override;

    void set_tint(const QORColour& colour) { tint_ = colour; }
    void set_preserve_contrast(bool on) { preserve_contrast_ = on; }
    const QORColour& tint() const { return tint_; }
    bool preserve_contrast() const { return preserve_contrast_; }

private:
    QORPixmap* process(QORPixmap* pixmap);

    bool preserve_contrast_ = true;
    QORColour tint_{1.0, 1.0, 1.0, 1.0, false};
};
