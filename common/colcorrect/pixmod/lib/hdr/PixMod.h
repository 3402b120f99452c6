// A pixel modifier: a colour transformation applied to a whole pixmap or to one
// colour. The base class is the identity; corrections derive from it, and
// painted drawings keep chains of them (PixModList) to apply when rendered.
#pragma once
#include "QORColour.h"
#include "QORObject.h"

class PixModList;
class QORPixmap;

class PixMod : public QORObject {
    QOR_DECLARE_CLASS(PixMod)
public:
    // Kind codes: the modifier's class as merging and comparing see it.
    enum Kind {
        kIdentity = 1,  // PixMod, and an empty PixModList
        kParameterized = 2,
        kList = 3,  // a non-empty PixModList
        kRGBBlackWhite = 4,
        kHSVBlackWhite = 5,
        kTint = 6,
        kSVRGBAGraph = 7,
        kPixOp = 8,
    };

    PixMod() = default;
    PixMod(const PixMod&) = default;
    PixMod& operator=(const PixMod&) = delete;
    explicit PixMod(QORIStream& in);
    ~PixMod() override;

    void storer(QOROStream& out) const override;
    PixMod* copy() const override;

    // A new pixmap (the caller's) holding the modified pixels of an 8-bit
    // (16-bit) pixmap. Base: an unchanged copy.
    virtual QORPixmap* modify_8bit(QORPixmap* pixmap);
    virtual QORPixmap* modify_16bit(QORPixmap* pixmap);
    // By bits per sample to the two above; null for any other depth or no pixmap.
    virtual QORPixmap* modify(QORPixmap* pixmap);
    // Base: an exact copy.
    virtual QORColour modify_colour(const QORColour& colour);
    virtual int inq_kind() const;
    // Whether merged_with can make one modifier of the two. Base: true.
    virtual bool inq_can_merge(const PixMod& other) const;
    // A new modifier (the caller's) equivalent to this one then the other, or
    // null when they cannot be merged. Base: a copy of the other.
    virtual PixMod* merged_with(const PixMod& other) const;
    // True when the modifier changes nothing.
    virtual bool inq_identity() const;
    // Base: the same kind code.
    virtual bool inq_equal(const PixMod& other) const;
    // A new chain (the caller's) of copies of this modifier, then the other.
    virtual PixModList* followed_by(const PixMod& other) const;
    virtual bool inq_different(const PixMod& other) const;
};
