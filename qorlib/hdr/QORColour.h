// The colour value of the whole system: red, green, blue and alpha as floats
// (nominally 0 to 1), straight or premultiplied by alpha, with HSV, CMYK, YIQ
// and YUV conversions, interpolation, gamma, the named colour constants and
// the television gamut test. Hues are in degrees.
#pragma once
#include "QORObject.h"

class QORColour : public QORObject {
    QOR_DECLARE_CLASS(QORColour)
public:
    QORColour() = default;  // transparent black, straight
    // An opaque grey.
    explicit QORColour(double grey);
    QORColour(double r, double g, double b);
    // Then clamped when premultiplied.
    QORColour(double r, double g, double b, double a, bool premultiplied);
    QORColour(const QORColour&) = default;
    // A copy made premultiplied (true) or straight (false).
    QORColour(const QORColour& c, bool premultiplied);
    QORColour& operator=(const QORColour&) = default;
    // Always straight; an alpha that is not >= 0 becomes 1.
    explicit QORColour(QORIStream& in);

    // Writes straight values; a premultiplied colour is reported first.
    void storer(QOROStream& out) const override;
    QORObject* copy() const override;

    void assign_premultiplied(const QORColour& c, bool premultiplied);
    // Alpha becomes 1; the flag stays.
    void set_rgb(double r, double g, double b);
    void set_rgba(double r, double g, double b, double a, bool premultiplied);
    void set_grey(double v);
    void set_grey_alpha(double v, double a, bool premultiplied);
    void set_red(double v);
    void set_green(double v);
    void set_blue(double v);
    void set_alpha(double v);

    float red() const { return red_; }
    float green() const { return green_; }
    float blue() const { return blue_; }
    float alpha() const { return alpha_; }
    bool is_premultiplied() const { return premultiplied_; }
    void get_rgb(float* r, float* g, float* b) const;
    void get_rgba(float* r, float* g, float* b, float* a) const;
    double luminance() const;
    void get_grey_alpha(float* grey, float* a) const;

    // Every channel within 5e-7; the flag is not compared.
    bool operator==(const QORColour& c) const;
    bool operator!=(const QORColour& c) const { return !(*this == c); }

    void premultiply();
    void unpremultiply();
    // In a premultiplied colour no channel may exceed alpha; reports when one did.
    void clamp_premultiplied();

    // A hue of 360 counts as 0; a hue outside 0..360 leaves the colour unchanged.
    void set_hsv(double h, double s, double v);
    void get_hsv(double* h, double* s, double* v) const;
    void set_cmyk(double c, double m, double y, double k);
    void get_cmyk(double* c, double* m, double* y, double* k) const;
    void get_yiq(double* y, double* i, double* q) const;
    void get_yuv(double* y, double* u, double* v) const;

    void fade_to_white(double f);
    void apply_gamma(double p);
    // Every channel including alpha: t × other + (1 − t) × this; no clamping.
    void interpolate(const QORColour& other, double t);
    // Hue the shorter way round, saturation, value and alpha linearly.
    void interpolate_hsv(const QORColour& other, float t);

private:
    float red_ = 0.0f;
    float green_ = 0.0f;
    float blue_ = 0.0f;
    float alpha_ = 0.0f;
    bool premultiplied_ = false;
};

// Television systems for tv_gamut_check.
enum TVSystem { TV_NTSC = 0, TV_PAL = 1 };

// True when the colour lies outside the broadcast gamut of the system (0 NTSC,
// any other PAL). With an output colour, an opaque corrected colour is stored
// there, made by reducing saturation (fix_by_saturation) or luminance.
bool tv_gamut_check(const QORColour& colour, int system, bool fix_by_saturation,
                    QORColour* output);

// The named colours; every source file that includes this header has its own copies.
static const QORColour colour_black(0.0, 0.0, 0.0);
static const QORColour colour_dark_grey(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
static const QORColour colour_light_grey(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0);
static const QORColour colour_white(1.0, 1.0, 1.0);
static const QORColour colour_red(1.0, 0.0, 0.0);
static const QORColour colour_green(0.0, 1.0, 0.0);
static const QORColour colour_blue(0.0, 0.0, 1.0);
static const QORColour colour_yellow(1.0, 1.0, 0.0);
static const QORColour colour_clear(0.0, 0.0, 0.0, 0.0, false);
static const QORColour colour_yellow_green(0.7137, 0.8902, 0.0);
static const QORColour colour_blue_green(0.0, 0.5333, 0.6314);
