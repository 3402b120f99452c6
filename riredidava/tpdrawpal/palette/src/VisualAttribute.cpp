/*
 * Gives a visual attribute one of three kinds of content: a plain colour, a blend value, or a
 * thick line with colour, width and sharpness. The attribute owns its content through data_, which
 * is never left null, and hands copying, mixing and streaming on to it. Setting a colour builds
 * new content and swaps it in, so the kind can change, while colour conversion works in place.
 * Where content cannot be read or mixed, opaque black takes its place.
 */
#include "VisualAttribute.h"

#include <cmath>
#include <locale>
#include <ostream>

#include "ColourConverter.h"
#include "QORStream.h"

QOR_DEFINE_CLASS(VisualAttribute, "QORObject", 71)
QOR_DEFINE_ABSTRACT_CLASS(VisAttData, "QORObject", 71)
QOR_DEFINE_CLASS(VisAttColourData, "VisAttData", 71)
QOR_DEFINE_CLASS(VisAttBlendData, "VisAttData", 72)
QOR_DEFINE_CLASS(VisAttThickData, "VisAttData", 79)

namespace {

// A difference must be smaller than this to count as equal. From 8 upwards neighbouring floats lie
// further apart, so large widths are equal only if they are the same number.
constexpr float kSameTolerance = 5e-7f;

const QORColour kOpaqueBlack(0.0, 0.0, 0.0, 1.0, false);

// Numbers from outside must be numbers.
void check_finite(QORIStream& in, std::initializer_list<float> values) {
    // The error is only flagged: the object keeps the bad value, and an error already on the
    // stream is not replaced.
    for (float v : values)
        if (!std::isfinite(v)) in.set_error_if_none(STREAM_BAD_READ_BASIC_TYPE_ERROR);
}

QORColour other_colour(const VisAttData& other) { return other.inq_colour(); }

QORColour mixed_colour(const QORColour& mine, const QORColour& theirs, float t, bool hsv) {
    QORColour c(mine);
    if (hsv)
        c.interpolate_hsv(theirs, t);
    else
        c.interpolate(theirs, t);
    return c;
}

// Sets the classic locale for one dump and puts the old one back when the scope ends, also on an
// exception. Under a locale with a decimal comma, 0.5 would print as 0,5 and run into the commas
// between the numbers.
struct ClassicNumbers {
    explicit ClassicNumbers(std::ostream& o) : out(o), saved(o.imbue(std::locale::classic())) {}
    ~ClassicNumbers() { out.imbue(saved); }
    std::ostream& out;
    std::locale saved;
};

}  // namespace

// ---- colour

VisAttColourData::VisAttColourData(QORIStream& in) : VisAttData(in), colour_(in) {
    check_finite(in, {colour_.red(), colour_.green(), colour_.blue(), colour_.alpha()});
}

void VisAttColourData::storer(QOROStream& out) const {
    VisAttData::storer(out);
    out.store(colour_);
}

VisAttData* VisAttColourData::clone() const { return new VisAttColourData(colour_); }
VisAttData* VisAttColourData::make_with_colour(const QORColour& c) const { return new VisAttColourData(c); }

// The result is a plain colour whatever the other is. Mixing a colour with a thick line therefore
// loses the width, while the mix the other way round stays a thick line.
VisAttData* VisAttColourData::mix(const VisAttData& other, float t, bool hsv) const {
    return new VisAttColourData(mixed_colour(colour_, other_colour(other), t, hsv));
}

bool VisAttColourData::same_as(const VisAttData& other) const {
    const VisAttColourData* o = other.inq_colour_data();
    return o && o->colour_ == colour_;
}

void VisAttColourData::convert_colour(const ColourConverter& c) { colour_ = c.convert(colour_); }

void VisAttColourData::dump(std::ostream& out) const {
    ClassicNumbers n(out);
    out << "VisAttColourData(" << colour_.red() << "," << colour_.green() << "," << colour_.blue() << ")\n";
}

// ---- blend

VisAttBlendData::VisAttBlendData(QORIStream& in) : VisAttData(in), value_(0.0f) {
    in >> value_;
    check_finite(in, {value_});
}

void VisAttBlendData::storer(QOROStream& out) const {
    VisAttData::storer(out);
    out << value_;
}

VisAttData* VisAttBlendData::clone() const { return new VisAttBlendData(value_); }
// Setting a colour turns a blend value into a plain colour, and the value is lost.
VisAttData* VisAttBlendData::make_with_colour(const QORColour& c) const { return new VisAttColourData(c); }

// A partner that is no blend counts as 0, so the value fades: 0.8 with t = 0.25 gives 0.75 * 0.8 =
// 0.6.
VisAttData* VisAttBlendData::mix(const VisAttData& other, float t, bool) const {
    const VisAttBlendData* o = other.inq_blend_data();
    const float theirs = o ? o->value_ : 0.0f;
    return new VisAttBlendData((1.0f - t) * value_ + t * theirs);
}

bool VisAttBlendData::same_as(const VisAttData& other) const {
    const VisAttBlendData* o = other.inq_blend_data();
    return o && std::fabs(o->value_ - value_) < kSameTolerance;
}

// The value becomes the red part, held within 0 to 1: 1.7 gives full red. value_ itself stays 1.7.
QORColour VisAttBlendData::inq_colour() const {
    const float v = value_ < 0.0f ? 0.0f : (value_ > 1.0f ? 1.0f : value_);
    return QORColour(v, 0.0, 0.0, 1.0, false);
}

void VisAttBlendData::dump(std::ostream& out) const {
    ClassicNumbers n(out);
    out << "VisAttBlendData(" << value_ << ")\n";
}

// ---- thick line

VisAttThickData::VisAttThickData(QORIStream& in) : VisAttData(in), colour_(in), width_(0.0f), sharpness_(1.0f) {
    in >> width_;
    // Streams before version 79 hold no sharpness, and reading one there would eat into the data
    // that follow. The 1.0 from the initialiser then stays.
    if (in.version() >= 79) in >> sharpness_;
    check_finite(in, {colour_.red(), colour_.green(), colour_.blue(), colour_.alpha(), width_, sharpness_});
}

// The order must match the reading constructor: base, colour, width, sharpness.
void VisAttThickData::storer(QOROStream& out) const {
    VisAttData::storer(out);
    out.store(colour_);
    out << width_ << sharpness_;
}

VisAttData* VisAttThickData::clone() const { return new VisAttThickData(colour_, width_, sharpness_); }

VisAttData* VisAttThickData::make_with_colour(const QORColour& c) const {
    return new VisAttThickData(c, width_, sharpness_);
}

// Between two thick lines, width and sharpness are interpolated: widths 2 and 6 with t = 0.25 give
// 1.5 + 1.5 = 3. Any other partner counts as 0 for both, so a width of 4 becomes 3 and the line
// thins out as t grows.
VisAttData* VisAttThickData::mix(const VisAttData& other, float t, bool hsv) const {
    const VisAttThickData* o = other.inq_thick_data();
    const QORColour c = mixed_colour(colour_, o ? o->colour_ : other.inq_colour(), t, hsv);
    const float w = o ? (1.0f - t) * width_ + t * o->width_ : (1.0f - t) * width_;
    const float s = o ? (1.0f - t) * sharpness_ + t * o->sharpness_ : (1.0f - t) * sharpness_;
    return new VisAttThickData(c, w, s);
}

// Colours must be equal by ==; only width and sharpness get the tolerance.
bool VisAttThickData::same_as(const VisAttData& other) const {
    const VisAttThickData* o = other.inq_thick_data();
    return o && o->colour_ == colour_ && std::fabs(o->width_ - width_) < kSameTolerance &&
           std::fabs(o->sharpness_ - sharpness_) < kSameTolerance;
}

void VisAttThickData::convert_colour(const ColourConverter& c) { colour_ = c.convert(colour_); }

void VisAttThickData::dump(std::ostream& out) const {
    ClassicNumbers n(out);
    out << "VisAttThickData( col=(" << colour_.red() << " " << colour_.green() << " " << colour_.blue() << " "
        << colour_.alpha() << ", width=" << width_ << ", sharpness=" << sharpness_ << ")\n";
}

// ---- the attribute

VisualAttribute::VisualAttribute() : data_(new VisAttColourData(kOpaqueBlack)) {}
VisualAttribute::VisualAttribute(const QORColour& c) : data_(new VisAttColourData(c)) {}
VisualAttribute::VisualAttribute(float blend_value) : data_(new VisAttBlendData(blend_value)) {}
VisualAttribute::VisualAttribute(const QORColour& c, float width, float sharpness)
    : data_(new VisAttThickData(c, width, sharpness)) {}

// The kind of a decides the kind of the result, so swapping a and b is not the same as using 1 -
// t.
VisualAttribute::VisualAttribute(const VisualAttribute& a, const VisualAttribute& b, float t, bool hsv)
    : data_(a.data_->mix(*b.data_, t, hsv)) {
    if (!data_) data_ = new VisAttColourData(kOpaqueBlack);
}

VisualAttribute::VisualAttribute(const VisualAttribute& other) : QORObject(other), data_(other.data_->clone()) {}

VisualAttribute& VisualAttribute::operator=(const VisualAttribute& other) {
    // The clone is made before replace deletes the old data, so if cloning throws, the attribute
    // is still whole.
    if (this != &other) replace(other.data_->clone());
    return *this;
}

VisualAttribute::VisualAttribute(QORIStream& in) : QORObject(in), data_(nullptr) {
    QORObject* ob = in.read_object(VisAttData::descriptor());
    // Asked right after read_object, while the answer still concerns this object.
    const bool shared = in.last_read_was_back_reference();
    auto* d = dynamic_cast<VisAttData*>(ob);
    if (d && shared) {
        // Data belong to one attribute only: one reached again is copied.
        d = d->clone();
    } else if (ob && !d) {
        // An object of another class is an error. It is deleted only if it was newly read here;
        // one reached by a back reference is in use elsewhere.
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        if (!shared) delete ob;
    }
    // A null read from the stream gets here with no error set by this constructor, and also gives
    // opaque black.
    data_ = d ? d : new VisAttColourData(kOpaqueBlack);
}

VisualAttribute::~VisualAttribute() { delete data_; }

void VisualAttribute::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(data_);
}

// Makes a trial mix and throws it away. A null from mix means that the two cannot be mixed.
bool VisualAttribute::can_mix(const VisualAttribute& other) const {
    VisAttData* d = data_->mix(*other.data_, 0.0f, false);
    const bool ok = d != nullptr;
    delete d;
    return ok;
}

// Takes ownership of d. A null is ignored and the old data stay, so data_ always points to
// something.
void VisualAttribute::replace(VisAttData* d) {
    if (!d) return;
    delete data_;
    data_ = d;
}

void VisualAttribute::set_colour(const QORColour& c) { replace(data_->make_with_colour(c)); }

// Data that report no colour are left alone, where set_colour would replace them.
void VisualAttribute::recolour(const QORColour& c) {
    if (data_->has_colour()) set_colour(c);
}

void VisualAttribute::convert_colour(const ColourConverter* converter) {
    if (converter) data_->convert_colour(*converter);
}

// Made on the heap and never deleted, so the reference also holds in destructors that run at
// program exit. The three functions below work the same way.
const VisualAttribute& transparent_attribute() {
    static const VisualAttribute* a = new VisualAttribute(QORColour(0.0, 0.0, 0.0, 0.0, false));
    return *a;
}
const VisualAttribute& black_attribute() {
    static const VisualAttribute* a = new VisualAttribute(QORColour(0.0, 0.0, 0.0, 1.0, false));
    return *a;
}
const VisualAttribute& white_attribute() {
    static const VisualAttribute* a = new VisualAttribute(QORColour(1.0, 1.0, 1.0, 1.0, false));
    return *a;
}
const VisualAttribute& grey_attribute() {
    static const VisualAttribute* a = new VisualAttribute(QORColour(0.5, 0.5, 0.5, 1.0, false));
    return *a;
}

namespace {
// Built at start-up, as the system palettes expect.
[[maybe_unused]] const bool constants_made = (transparent_attribute(), black_attribute(), white_attribute(),
                                              grey_attribute(), true);
}  // namespace
