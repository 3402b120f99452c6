// Lays a matte image over the inside of a pixmap: where both have alpha, the
// colour moves to the matte's by the matte's coverage, limited to the pixmap's
// own shape; the pixmap's alpha is kept.
#pragma once

class QORPixmap;

class PixOpMatteEffects {
public:
    // The matte is not owned.
    explicit PixOpMatteEffects(QORPixmap* matte) : matte_(matte) {}

    // False, nothing changed ("Invalid image types."), unless the matte and the
    // destination exist, have one size and are both 8-bit or both 16-bit RGBA;
    // an 8-bit matte over a 16-bit destination is laid as if widened first.
    bool apply(QORPixmap* destination) const;

    QORPixmap* matte() const { return matte_; }

private:
    QORPixmap* matte_ = nullptr;
};
