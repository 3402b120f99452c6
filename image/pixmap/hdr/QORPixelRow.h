// The abstract view of a run of pixels of one layout (a row or part of a row of
// a pixmap, a scratch buffer, or a whole pixel buffer seen as one long row),
// through which everything that touches pixels in bulk goes; and the two value
// types its operations take: the 16-bit colour RGBAPixel16 and the integer
// colour ramp RGBARamp16. The concrete rows are in PixelRows.h.
#pragma once
#include <cstdint>

class QORColour;

// Red, green, blue, alpha as 16-bit values; 8-bit rows use the high bytes.
struct RGBAPixel16 {
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
    uint16_t alpha = 0;

    RGBAPixel16() = default;
    constexpr RGBAPixel16(uint16_t r, uint16_t g, uint16_t b, uint16_t a)
        : red(r), green(g), blue(b), alpha(a) {}
    // A premultiplied copy of the colour, each channel by from_unit.
    explicit RGBAPixel16(const QORColour& colour);
    // Each value by from_unit, not premultiplied.
    static RGBAPixel16 from_doubles(double r, double g, double b, double a) {
        return {from_unit(r), from_unit(g), from_unit(b), from_unit(a)};
    }
    // 0 below 0 (and for NaN), 65535 from 1 up, otherwise floor(c x 65536):
    // inline, as the vector imagers convert a colour for every quad. Inside
    // [0, 1) the product is not negative, so its truncation is its floor.
    static uint16_t from_unit(double c) {
        if (!(c >= 0.0)) return 0;
        if (c >= 1.0) return 65535;
        return static_cast<uint16_t>(static_cast<int>(c * 65536.0));
    }
    // top laid over bottom, straight alpha.
    static RGBAPixel16 over(const RGBAPixel16& bottom, const RGBAPixel16& top);

    bool operator==(const RGBAPixel16& o) const = default;
};

// Steps a colour from a start towards an end in n exact integer steps (one
// digital differential analyser per channel). The rows read current in place
// for a pixel, then call step.
struct RGBARamp16 {
    RGBAPixel16 current;
    int32_t accumulator[4] = {0, 0, 0, 0};
    int32_t steps[4] = {0, 0, 0, 0};
    int32_t remainders[4] = {0, 0, 0, 0};
    int32_t n = 1;

    // n below 1 counts as 1.
    RGBARamp16(const RGBAPixel16& start, const RGBAPixel16& end, int32_t n);
    void step();
};

class QORPixelRow {
public:
    QORPixelRow() = default;
    explicit QORPixelRow(uint32_t width) : width_(width) {}
    QORPixelRow(const QORPixelRow&) = delete;
    QORPixelRow& operator=(const QORPixelRow&) = delete;

    virtual ~QORPixelRow();
    // Row type code: 0 grey8, 1 grey-alpha8, 2 RGB8, 3 RGBA8, 4..7 the same at 16 bits.
    virtual int row_type() const = 0;
    virtual int bytes_per_sample() const = 0;
    virtual int samples_per_pixel() const = 0;
    // Address of the first sample of pixel index.
    virtual unsigned char* pixel(uint32_t index) const = 0;
    virtual void clear() = 0;
    virtual void fill(const RGBAPixel16& colour) = 0;
    // The defaults below report "Program error." and change nothing. Spans run
    // from `from` up to but not including `to`; callers keep them in 0..width.
    virtual void premultiply();
    virtual void set_premultiplied(bool flag);
    virtual bool is_premultiplied() const;
    virtual void composite(uint32_t from, uint32_t to, QORPixelRow& source);
    virtual void composite(uint32_t from, uint32_t to, RGBARamp16& ramp);
    virtual void composite(uint32_t from, uint32_t to, const RGBAPixel16& colour);
    virtual void composite(uint32_t index, const RGBAPixel16& colour);
    virtual void composite_masked(uint32_t from, uint32_t to, QORPixelRow& source,
                                  const QORPixelRow& mask, bool invert);
    virtual void composite_masked(uint32_t from, uint32_t to, RGBARamp16& ramp,
                                  const QORPixelRow& mask, bool invert);
    virtual void composite_masked(uint32_t from, uint32_t to, const RGBAPixel16& colour,
                                  const QORPixelRow& mask, bool invert);
    virtual void apply_matte(uint32_t from, uint32_t to, const QORPixelRow& mask, bool invert);
    // Mode 1 screen, 2 multiply, 3 brighten, 4 add.
    virtual void blend(uint32_t from, uint32_t to, QORPixelRow& source, int mode, double power);
    virtual void threshold_alpha(double level);

    uint32_t width() const { return width_; }
    bool owns_data() const { return owns_data_; }
    uint32_t pixel_size() const {
        return static_cast<uint32_t>(bytes_per_sample() * samples_per_pixel());
    }

    // Raw bytes of pixels from..to of a row of the same layout; nothing is converted.
    void copy_span(uint32_t from, uint32_t to, const QORPixelRow& source);
    void copy(const QORPixelRow& source) { copy_span(0, width_, source); }
    void composite(QORPixelRow& source) { composite(0, width_, source); }
    void apply_matte(const QORPixelRow& mask, bool invert) { apply_matte(0, width_, mask, invert); }

protected:
    uint32_t width_ = 0;
    bool owns_data_ = false;
};
