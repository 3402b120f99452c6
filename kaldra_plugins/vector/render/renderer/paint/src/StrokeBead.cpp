/*
 * Holds a stroke's widths, angle, colour and opacity at one bead of a curve and turns them into
 * edge points for drawing. A kind whose bit is set in flags_ is a key owned by the bead; getters
 * for a kind without its bit first ask the stroke to refresh it. Setters store the value, set the
 * bit, invalidate that kind on the stroke and report the change upward, while interpolate,
 * copy_from_key and set_default write a value without making it a key. Widths are stored before
 * the transform's scale, so code working in drawing units goes through transform_scale.
 */
#include "StrokeBead.h"

#include <algorithm>
#include <cmath>

#include "Bead.h"
#include "Cargo.h"
#include "QORClass.h"
#include "RendererDefaults.h"
#include "SetElements.h"
#include "Squidge.h"
#include "SquidgeSet.h"
#include "SquidgeTable.h"
#include "StreamRefs.h"
#include "Stroke.h"
#include "ViewTransform.h"

QOR_DEFINE_CLASS(StrokeBead, "QORObject", 50)

using namespace bead_kinds;

namespace {
constexpr double kPi = 3.14159265358979323846;

// Corrects by one turn at most, so the input must lie within three half turns of zero; the sum or
// difference of two angles in [-pi, pi] does.
double wrap(double a) {
    if (a > kPi) return a - 2.0 * kPi;
    if (a < -kPi) return a + 2.0 * kPi;
    return a;
}

// A vector of almost no length has no usable direction and counts as angle 0; the limit is on the
// squared length.
double angle_of(const Vector2& v) { return v.x * v.x + v.y * v.y < 1e-7 ? 0.0 : std::atan2(v.y, v.x); }

// (x, y) turned by a, in plain numbers: a Vector2 temporary runs an
// out-of-line destructor, and every cap of every frame turns its normal so.
void rotate_to(double x, double y, double a, double& rx, double& ry) {
    // The cosine and sine of a zero are 1 and that zero: an unturned pen, most
    // beads', makes no calls.
    const double c = a == 0.0 ? 1.0 : std::cos(a), s = a == 0.0 ? a : std::sin(a);
    rx = x * c - y * s;
    ry = x * s + y * c;
}

Vector2 rotate(const Vector2& v, double a) {
    double x = 0.0, y = 0.0;
    rotate_to(v.x, v.y, a, x, y);
    return Vector2(x, y);
}

// The transform whose scale turns stored widths into drawing units, or null.
ViewTransform* transform_for(const Bead* b, bool curve_units) {
    if (b == nullptr || b->knot() == nullptr) return nullptr;
    const Squidge* curve = b->knot()->squidge();
    // The knot's own transform wins unless widths are in curve units; without one, the curve's
    // transform serves both cases.
    if (!curve_units) {
        if (ViewTransform* t = b->knot()->own_transform()) return t;
    }
    return curve != nullptr ? curve->transform() : nullptr;
}
}  // namespace

namespace {
// Innermost open read scope on this thread, or null when no stroke is collecting beads.
thread_local StrokeBeadReads* g_reads = nullptr;

// A neighbour named by a stored bead: inside a stroke read a new one is the
// stroke's to keep or free; outside one only a reference back is taken.
template <class T>
T* read_link(QORIStream& in, bool take_new) {
    QORObject* ob = in.read_object(T::descriptor());
    if (ob == nullptr) return nullptr;
    const bool shared = in.last_read_was_back_reference();
    T* typed = read_cast<T>(ob);
    // A back reference belongs to whoever read it first and must not be deleted here. A new object
    // that is of the wrong type, or that the caller may not take, has no other owner, so it is
    // freed before the error is set.
    if (typed == nullptr || (!shared && !take_new)) {
        if (!shared && (typed == nullptr || !take_new)) delete ob;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return nullptr;
    }
    return typed;
}
}  // namespace

// Scopes nest as a stack through outer, so they must end in reverse order of creation and on the
// thread that opened them.
StrokeBeadReads::StrokeBeadReads() : outer(g_reads) { g_reads = this; }
StrokeBeadReads::~StrokeBeadReads() { g_reads = outer; }
StrokeBeadReads* StrokeBeadReads::current() { return g_reads; }

StrokeBead::StrokeBead(Bead* bead) : colour_(ColourValue(1.0, 1.0, 1.0)), opacity_(OpacityValue(1.0)) { bead_ = bead; }

// The neighbour links, the stroke and the cargo are not taken from the source: a copy belongs to
// no chain until it is inserted, and two beads never share one cargo.
StrokeBead::StrokeBead(const StrokeBead& o)
    : QORObject(o),
      span_length_(o.span_length_),
      bead_(o.bead_),
      flags_(o.flags_ & ~kNotCopied),
      changed_(o.changed_),
      held_(o.held_),
      extent_(o.extent_),
      colour_(o.colour_),
      opacity_(o.opacity_),
      id_(o.id_) {}

// Reads fields in the order storer writes them, with branches for older streams. Each step checks
// the error state first, so a failed read still leaves usable profiles.
StrokeBead::StrokeBead(QORIStream& in) : QORObject(in) {
    // Registered before anything can fail, so the scope knows of the bead even if reading stops
    // halfway.
    if (g_reads != nullptr) g_reads->made.push_back(this);
    const int v = in.version();
    // The curve bead belongs to the curve set read before.
    bead_ = read_borrowed<Bead>(in);
    in >> flags_;
    if (v >= 41) in >> changed_;
    if (in.error() != 0) {
        colour_ = ColourLProfile(ColourValue(0.0, 0.0, 0.0));
        opacity_ = OpacityLProfile(OpacityValue(1.0));
        return;
    }
    if (v >= 1 || (flags_ & 8) != 0) in >> id_;
    bool has_extent, has_colour, has_opacity;
    // In streams before version 1, bit 1 without bit 128 also implies an angle key, and a clear
    // bit 256 means that all three values are stored whatever the key bits say. Bits 8 and 128 are
    // dropped once used, so they don't linger in flags_.
    if (v < 1) {
        if ((flags_ & 1) != 0 && (flags_ & 128) == 0) flags_ |= kAngle;
        flags_ &= ~(8 | 128);
        const bool all = (flags_ & 256) == 0;
        has_extent = all || (flags_ & 1) != 0;
        has_colour = all || (flags_ & 2) != 0;
        has_opacity = all || (flags_ & 4) != 0;
    } else {
        // From version 41 the extent is present if either bit 1 or bit 16 is set; before that, bit
        // 1 alone decides.
        has_extent = (flags_ & (v >= 41 ? 17 : 1)) != 0;
        has_colour = (flags_ & 2) != 0;
        has_opacity = (flags_ & 4) != 0;
    }
    if (in.error() == 0 && has_extent) extent_.read_in_place(in);
    // Profiles not stored are one flat black region and full opacity.
    if (in.error() == 0 && has_colour)
        colour_.read_in_place(in, ColourValue(0.0, 0.0, 0.0));
    else
        colour_ = ColourLProfile(ColourValue(0.0, 0.0, 0.0));
    if (in.error() == 0 && has_opacity)
        opacity_.read_in_place(in, OpacityValue(1.0));
    else
        opacity_ = OpacityLProfile(OpacityValue(1.0));
    if (in.error() != 0) return;
    if (v < 41) changed_ = 87;
    // Widths from before version 50 are measured against the curve's transform, so the flag makes
    // transform_for pass over the knot's own. This must follow the line that overwrites changed_,
    // or the bit would be lost there.
    if (v < 50) {
        flags_ |= kCurveUnits;
        changed_ |= kCurveUnits;
    }
    if (in.error() != 0) return;
    // The links are kept by the stroke, which checks them once its beads are read.
    const bool in_stroke = g_reads != nullptr;
    next_ = read_link<StrokeBead>(in, in_stroke);
    if (in.error() == 0) prev_ = read_link<StrokeBead>(in, in_stroke);
    // The stroke is accepted only as a back reference, even inside a read scope, so a bead never
    // brings a new stroke into being.
    if (in.error() == 0) stroke_ = read_link<Stroke>(in, false);
}

StrokeBead::~StrokeBead() {
    // Cargo left on the curve bead would name a bead that is gone.
    release_cargo();
    // Every open scope is searched, not just the innermost, so no list keeps a pointer to a freed
    // bead.
    for (StrokeBeadReads* r = g_reads; r != nullptr; r = r->outer) {
        auto it = std::find(r->made.begin(), r->made.end(), this);
        if (it != r->made.end()) r->made.erase(it);
    }
}

void StrokeBead::release_cargo() {
    BeadCargo* c = cargo_;
    if (c == nullptr) return;
    // Cleared before the calls below, so a nested call finds nothing to release and the cargo is
    // deleted once.
    cargo_ = nullptr;
    if (c->bead() != nullptr) c->bead()->release_cargo(c);
    delete c;
}

// The order must match the reading constructor. The extent, colour and opacity are written only
// when their key bits are set, and since flags_ goes out first the reader knows which of them
// follow.
void StrokeBead::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(bead_);
    out << flags_;
    out << changed_;
    out << id_;
    if ((flags_ & (kWidths | kAngle)) != 0) out.store(extent_);
    if ((flags_ & kColour) != 0) out.store(colour_);
    if ((flags_ & kOpacity) != 0) out.store(opacity_);
    out << static_cast<const QORObject*>(next_);
    out << static_cast<const QORObject*>(prev_);
    out << static_cast<const QORObject*>(stroke_);
}

// Takes b's old successor before b->next_ is overwritten. The bead's former neighbours are not
// unlinked and stroke_ is not set; a null b leaves the bead with no neighbours.
void StrokeBead::insert_after(StrokeBead* b) {
    prev_ = b;
    next_ = b != nullptr ? b->next_ : nullptr;
    if (b != nullptr) {
        if (b->next_ != nullptr) b->next_->prev_ = this;
        b->next_ = this;
    }
}

void StrokeBead::insert_before(StrokeBead* b) {
    next_ = b;
    prev_ = b != nullptr ? b->prev_ : nullptr;
    if (b != nullptr) {
        if (b->prev_ != nullptr) b->prev_->next_ = this;
        b->prev_ = this;
    }
}

bool StrokeBead::forward() const { return stroke_ == nullptr || stroke_->forward(); }
bool StrokeBead::italic() const { return stroke_ != nullptr && stroke_->italic(); }

// A key is never recomputed: the stroke is asked only when the bead lacks the bit for this kind.
void StrokeBead::refresh(int kind) {
    if (stroke_ != nullptr && (flags_ & kind) == 0) stroke_->refresh(kind);
}

void StrokeBead::invalidate_on_stroke(int kind) {
    if (stroke_ != nullptr) stroke_->invalidate_kind(kind);
}

double StrokeBead::left() {
    refresh(kWidths);
    return extent_.left;
}

double StrokeBead::right() {
    refresh(kWidths);
    return extent_.right;
}

double StrokeBead::angle() {
    refresh(kAngle);
    return extent_.angle;
}

const ColourLProfile& StrokeBead::colour_profile() {
    refresh(kColour);
    return colour_;
}

const OpacityLProfile& StrokeBead::opacity_profile() {
    refresh(kOpacity);
    return opacity_;
}

double StrokeBead::transform_scale() const {
    ViewTransform* t = transform_for(bead_, (flags_ & kCurveUnits) != 0);
    return t != nullptr ? t->scale() : 1.0;
}

// Returns a reference to a member that the next call overwrites, so copy it to keep it. Left and
// right are scaled; the angle and slopes stay as stored.
const Extent& StrokeBead::world_extent() {
    refresh(kWidths);
    refresh(kAngle);
    world_extent_ = extent_;
    const double s = transform_scale();
    world_extent_.left *= s;
    world_extent_.right *= s;
    return world_extent_;
}

// Span lengths have no key bit here, so the stroke is asked on each call.
double StrokeBead::span_length() {
    if (stroke_ != nullptr) stroke_->refresh(kSpans);
    return span_length_;
}

Vector2 StrokeBead::position() const { return bead_ != nullptr ? bead_->position() : Vector2(); }

Vector2 StrokeBead::tangent() const {
    // Reversed in place and handed back as it is: a second Vector2 costs an
    // out-of-line destructor, for every cap of every frame.
    Vector2 t = bead_ != nullptr ? bead_->tangent() : Vector2();
    if (!forward()) {
        t.x = -t.x;
        t.y = -t.y;
    }
    return t;
}

// The curve bead's tangent turned, as its normal is: the bead keeps the
// tangent with its position, and every cap of every frame asks for both.
Vector2 StrokeBead::normal() const {
    // A quarter turn of the tangent: (1, 0) gives (0, -1) on a forward stroke and (0, 1) on a
    // reversed one.
    const Vector2 t = bead_ != nullptr ? bead_->tangent() : Vector2();
    return forward() ? Vector2(t.y, -t.x) : Vector2(-t.y, t.x);
}

Vector2 StrokeBead::cross_direction() { return rotate(normal(), angle()); }

void StrokeBead::edge_points(Vector2& first, Vector2& second) { edge_points(tangent(), first, second); }

void StrokeBead::edge_points(const Vector2& tangent, Vector2& first, Vector2& second) {
    CurvePoint a, b;
    edge_points(tangent, world_extent(), a, b);
    first.x = a.x;
    first.y = a.y;
    second.x = b.x;
    second.y = b.y;
}

// Expects a tangent already reversed for a backward stroke, as tangent() returns it, and an extent
// in drawing units. With position (10, 5), tangent (1, 0), angle 0, left -2 and right 2, the
// direction is (0, -1), so first is (10, 7) and second is (10, 3).
void StrokeBead::edge_points(const Vector2& tangent, const Extent& e, CurvePoint& first, CurvePoint& second) {
    // normal() exactly: turning the curve's tangent or its reverse the other way is one negation.
    double dx = 0.0, dy = 0.0;
    rotate_to(tangent.y, -tangent.x, e.angle, dx, dy);
    const Vector2 p = position();
    first.x = p.x + e.left * dx;
    first.y = p.y + e.left * dy;
    second.x = p.x + e.right * dx;
    second.y = p.y + e.right * dy;
}

// Converts a pen angle measured from this bead's normal into a direction in the plane;
// relative_angle is the inverse. Beads with different normals can be compared only in the absolute
// form.
double StrokeBead::absolute_angle(double a) const { return wrap(angle_of(normal()) + a); }
double StrokeBead::relative_angle(double x) const { return wrap(x - angle_of(normal())); }

// Shared tail of the setters, called once the new value is in place. The stroke's values of this
// kind are invalidated because beads without a key may depend on this one.
void StrokeBead::keyed(int kind) {
    flags_ |= kind;
    changed_ |= kind;
    invalidate_on_stroke(kind);
    notify_changed();
}

// Takes widths in drawing units and stores them unscaled: with scale 2, a left of -3 is kept as
// -1.5. A zero scale cannot be divided out, so the widths then stay as given. set_left and
// set_right apply no scale and expect stored units.
void StrokeBead::set_extent(const Extent& e) {
    const double s = transform_scale();
    extent_.copy_widths(e);
    if (s != 0.0) {
        extent_.left /= s;
        extent_.right /= s;
    }
    keyed(kWidths);
}

void StrokeBead::set_left(double x) {
    extent_.left = x;
    keyed(kWidths);
}

void StrokeBead::set_right(double x) {
    extent_.right = x;
    keyed(kWidths);
}

void StrokeBead::set_angle(double x) {
    // Brings any angle into [-pi, pi) however many turns it holds: for 3pi/2 the floor of 0.75 +
    // 0.5 is 1, which leaves -pi/2.
    extent_.angle = x - 2.0 * kPi * std::floor(x / (2.0 * kPi) + 0.5);
    keyed(kAngle);
}

void StrokeBead::set_colour_profile(const ColourLProfile& p) {
    colour_ = p;
    keyed(kColour);
}

void StrokeBead::set_opacity_profile(const OpacityLProfile& p) {
    opacity_ = p;
    keyed(kOpacity);
}

// The old value stays in place, but with the bit gone the next getter asks the stroke for a fresh
// one.
void StrokeBead::clear_key(int kind) {
    flags_ &= ~kind;
    changed_ |= kind;
    invalidate_on_stroke(kind);
    notify_changed();
}

void StrokeBead::make_key(int kind) {
    // Must come before the bit is set: refresh skips keys, so setting it first would freeze a
    // stale value instead of the current one.
    refresh(kind);
    flags_ |= kind;
    changed_ |= kind;
    if (kind == kColour || kind == kOpacity) {
        notify_changed();
    } else if (kind == kAngle) {
        invalidate_on_stroke(kAngle);
        notify_changed();
    }
}

void StrokeBead::notify_changed() {
    flags_ |= kChanged;
    changed_ |= kChanged;
    if (stroke_ != nullptr) stroke_->notify_changed();
}

void StrokeBead::clear_changed() {
    flags_ &= ~kChanged;
    // changed_ records which bits of flags_ were touched, whether set or cleared, so clearing the
    // flag also marks it.
    changed_ |= kChanged;
}

// Sets one kind to a mix of a and b, where s = 0 gives a and s = 1 gives b. Their fields are read
// directly without a refresh, so both must already hold current values.
void StrokeBead::interpolate(StrokeBead* a, StrokeBead* b, double s, double h, int kind) {
    switch (kind) {
        case kWidths:
            extent_.copy_widths(Extent(a->extent_, b->extent_, s, h));
            break;
        case kColour: {
            // Works on copies because the profile operators change their left side, and a and b
            // must stay as they are.
            ColourLProfile p(a->colour_), q(b->colour_);
            p *= 1.0 - s;
            q *= s;
            p += q;
            colour_ = p;
            break;
        }
        case kOpacity: {
            OpacityLProfile p(a->opacity_), q(b->opacity_);
            p *= 1.0 - s;
            q *= s;
            p += q;
            opacity_ = p;
            break;
        }
        case kAngle:
            // An italic pen keeps its direction in the plane, so the mix is made on absolute
            // angles and turned back against this bead's normal. The one-turn shift picks the
            // shorter way round: 170 and -170 degrees become -190 and -170, whose middle is -180
            // rather than 0.
            if (italic()) {
                double A = a->absolute_angle(a->extent_.angle), B = b->absolute_angle(b->extent_.angle);
                if (A > B + kPi)
                    A -= 2.0 * kPi;
                else if (B > A + kPi)
                    B -= 2.0 * kPi;
                extent_.angle = relative_angle((1.0 - s) * A + s * B);
            } else {
                extent_.angle = (1.0 - s) * a->extent_.angle + s * b->extent_.angle;
            }
            break;
        default:
            break;
    }
}

void StrokeBead::copy_from_key(StrokeBead* k, int kind) {
    switch (kind) {
        case kWidths:
            extent_.left = k->extent_.left;
            extent_.right = k->extent_.right;
            // A value taken from a single key is constant along the stroke, so the widths have no
            // slope.
            extent_.left_slope = extent_.right_slope = 0.0;
            break;
        case kColour:
            colour_ = k->colour_;
            break;
        case kOpacity:
            opacity_ = k->opacity_;
            break;
        case kAngle:
            extent_.angle = italic() ? relative_angle(k->absolute_angle(k->extent_.angle)) : k->extent_.angle;
            break;
        default:
            break;
    }
}

void StrokeBead::set_default(int kind) {
    switch (kind) {
        case kWidths:
            // Widths are signed offsets along the cross direction, so the left one is negative and
            // the default stroke is centred on the curve.
            extent_.left = -kDefaultStrokeWidth / 2.0;
            extent_.right = kDefaultStrokeWidth / 2.0;
            extent_.left_slope = extent_.right_slope = 0.0;
            break;
        case kColour:
            colour_.set_constant(ColourValue(0.0, 0.0, 0.0));
            break;
        case kOpacity:
            opacity_.set_constant(OpacityValue(1.0));
            break;
        case kAngle:
            extent_.angle = 0.0;
            break;
        default:
            break;
    }
}

void StrokeBead::scale_widths(double x) {
    if (x >= 0.0) {
        extent_.left *= x;
        extent_.right *= x;
    } else {
        // A negative factor mirrors the stroke: widths grow by its magnitude, then the extent and
        // both profiles are reversed together so that colours stay with their edges.
        extent_.left *= -x;
        extent_.right *= -x;
        extent_.reverse();
        colour_.reverse();
        opacity_.reverse();
    }
    notify_changed();
}

void StrokeBead::add(const StrokeBead* o, bool take_held) {
    if (o == nullptr) return;
    // Key bits listed in held_ keep this bead's setting and the rest are taken from o. The mask is
    // computed before held_ is replaced, so take_held affects later calls, not this one. The
    // values below are summed whatever the mask says.
    const int m = kKeys & ~held_;
    changed_ |= m;
    flags_ = (flags_ & ~m) | (o->flags_ & m);
    if (take_held) held_ = o->changed_;
    extent_ += o->extent_;
    colour_ += o->colour_;
    opacity_ += o->opacity_;
}

// Takes away values only; unlike add, it leaves the key bits and held_ alone.
void StrokeBead::subtract(const StrokeBead* o) {
    if (o == nullptr) return;
    extent_ -= o->extent_;
    colour_ -= o->colour_;
    opacity_ -= o->opacity_;
}

// Weights this bead by t and o by 1 - t: t = 0.25 keeps a quarter of this bead and adds three
// quarters of o. With a null o the values are just scaled by t. The result is keyed wherever
// either bead was.
void StrokeBead::blend(const StrokeBead* o, double t) {
    colour_ *= t;
    opacity_ *= t;
    extent_ *= t;
    if (o == nullptr) return;
    ColourLProfile c(o->colour_);
    c *= 1.0 - t;
    colour_ += c;
    OpacityLProfile p(o->opacity_);
    p *= 1.0 - t;
    opacity_ += p;
    Extent e(o->extent_);
    e *= 1.0 - t;
    extent_ += e;
    flags_ |= o->flags_ & kKeys;
    changed_ |= o->changed_ & kKeys;
}

void StrokeBead::set_bead(Bead* b) {
    if (bead_ != nullptr && b != nullptr) {
        const bool curve_units = (flags_ & kCurveUnits) != 0;
        ViewTransform* now = transform_for(b, curve_units);
        ViewTransform* old = transform_for(bead_, curve_units);
        // Moving from a curve with a transform to one without makes transform_scale return 1, so
        // the old scale is folded into the widths to keep their drawn size: -1.5 at scale 2
        // becomes -3. This has to happen while bead_ still names the old bead.
        if (now == nullptr && old != nullptr) {
            extent_.left *= old->scale();
            extent_.right *= old->scale();
        }
    }
    bead_ = b;
}

// Finds the curve bead again by the stored id within the given set. On failure, including a knot
// that is not a Bead, the present bead_ is kept; on success set_bead handles any change of width
// units.
bool StrokeBead::rebind(SquidgeTable* table, SquidgeSet* set) {
    if (table == nullptr || set == nullptr) return false;
    auto* found = dynamic_cast<Bead*>(table->find_bead_knot(id_, set->get_id()));
    if (found == nullptr) return false;
    set_bead(found);
    return true;
}

int StrokeBead::bead_state() const { return bead_ != nullptr ? bead_->position_state() : 0; }
