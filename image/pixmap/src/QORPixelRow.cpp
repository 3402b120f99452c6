// Defaults of the pixel row interface, raw span copies, and the 16-bit colour
// and colour ramp values the row operations take.
#include "QORPixelRow.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "ProgramError.h"
#include "StraightOver.h"
#include "QORColour.h"

namespace {
// Supplies the fallback behaviour of the pixel row interface and the small 16-bit value types its
// operations take. An operation that a row class does not override ends in an error report and
// changes nothing, while span copying works for any two rows of equal pixel size. The ramp is
// built once from two end colours and then stepped in integers, carrying its division remainders
// from step to step.
constexpr const char* kSource = "image/pixmap/src/QORPixelRow";

void unsupported(int line) { program_error_stream(kSource, line) << "Program error.\n"; }
}  // namespace

RGBAPixel16::RGBAPixel16(const QORColour& colour) {
    // All four samples come from p, the colour rebuilt with the flag set, not from the argument
    // itself.
    const QORColour p(colour, true);
    red = from_unit(p.red());
    green = from_unit(p.green());
    blue = from_unit(p.blue());
    alpha = from_unit(p.alpha());
}

RGBAPixel16 RGBAPixel16::over(const RGBAPixel16& b, const RGBAPixel16& t) { return straight_over(b, t); }

// A count of zero or less becomes 1, which keeps the divisions below defined.
RGBARamp16::RGBARamp16(const RGBAPixel16& start, const RGBAPixel16& end, int32_t count)
    : current(start), n(count > 0 ? count : 1) {
    const int32_t d[4] = {int32_t(end.red) - start.red, int32_t(end.green) - start.green,
                          int32_t(end.blue) - start.blue, int32_t(end.alpha) - start.alpha};
    for (int i = 0; i < 4; ++i) {
        steps[i] = d[i] / n;
        remainders[i] = d[i] % n;
        // C++ division truncates toward zero; this turns it into a floor so remainders stay in 0
        // to n - 1. Going from 10 to 3 in 4 steps, -7 gives step -1 and remainder -3, corrected to
        // step -2 and remainder 1.
        if (remainders[i] < 0) {
            remainders[i] += n;
            steps[i] -= 1;
        }
    }
}

void RGBARamp16::step() {
    uint16_t* c[4] = {&current.red, &current.green, &current.blue, &current.alpha};
    for (int i = 0; i < 4; ++i) {
        // A negative step wraps in unsigned arithmetic, and the low 16 bits kept below are still
        // right: 10 plus a step of -2 gives 8.
        uint32_t v = static_cast<uint32_t>(*c[i]) + static_cast<uint32_t>(steps[i]);
        accumulator[i] += remainders[i];
        // The test is strict: a sum of exactly n waits for the next step before it adds its extra
        // unit.
        if (accumulator[i] > n) {
            accumulator[i] -= n;
            ++v;
        }
        *c[i] = static_cast<uint16_t>(v);
    }
}

QORPixelRow::~QORPixelRow() = default;

// These defaults only report and return, so a caller sees no failure beyond the message; a row
// class has to override each operation it supports.
void QORPixelRow::premultiply() { unsupported(__LINE__); }
void QORPixelRow::set_premultiplied(bool) { unsupported(__LINE__); }
bool QORPixelRow::is_premultiplied() const {
    unsupported(__LINE__);
    return false;
}
void QORPixelRow::composite(uint32_t, uint32_t, QORPixelRow&) { unsupported(__LINE__); }
void QORPixelRow::composite(uint32_t, uint32_t, RGBARamp16&) { unsupported(__LINE__); }
void QORPixelRow::composite(uint32_t, uint32_t, const RGBAPixel16&) { unsupported(__LINE__); }
void QORPixelRow::composite(uint32_t, const RGBAPixel16&) { unsupported(__LINE__); }
void QORPixelRow::composite_masked(uint32_t, uint32_t, QORPixelRow&, const QORPixelRow&, bool) {
    unsupported(__LINE__);
}
void QORPixelRow::composite_masked(uint32_t, uint32_t, RGBARamp16&, const QORPixelRow&, bool) {
    unsupported(__LINE__);
}
void QORPixelRow::composite_masked(uint32_t, uint32_t, const RGBAPixel16&, const QORPixelRow&, bool) {
    unsupported(__LINE__);
}
void QORPixelRow::apply_matte(uint32_t, uint32_t, const QORPixelRow&, bool) { unsupported(__LINE__); }
void QORPixelRow::blend(uint32_t, uint32_t, QORPixelRow&, int, double) { unsupported(__LINE__); }
void QORPixelRow::threshold_alpha(double) { unsupported(__LINE__); }

void QORPixelRow::copy_span(uint32_t from, uint32_t to, const QORPixelRow& source) {
    // Rows of another layout would be read or written past their ends.
    if (source.pixel_size() != pixel_size()) {
        unsupported(__LINE__);
        return;
    }
    // Both rows use the same column numbers. With widths 100 and 80, a span 70 to 100 copies
    // columns 70 to 79.
    to = std::min({to, width_, source.width()});
    if (from >= to) return;
    // memmove, since both rows may view the same pixels.
    std::memmove(pixel(from), source.pixel(from), static_cast<size_t>(to - from) * pixel_size());
}
