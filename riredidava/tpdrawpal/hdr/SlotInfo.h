// What one attribute slot of a colour model is: its name and the drawing layers
// (paint, ink) in which its colour index may occur.
#pragma once
#include "QORClass.h"
#include "QORString.h"

// The paint-layer and ink-layer flags of a slot, or what a kind of attribute can render.
class VisAttAbility : public QORObject {
    QOR_DECLARE_CLASS(VisAttAbility)
public:
    VisAttAbility() = default;
    VisAttAbility(bool paint_flag, bool ink_flag) : paint(paint_flag), ink(ink_flag) {}
    VisAttAbility(const VisAttAbility&) = default;
    VisAttAbility& operator=(const VisAttAbility&) = default;
    explicit VisAttAbility(QORIStream& in);
    void storer(QOROStream& out) const override;

    bool operator==(const VisAttAbility& o) const { return paint == o.paint && ink == o.ink; }
    bool operator!=(const VisAttAbility& o) const { return !(*this == o); }
    // This has a flag set that other has clear.
    bool exceeds(const VisAttAbility& o) const { return (paint && !o.paint) || (ink && !o.ink); }
    void intersect(const VisAttAbility& o) {
        paint = paint && o.paint;
        ink = ink && o.ink;
    }
    // 2 for paint plus 1 for ink, as attribute selections carry it.
    int code() const { return (paint ? 2 : 0) + (ink ? 1 : 0); }

    bool paint = false;
    bool ink = false;
};

// One slot of a template.
class PalLColInfo : public QORObject {
    QOR_DECLARE_CLASS(PalLColInfo)
public:
    PalLColInfo() = default;
    PalLColInfo(const QORString& name, const VisAttAbility& ability) : name_(name), ability_(ability) {}
    PalLColInfo(const PalLColInfo&) = default;
    PalLColInfo& operator=(const PalLColInfo&) = default;
    explicit PalLColInfo(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORObject* copy() const override { return new (std::nothrow) PalLColInfo(*this); }

    // Names equal (null equals empty) and abilities equal.
    bool operator==(const PalLColInfo& o) const { return name_ == o.name_ && ability_ == o.ability_; }
    bool operator!=(const PalLColInfo& o) const { return !(*this == o); }

    const QORString& name() const { return name_; }
    const VisAttAbility& ability() const { return ability_; }
    void set_name(const QORString& n) { name_ = n; }
    void set_ability(const VisAttAbility& a) { ability_ = a; }

private:
    QORString name_;
    VisAttAbility ability_;
};
