/*
 * Adjusts saturation by a percentage and brightness by a curve in HSV, then sends red, green, blue
 * and opacity through curves of their own. Pixmaps are handed to a temporary PixOpSVRGBAGraph that
 * borrows the curves, while modify_colour does the same steps in floating point for one colour.
 * Every constructor fills all five curve pointers, and the other methods dereference them without
 * checking.
 */
#include "PixModSVRGBAGraph.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PixOpSVRGBAGraph.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"
#include "hsv_rgb_conversion.h"

QOR_DEFINE_CLASS(PixModSVRGBAGraph, "ParameterizedPixMod", -1)

namespace {

// The result is not null even after a stream error, which keeps the five curve members usable.
// Once the stream has failed, the remaining curves become defaults without further reading.
std::unique_ptr<ColourGraph> read_curve(QORIStream& in) {
    if (in.error() != 0) return std::make_unique<ColourGraph>();
    auto c = std::make_unique<ColourGraph>(in);
    // A damaged curve is dropped for a default one; the stream keeps its error.
    if (in.error() != 0) return std::make_unique<ColourGraph>();
    return c;
}

}  // namespace

PixModSVRGBAGraph::PixModSVRGBAGraph()
    : brightness_(std::make_unique<ColourGraph>()),
      opacity_(std::make_unique<ColourGraph>()),
      red_(std::make_unique<ColourGraph>()),
      green_(std::make_unique<ColourGraph>()),
      blue_(std::make_unique<ColourGraph>()) {
    set_parameter(1.0f);
}

// The default constructor runs first so that assign_to has curves to write into. The copy ends up
// with five curve objects of its own.
PixModSVRGBAGraph::PixModSVRGBAGraph(const PixModSVRGBAGraph& other) : PixModSVRGBAGraph() {
    saturation_change_ = other.saturation_change_;
    other.brightness_->assign_to(*brightness_);
    other.opacity_->assign_to(*opacity_);
    other.red_->assign_to(*red_);
    other.green_->assign_to(*green_);
    other.blue_->assign_to(*blue_);
}

// Saturation comes first, then the curves in the order storer writes them. If reading fails by
// then, the change falls back to 0, a saturation factor of 1.
PixModSVRGBAGraph::PixModSVRGBAGraph(QORIStream& in) : ParameterizedPixMod(in) {
    if (in.error() == 0) in >> saturation_change_;
    if (in.error() != 0) saturation_change_ = 0.0;
    brightness_ = read_curve(in);
    opacity_ = read_curve(in);
    red_ = read_curve(in);
    green_ = read_curve(in);
    blue_ = read_curve(in);
}

PixModSVRGBAGraph::~PixModSVRGBAGraph() = default;

void PixModSVRGBAGraph::storer(QOROStream& out) const {
    ParameterizedPixMod::storer(out);
    out << saturation_change_;
    out.store(*brightness_);
    out.store(*opacity_);
    out.store(*red_);
    out.store(*green_);
    out.store(*blue_);
}

PixModSVRGBAGraph* PixModSVRGBAGraph::copy() const { return new (std::nothrow) PixModSVRGBAGraph(*this); }

QORPixmap* PixModSVRGBAGraph::modify(QORPixmap* pixmap) {
    if (pixmap == nullptr) return nullptr;
    // This graph lives on the stack and op keeps only its address, so op must not be used beyond
    // this call.
    Graph saturation;
    saturation.set_straight_line(saturation_change_ * 0.01 + 1);
    PixOpSVRGBAGraph op(&saturation, brightness_.get(), red_.get(), green_.get(), blue_.get(), opacity_.get());
    QORPixmap* r = op.apply(pixmap);
    // The tables may be released only after apply has returned, since it reads them for every
    // pixel it computes.
    brightness_->release_tables();
    opacity_->release_tables();
    red_->release_tables();
    green_->release_tables();
    blue_->release_tables();
    return r;
}

QORColour PixModSVRGBAGraph::modify_colour(const QORColour& c) {
    // The HSV conversion and the curves work on straight channels, so premultiplication is undone
    // here. It is put back at the end with the new opacity, and only if the input had it.
    const QORColour straight(c, false);
    float h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
    convert_rgb_to_hsv(straight.red(), straight.green(), straight.blue(), &h, &s, &v);
    // The change is a percentage: -50 gives the factor 0.5 and takes a saturation of 0.8 to 0.4,
    // while -100 gives 0 and removes the colour.
    const float s2 = static_cast<float>((saturation_change_ * 0.01 + 1) * s);
    const float v2 = static_cast<float>(brightness_->value(v));
    convert_hsv_to_rgb(h, s2, v2, &r, &g, &b);
    QORColour result(red_->value(r), green_->value(g), blue_->value(b), opacity_->value(straight.alpha()), false);
    if (c.is_premultiplied()) result.premultiply();
    return result;
}

int PixModSVRGBAGraph::inq_kind() const { return kSVRGBAGraph; }

bool PixModSVRGBAGraph::inq_can_merge(const PixMod& other) const {
    const int k = other.inq_kind();
    return k == kIdentity || k == kParameterized;
}

// A mergeable neighbour contributes nothing, so the outcome depends on this object's parameter
// alone: a copy if it is nonzero, a plain PixMod if it is 0.
PixMod* PixModSVRGBAGraph::merged_with(const PixMod& other) const {
    if (!inq_can_merge(other)) return nullptr;
    return inq_parameter() != 0.0f ? static_cast<PixMod*>(copy()) : new (std::nothrow) PixMod();
}

// Identity means equal to a default-constructed object, so it follows whatever saturation change
// and curves the default constructor sets up.
bool PixModSVRGBAGraph::inq_identity() const {
    const PixModSVRGBAGraph fresh;
    return inq_equal(fresh);
}

bool PixModSVRGBAGraph::inq_equal(const PixMod& other) const {
    if (other.inq_kind() != inq_kind()) return false;
    const auto* o = dynamic_cast<const PixModSVRGBAGraph*>(&other);
    return o != nullptr && saturation_change_ == o->saturation_change_ && brightness_->inq_equal(*o->brightness_) &&
           opacity_->inq_equal(*o->opacity_) && red_->inq_equal(*o->red_) && green_->inq_equal(*o->green_) &&
           blue_->inq_equal(*o->blue_);
}

bool PixModSVRGBAGraph::inq_allows_negative() const { return false; }
