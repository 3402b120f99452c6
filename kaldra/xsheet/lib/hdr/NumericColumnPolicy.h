// How a numeric track computes the values of the frames between its keys.
// The normal policy blends a key's values towards the next key's by the key's
// timing curve.
#pragma once
#include "QORObject.h"
#include "Vector.h"

// A policy turns an in-between cell into a Vector of component values for the track it points back
// to. The base class leaves interpolate and clone_for to its subclasses and holds just that
// pointer, which ties an instance to one track.
class InbetweenCell;
class KeyCell;
class NumericSubColumn;

class NumericColumnPolicy : public QORObject {
    QOR_DECLARE_CLASS(NumericColumnPolicy)
public:
    explicit NumericColumnPolicy(NumericSubColumn* track = nullptr) : track_(track) {}
    NumericColumnPolicy(const NumericColumnPolicy&) = default;
    explicit NumericColumnPolicy(QORIStream& in);
    ~NumericColumnPolicy() override;
    void storer(QOROStream& out) const override;

    virtual Vector interpolate(InbetweenCell& cell) = 0;
    virtual Vector key_value(KeyCell&) { return Vector(1, 0.0); }
    virtual NumericColumnPolicy* clone_for(NumericSubColumn* track) const = 0;
    virtual void refresh() {}

    NumericSubColumn* track() const { return track_; }
    void set_track(NumericSubColumn* t) { track_ = t; }

private:
    // Back pointer to the served track; set_track replaces it without deleting the old one.
    NumericSubColumn* track_;
};

class NormalNumericColumnPolicy : public NumericColumnPolicy {
    QOR_DECLARE_CLASS(NormalNumericColumnPolicy)
public:
    explicit NormalNumericColumnPolicy(NumericSubColumn* track = nullptr) : NumericColumnPolicy(track) {}
    explicit NormalNumericColumnPolicy(QORIStream& in) : NumericColumnPolicy(in) {}
    ~NormalNumericColumnPolicy() override;
    // Keeps the same track pointer, so the copy still serves the original's track. When a track is
    // duplicated, use clone_for with the new track instead.
    QORObject* copy() const override { return new NormalNumericColumnPolicy(track()); }
    Vector interpolate(InbetweenCell& cell) override;
    NumericColumnPolicy* clone_for(NumericSubColumn* track) const override {
        return new NormalNumericColumnPolicy(track);
    }
};
