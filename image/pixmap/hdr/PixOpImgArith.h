// Base of the operations that combine a second image (the operand) into a
// pixmap sample by sample; a subclass supplies the 8-bit and the 16-bit
// combination. Both images are RGBA of one depth and the operand covers the
// pixmap (it is read from its top-left corner).
#pragma once
#include "PixOp.h"

class PixOpImgArith : public PixOp {
public:
    // The operand is not owned and must outlive the operation's use.
    explicit PixOpImgArith(QORPixmap* operand) : operand_(operand) {}

    // The combination for 8-bit RGBA and for 16-bit RGBA; both pixmaps are
    // loaded, of that type, and the operand is at least as large.
    virtual void combine8(QORPixmap& destination, const QORPixmap& operand) const = 0;
    virtual void combine16(QORPixmap& destination, const QORPixmap& operand) const = 0;

    // False, the pixmap unchanged, when either image cannot be loaded, when they
    // are not both RGBA of 8 or of 16 bits ("Unsupported image type."), or when
    // the operand is smaller than the pixmap.
    bool apply_in_place(QORPixmap* pixmap) override;

    QORPixmap* operand() const { return operand_; }

protected:
    QORPixmap* operand_ = nullptr;
};
