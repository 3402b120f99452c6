/*
 * Keeps a colour as four floats, red, green, blue and alpha, with a flag that says whether the
 * first three are already scaled by alpha. Many of the setters end in clamp_premultiplied, which
 * holds the components of a scaled colour at or below alpha. HSV, CMYK, YIQ and YUV values are
 * worked out from the floats on request, not stored. Streams carry the unscaled form.
 * tv_gamut_check uses the YIQ and YUV conversions to test a colour against television signal
 * limits and can write a corrected colour.
 */
#include "QORColour.h"

#include <cmath>
#include <initializer_list>
#include <iostream>

#include "QORClass.h"

QOR_DEFINE_CLASS(QORColour, "QORObject", -1)

namespace {

const char* const kSource = "\\qorlib\\maths\\src\\QORColour";

float to_float(double v) { return static_cast<float>(v); }

}  // namespace

QORColour::QORColour(double grey)
    : red_(to_float(grey)), green_(to_float(grey)), blue_(to_float(grey)), alpha_(1.0f) {}

QORColour::QORColour(double r, double g, double b)
    : red_(to_float(r)), green_(to_float(g)), blue_(to_float(b)), alpha_(1.0f) {}

QORColour::QORColour(double r, double g, double b, double a, bool premultiplied)
    : red_(to_float(r)), green_(to_float(g)), blue_(to_float(b)), alpha_(to_float(a)),
      premultiplied_(premultiplied) {
    clamp_premultiplied();
}

// The copy is made first so that the flag tells which form c was in; the conversion then does
// nothing if that is already the wanted form.
QORColour::QORColour(const QORColour& c, bool premultiplied) : QORColour(c) {
    if (premultiplied)
        premultiply();
    else
        unpremultiply();
}

QORColour::QORColour(QORIStream& in) : QORObject(in) {
    // Records before version 4 hold an extra int ahead of red and an extra float ahead of alpha.
    // Both must be read, or the values after them would come from the wrong positions.
    if (in.version() < 4) {
        int ignored_int = 0;
        float ignored_float = 0.0f;
        in >> ignored_int >> red_ >> green_ >> blue_ >> ignored_float >> alpha_;
    } else {
        in >> red_ >> green_ >> blue_ >> alpha_;
    }
    // The negated comparison catches NaN as well as a negative alpha; both become opaque.
    if (!(alpha_ >= 0.0f)) alpha_ = 1.0f;
    premultiplied_ = false;
}

// The object itself is left as it is: the stored form is always straight.
void QORColour::storer(QOROStream& out) const {
    QORObject::storer(out);
    QORColour straight(*this);
    // A premultiplied colour is reported but still written, after the copy is divided by alpha:
    // with alpha 0.5, a red of 0.4 goes out as 0.8. The stream constructor depends on this, as it
    // marks what it loads as not premultiplied.
    if (premultiplied_) {
        program_error_stream(kSource, __LINE__) << "Not allowed to stream premultiplied colors!\n";
        straight.unpremultiply();
    }
    out << straight.red_ << straight.green_ << straight.blue_ << straight.alpha_;
}

// Gives null instead of throwing when memory runs out.
QORObject* QORColour::copy() const { return new (std::nothrow) QORColour(*this); }

void QORColour::assign_premultiplied(const QORColour& c, bool premultiplied) {
    *this = c;
    if (premultiplied)
        premultiply();
    else
        unpremultiply();
}

void QORColour::set_rgb(double r, double g, double b) {
    red_ = to_float(r);
    green_ = to_float(g);
    blue_ = to_float(b);
    alpha_ = 1.0f;
}

void QORColour::set_rgba(double r, double g, double b, double a, bool premultiplied) {
    red_ = to_float(r);
    green_ = to_float(g);
    blue_ = to_float(b);
    alpha_ = to_float(a);
    premultiplied_ = premultiplied;
    // Must follow the assignments of alpha and the flag, since it compares against the one and is
    // switched on by the other.
    clamp_premultiplied();
}

void QORColour::set_grey(double v) {
    red_ = green_ = blue_ = to_float(v);
    alpha_ = 1.0f;
    premultiplied_ = false;
}

void QORColour::set_grey_alpha(double v, double a, bool premultiplied) {
    red_ = green_ = blue_ = to_float(v);
    alpha_ = to_float(a);
    premultiplied_ = premultiplied;
    clamp_premultiplied();
}

void QORColour::set_red(double v) {
    red_ = to_float(v);
    clamp_premultiplied();
}

void QORColour::set_green(double v) {
    green_ = to_float(v);
    clamp_premultiplied();
}

void QORColour::set_blue(double v) {
    blue_ = to_float(v);
    clamp_premultiplied();
}

// The components are not rescaled to the new alpha, only cut down to it: premultiplied (0.4, 0.2,
// 0.1) set to alpha 0.3 becomes (0.3, 0.2, 0.1).
void QORColour::set_alpha(double v) {
    alpha_ = to_float(v);
    clamp_premultiplied();
}

// A null pointer skips that component, and the values come out in whichever form they are held.
void QORColour::get_rgb(float* r, float* g, float* b) const {
    if (r) *r = red_;
    if (g) *g = green_;
    if (b) *b = blue_;
}

void QORColour::get_rgba(float* r, float* g, float* b, float* a) const {
    get_rgb(r, g, b);
    if (a) *a = alpha_;
}

// The weights add up to 1, so a grey keeps its own value. A premultiplied colour gives a result
// already scaled by alpha.
double QORColour::luminance() const { return 0.3 * red_ + 0.59 * green_ + 0.11 * blue_; }

void QORColour::get_grey_alpha(float* grey, float* a) const {
    if (grey) *grey = to_float(luminance());
    if (a) *a = alpha_;
}

// Components match within 5e-7, which absorbs float rounding. The premultiplied flag is not
// compared.
bool QORColour::operator==(const QORColour& c) const {
    auto near = [](float a, float b) { return std::fabs(double{a} - double{b}) <= 5e-7; };
    return near(alpha_, c.alpha_) && near(red_, c.red_) && near(green_, c.green_) && near(blue_, c.blue_);
}

// The flag prevents a second scaling. With alpha 0.5, (0.8, 0.4, 0.2) becomes (0.4, 0.2, 0.1);
// with alpha 0 the components become zero and the original colour cannot be recovered.
void QORColour::premultiply() {
    if (premultiplied_) return;
    if (alpha_ < 1.0f) {
        red_ *= alpha_;
        green_ *= alpha_;
        blue_ *= alpha_;
    }
    premultiplied_ = true;
}

void QORColour::unpremultiply() {
    if (!premultiplied_) return;
    // Alpha 0 would divide by zero, and alpha of 1 or more was not applied by premultiply, so both
    // cases change only the flag.
    if (alpha_ > 0.0f && alpha_ < 1.0f) {
        red_ /= alpha_;
        green_ /= alpha_;
        blue_ /= alpha_;
    }
    premultiplied_ = false;
}

// Does nothing to a straight colour. For a premultiplied one, each component above alpha is
// lowered to it, so red 0.8 with alpha 0.5 becomes 0.5; there is no lower bound. One message is
// printed however many components were cut.
void QORColour::clamp_premultiplied() {
    if (!premultiplied_) return;
    bool reset = false;
    for (float* c : {&red_, &green_, &blue_}) {
        if (*c > alpha_) {
            *c = alpha_;
            reset = true;
        }
    }
    if (reset) std::cerr << "Illegal color reset\n";
}

// Takes hue in degrees, with s and v nominally 0 to 1. Alpha and the premultiplied flag are left
// alone and nothing is clamped here, so interpolate_hsv clamps for itself afterwards.
void QORColour::set_hsv(double h, double s, double v) {
    // With almost no saturation the hue has no effect, so it is not even range checked.
    if (s < 1e-6) {
        red_ = green_ = blue_ = to_float(v);
        return;
    }
    if (h == 360.0) h = 0.0;
    const double hh = h / 60.0;
    const double sector = std::floor(hh);
    // A hue below 0 or above 360 (or not a number) leaves the colour unchanged.
    if (!(sector >= 0.0 && sector < 6.0)) return;
    // f is the position within a 60 degree sector; q falls and t rises across it. Hue 90 with s
    // and v at 1 gives sector 1, f 0.5, p 0 and q 0.5, hence (0.5, 1, 0).
    const double f = hh - sector;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    double r = 0.0, g = 0.0, b = 0.0;
    switch (static_cast<int>(sector)) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
    }
    red_ = to_float(r);
    green_ = to_float(g);
    blue_ = to_float(b);
}

void QORColour::get_hsv(double* h, double* s, double* v) const {
    const double r = red_, g = green_, b = blue_;
    const double largest = std::fmax(r, std::fmax(g, b));
    const double smallest = std::fmin(r, std::fmin(g, b));
    const double delta = largest - smallest;
    // Black has no largest component to divide by, so its saturation is set to 0. Any grey also
    // ends with saturation 0 and then hue 0, which keeps delta from being a zero divisor below.
    const double sat = largest == 0.0 ? 0.0 : delta / largest;
    double hue = 0.0;
    if (sat != 0.0) {
        // The largest component picks the base angle, 0, 120 or 240, and the other two shift it by
        // up to 60 either way. (1, 0, 0.5) gives -30, which is then wrapped to 330.
        if (r == largest)
            hue = 60.0 * ((g - b) / delta);
        else if (g == largest)
            hue = 60.0 * ((b - r) / delta + 2.0);
        else
            hue = 60.0 * ((r - g) / delta + 4.0);
        if (hue < 0.0) hue += 360.0;
    }
    if (h) *h = hue;
    if (s) *s = sat;
    if (v) *v = largest;
}

// Black is added to each ink before subtracting from 1, so c 0.2 with k 0.1 gives red 0.7.
// get_cmyk folds black into the inks: it would return c 0.3 and k 0.
void QORColour::set_cmyk(double c, double m, double y, double k) {
    red_ = to_float(1.0 - (c + k));
    green_ = to_float(1.0 - (m + k));
    blue_ = to_float(1.0 - (y + k));
    clamp_premultiplied();
}

void QORColour::get_cmyk(double* c, double* m, double* y, double* k) const {
    if (c) *c = 1.0 - red_;
    if (m) *m = 1.0 - green_;
    if (y) *y = 1.0 - blue_;
    if (k) *k = 0.0;
}

namespace {

double luma(double r, double g, double b) { return 0.2989 * r + 0.5866 * g + 0.1144 * b; }

}  // namespace

void QORColour::get_yiq(double* y, double* i, double* q) const {
    const double r = red_, g = green_, b = blue_;
    if (y) *y = luma(r, g, b);
    if (i) *i = 0.5949 * r - 0.2741 * g - 0.3218 * b;
    if (q) *q = 0.2113 * r - 0.5227 * g + 0.3113 * b;
}

// The weights of u, and those of v, each sum to zero, so a grey has no chroma and only y remains.
void QORColour::get_yuv(double* y, double* u, double* v) const {
    const double r = red_, g = green_, b = blue_;
    if (y) *y = luma(r, g, b);
    if (u) *u = 0.4364 * b - 0.2891 * g - 0.1473 * r;
    if (v) *v = 0.6149 * r - 0.5145 * g - 0.1004 * b;
}

// f is the share of the distance from white that is kept: 1 changes nothing, 0 gives white, and
// 0.5 takes 0.4 to 0.7. A premultiplied colour stops at alpha.
void QORColour::fade_to_white(double f) {
    red_ = to_float(1.0 - (1.0 - red_) * f);
    green_ = to_float(1.0 - (1.0 - green_) * f);
    blue_ = to_float(1.0 - (1.0 - blue_) * f);
    clamp_premultiplied();
}

// An exponent below 1 brightens values between 0 and 1, which can lift a premultiplied component
// above alpha: 0.25 to the power 0.5 is 0.5, then cut to 0.4 if alpha is 0.4.
void QORColour::apply_gamma(double p) {
    red_ = to_float(std::pow(double{red_}, p));
    green_ = to_float(std::pow(double{green_}, p));
    blue_ = to_float(std::pow(double{blue_}, p));
    clamp_premultiplied();
}

// t 0 keeps this colour and t 1 takes the other. The premultiplied flags are not consulted, so
// both colours need to be in the same form.
void QORColour::interpolate(const QORColour& o, double t) {
    const double u = 1.0 - t;
    red_ = to_float(t * o.red_ + u * red_);
    green_ = to_float(t * o.green_ + u * green_);
    blue_ = to_float(t * o.blue_ + u * blue_);
    alpha_ = to_float(t * o.alpha_ + u * alpha_);
}

void QORColour::interpolate_hsv(const QORColour& other, float t) {
    double h1 = 0, s1 = 0, v1 = 0, h2 = 0, s2 = 0, v2 = 0;
    get_hsv(&h1, &s1, &v1);
    other.get_hsv(&h2, &s2, &v2);
    const double tt = t;
    const double u = 1.0 - tt;
    double h;
    // Hues 350 and 20 at t 0.5 mix as 350 and 380, giving 365 and then 5, instead of 185 on the
    // far side. A grey enters the mix with hue 0.
    if (std::fabs(h1 - h2) > 180.0) {
        // The smaller hue goes once round so that the mix takes the shorter way.
        h = h1 >= h2 ? u * h1 + tt * (h2 + 360.0) : u * (h1 + 360.0) + tt * h2;
        if (h >= 360.0) h -= 360.0;
    } else {
        h = u * h1 + tt * h2;
    }
    set_hsv(h, u * s1 + tt * s2, u * v1 + tt * v2);
    alpha_ = to_float(tt * other.alpha_ + u * alpha_);
    // Has to wait for the mixed alpha, the limit it clamps to.
    clamp_premultiplied();
}

// ---- Television gamut

namespace {

struct TVConstants {
    double gamma;
    double chroma_limit;  // L
    double peak_limit;    // P
};

constexpr TVConstants make_tv(double setup, double gamma) {
    return {gamma, 50.0 / (100.0 - setup), (110.0 - setup) / (100.0 - setup)};
}

constexpr TVConstants kNTSC = make_tv(7.5, 2.8);
constexpr TVConstants kPAL = make_tv(0.0, 2.2);

}  // namespace

// Returns true when the colour is outside the limits, even if a corrected one was written. Output
// is not touched for a colour within them, and any system other than TV_NTSC is handled as PAL.
bool tv_gamut_check(const QORColour& colour, int system, bool fix_by_saturation, QORColour* output) {
    const bool ntsc = system == TV_NTSC;
    const TVConstants& k = ntsc ? kNTSC : kPAL;
    double y = 0.0, c1 = 0.0, c2 = 0.0;
    if (ntsc)
        colour.get_yiq(&y, &c1, &c2);
    else
        colour.get_yuv(&y, &c1, &c2);
    const double c_squared = c1 * c1 + c2 * c2;
    const double headroom = k.peak_limit - y;
    // Comparing squares avoids a root for colours that pass. With components from 0 to 1, y stays
    // below the peak limit, so headroom is positive.
    const bool outside = c_squared > k.chroma_limit * k.chroma_limit || c_squared > headroom * headroom;
    if (!outside) return false;
    if (!output) return true;

    // c is above zero here, because its square has just exceeded another square.
    const double c = std::sqrt(c_squared);
    double s = k.chroma_limit / c;
    // Read before output is written, so output may point to colour itself. set_rgb then makes the
    // result opaque.
    const double r = colour.red(), g = colour.green(), b = colour.blue();
    if (!fix_by_saturation) {
        // Darkens all three components by one factor, keeping their ratios. Pure red in PAL has c
        // about 0.632, so s is about 0.79 and red drops to about 0.60.
        s = std::fmin(s, k.peak_limit / (y + c));
        const double f = std::pow(s, k.gamma);
        output->set_rgb(f * r, f * g, f * b);
    } else {
        // Pulls the gamma-corrected components towards their own luma, so brightness is held while
        // saturation falls. An s of 1 would change nothing and 0 would give grey.
        s = std::fmin(s, headroom / c);
        const double inv = 1.0 / k.gamma;
        const double rp = std::pow(r, inv), gp = std::pow(g, inv), bp = std::pow(b, inv);
        const double yp = luma(rp, gp, bp);
        output->set_rgb(std::pow(yp + (rp - yp) * s, k.gamma), std::pow(yp + (gp - yp) * s, k.gamma),
                        std::pow(yp + (bp - yp) * s, k.gamma));
    }
    return true;
}
