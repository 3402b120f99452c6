// What a palette gives one colour index: a plain colour, a blend value or a
// thickened-line look. VisualAttribute owns one VisAttData of a kind.
#pragma once
#include <iosfwd>

#include "QORClass.h"
#include "QORColour.h"
#include "SlotInfo.h"

// Gives a palette slot's look value semantics over a polymorphic object: VisualAttribute holds one
// pointer and passes its queries on to whichever kind of VisAttData is behind it. The kinds share
// one interface for colour, scalar value, ability and kind number, and what only one kind has is
// reached through its typed accessor. Operations such as mix and make_with_colour are const and
// hand back a VisAttData pointer, so the kind of the result need not be that of the receiver.
class ColourConverter;
class VisAttColourData;
class VisAttBlendData;
class VisAttThickData;

class VisAttData : public QORObject {
    QOR_DECLARE_CLASS(VisAttData)
public:
    // Must be spelled out, because declaring the other constructors suppresses the implicit one,
    // and derived constructors such as VisAttColourData(c) name no base constructor and so rely on
    // it.
    VisAttData() = default;
    VisAttData(const VisAttData&) = default;
    explicit VisAttData(QORIStream& in) : QORObject(in) {}

    virtual VisAttData* clone() const = 0;
    virtual VisAttData* make_with_colour(const QORColour& c) const = 0;
    virtual VisAttData* mix(const VisAttData& other, float t, bool hsv) const = 0;
    virtual bool same_as(const VisAttData& other) const = 0;
    virtual QORColour inq_colour() const = 0;
    virtual VisAttAbility inq_ability() const = 0;
    virtual double inq_value() const = 0;
    virtual int inq_kind() const = 0;
    // Each kind overrides just its own one of these three accessors, so a non-null result both
    // identifies the kind and gives typed access without a cast.
    virtual const VisAttColourData* inq_colour_data() const { return nullptr; }
    virtual const VisAttBlendData* inq_blend_data() const { return nullptr; }
    virtual const VisAttThickData* inq_thick_data() const { return nullptr; }
    virtual bool has_colour() const = 0;
    // Empty by default, so converting a kind that stores no colour, such as the blend kind, leaves
    // it unchanged.
    virtual void convert_colour(const ColourConverter&) {}
    virtual void dump(std::ostream& out) const = 0;
};

class VisAttColourData : public VisAttData {
    QOR_DECLARE_CLASS(VisAttColourData)
public:
    explicit VisAttColourData(const QORColour& c) : colour_(c) {}
    explicit VisAttColourData(QORIStream& in);
    void storer(QOROStream& out) const override;

    VisAttData* clone() const override;
    VisAttData* make_with_colour(const QORColour& c) const override;
    VisAttData* mix(const VisAttData& other, float t, bool hsv) const override;
    bool same_as(const VisAttData& other) const override;
    QORColour inq_colour() const override { return colour_; }
    // The first flag is set for this kind alone; the blend and thick kinds clear it.
    VisAttAbility inq_ability() const override { return {true, true}; }
    // A plain colour has no scalar, so 0.0 is a filler: a blend value or width of 0 reads the
    // same, and inq_kind tells them apart.
    double inq_value() const override { return 0.0; }
    int inq_kind() const override { return 0; }
    const VisAttColourData* inq_colour_data() const override { return this; }
    bool has_colour() const override { return true; }
    void convert_colour(const ColourConverter& c) override;
    void dump(std::ostream& out) const override;
    const QORColour& colour() const { return colour_; }

private:
    QORColour colour_;
};

class VisAttBlendData : public VisAttData {
    QOR_DECLARE_CLASS(VisAttBlendData)
public:
    // Stored as given; the clamping applies to inq_colour. With 1.5, value() stays 1.5 while
    // inq_colour gives (1, 0, 0).
    explicit VisAttBlendData(float value) : value_(value) {}
    explicit VisAttBlendData(QORIStream& in);
    void storer(QOROStream& out) const override;

    VisAttData* clone() const override;
    VisAttData* make_with_colour(const QORColour& c) const override;
    VisAttData* mix(const VisAttData& other, float t, bool hsv) const override;
    bool same_as(const VisAttData& other) const override;
    // (v, 0, 0) opaque, v clamped to 0..1.
    QORColour inq_colour() const override;
    VisAttAbility inq_ability() const override { return {false, true}; }
    // Widened from float, so a stored 0.1f does not compare equal to the double 0.1.
    double inq_value() const override { return value_; }
    int inq_kind() const override { return 1; }
    const VisAttBlendData* inq_blend_data() const override { return this; }
    // False although inq_colour still returns a colour: that one merely encodes the blend value.
    bool has_colour() const override { return false; }
    void dump(std::ostream& out) const override;
    float value() const { return value_; }

private:
    float value_;
};

class VisAttThickData : public VisAttData {
    QOR_DECLARE_CLASS(VisAttThickData)
public:
    VisAttThickData(const QORColour& c, float width, float sharpness)
        : colour_(c), width_(width), sharpness_(sharpness) {}
    explicit VisAttThickData(QORIStream& in);
    void storer(QOROStream& out) const override;

    VisAttData* clone() const override;
    VisAttData* make_with_colour(const QORColour& c) const override;
    VisAttData* mix(const VisAttData& other, float t, bool hsv) const override;
    bool same_as(const VisAttData& other) const override;
    QORColour inq_colour() const override { return colour_; }
    VisAttAbility inq_ability() const override { return {false, true}; }
    // The shared interface exposes the width alone; sharpness has to be fetched through
    // inq_thick_data.
    double inq_value() const override { return width_; }
    int inq_kind() const override { return 2; }
    const VisAttThickData* inq_thick_data() const override { return this; }
    bool has_colour() const override { return true; }
    void convert_colour(const ColourConverter& c) override;
    void dump(std::ostream& out) const override;
    const QORColour& colour() const { return colour_; }
    float width() const { return width_; }
    float sharpness() const { return sharpness_; }

private:
    QORColour colour_;
    float width_;
    float sharpness_;
};

class VisualAttribute : public QORObject {
    QOR_DECLARE_CLASS(VisualAttribute)
public:
    // Opaque black.
    VisualAttribute();
    explicit VisualAttribute(const QORColour& c);
    explicit VisualAttribute(float blend_value);
    VisualAttribute(const QORColour& c, float width, float sharpness);
    // a mixed with b by t (0 gives a, 1 gives b).
    VisualAttribute(const VisualAttribute& a, const VisualAttribute& b, float t, bool hsv);
    // Copying and assignment are declared because the implicit versions would copy just the
    // pointer, leaving two attributes owning one object.
    VisualAttribute(const VisualAttribute& other);
    VisualAttribute& operator=(const VisualAttribute& other);
    explicit VisualAttribute(QORIStream& in);
    ~VisualAttribute() override;
    void storer(QOROStream& out) const override;
    // Yields null when the attribute itself cannot be allocated, so the result needs a test before
    // use.
    QORObject* copy() const override { return new (std::nothrow) VisualAttribute(*this); }

    VisAttAbility inq_ability() const { return data_->inq_ability(); }
    double inq_value() const { return data_->inq_value(); }
    QORColour inq_colour() const { return data_->inq_colour(); }
    int inq_kind() const { return data_->inq_kind(); }
    bool can_mix(const VisualAttribute& other) const;
    // The left side's kind selects the override, which sees the other side only as a VisAttData
    // and so has to deal with differing kinds itself.
    bool same_as(const VisualAttribute& other) const { return data_->same_as(*other.data_); }
    void set_colour(const QORColour& c);
    void recolour(const QORColour& c);
    void convert_colour(const ColourConverter* converter);
    // Refers to the object held now, so do not keep it across an assignment or another call that
    // may change the attribute.
    const VisAttData& data() const { return *data_; }

private:
    void replace(VisAttData* d);
    // The inline queries dereference this untested, and it has no initialiser, so every
    // constructor must leave it non-null.
    VisAttData* data_;
};

// The constant attributes of the system palettes.
const VisualAttribute& transparent_attribute();
// Handed out as const references; a caller that wants a variant copies the attribute first.
const VisualAttribute& black_attribute();
const VisualAttribute& white_attribute();
const VisualAttribute& grey_attribute();
