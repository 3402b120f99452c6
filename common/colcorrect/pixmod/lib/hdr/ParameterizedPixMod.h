// The base of the modifiers driven by one strength parameter in [-1, 1] (or
// [0, 1] when negative values make no sense); a parameter close to 0 makes the
// modifier the identity. A bare one modifies nothing.
#pragma once
#include "PixMod.h"

class ParameterizedPixMod : public PixMod {
    QOR_DECLARE_CLASS(ParameterizedPixMod)
public:
    ParameterizedPixMod() = default;
    ParameterizedPixMod(const ParameterizedPixMod&) = default;
    // A parameter that is not a number or outside [-1, 1] is a bad read: the
    // stream's error is set and the parameter stays 0.
    explicit ParameterizedPixMod(QORIStream& in);
    ~ParameterizedPixMod() override;

    void storer(QOROStream& out) const override;
    ParameterizedPixMod* copy() const override;
    int inq_kind() const override;
    bool inq_identity() const override;
    // Same kind, parameter and sign rule.
    bool inq_equal(const PixMod& other) const override;

    // Stores x when inq_valid_parameter holds; otherwise nothing changes.
    virtual void set_parameter(float x);
    virtual float inq_parameter() const;
    // Parameters below it in magnitude change nothing.
    virtual double inq_tolerance() const;
    virtual bool inq_valid_parameter(float x) const;
    virtual bool inq_allows_negative() const;

private:
    float parameter_ = 0.0f;
};
