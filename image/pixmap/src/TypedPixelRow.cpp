// The typed pixel rows: span operations checked and clipped here, arithmetic in PixelRowOps.h.
#include <algorithm>
#include <new>
#include <type_traits>

#include "PixelRowOps.h"
#include "PixelRows.h"
#include "ProgramError.h"

namespace {
// Program errors name the row class, by row type.
constexpr const char* kSources[8] = {
    "image/pixmap/src/XPixelRow8",  "image/pixmap/src/XAPixelRow8",
    "image/pixmap/src/RGBPixelRow8", "image/pixmap/src/RGBAPixelRow8",
    "image/pixmap/src/XPixelRow16", "image/pixmap/src/XAPixelRow16",
    "image/pixmap/src/RGBPixelRow16", "image/pixmap/src/RGBAPixelRow16",
};

// Views a row's samples as Sample without checking. Callers first compare the row type or call
// mask_fits, because a row of another depth would be read at the wrong stride.
template <typename Sample>
const Sample* samples_of(const QORPixelRow& row) {
    return reinterpret_cast<const Sample*>(row.pixel(0));
}

// A mask holds one sample per pixel of the row's sample width.
template <typename Sample>
bool mask_fits(const QORPixelRow& mask) {
    // Both tests matter: the mask is later indexed as one Sample a pixel, so a wider pixel or
    // another depth would put the samples out of step with the row.
    return mask.samples_per_pixel() == 1 && mask.bytes_per_sample() == static_cast<int>(sizeof(Sample));
}

// Binds one combination of sample type, colour samples C and alpha flag A to its arithmetic in
// Ops. The methods below validate and clip, then pass raw pointers to Ops.
template <typename Sample, int C, bool A>
struct Traits {
    using Ops = pixel_rows::Rows<std::conditional_t<sizeof(Sample) == 2, pixel_rows::Depth16, pixel_rows::Depth8>, C, A>;
    // Also the index into kSources, whose order explains the | 3 below: RGB of 8 bits, 2, becomes
    // RGBA, 3, and X of 16 bits, 4, becomes RGBA, 7.
    static constexpr int kRowType = TypedPixelRow<Sample, C, A>::kRowType;
    // The only kind of source row a row composites: its own for alpha rows, RGBA of its depth otherwise.
    static constexpr int kSourceRowType = A ? kRowType : (kRowType | 3);
    // Takes the line from the caller, so that the message points at the check that failed and not
    // at this helper.
    static void program_error(int line) { program_error_stream(kSources[kRowType], line) << "Program error.\n"; }
};
}  // namespace

// Writes the template header and class name of a member definition. Constructors and the
// destructor pass an empty R, as they have no return type.
#define TYPED_ROW(R) template <typename Sample, int C, bool A> R TypedPixelRow<Sample, C, A>
#define ROW_TRAITS Traits<Sample, C, A>

// Allocates the samples without initialising them, so they must be written before they are read. A
// failed allocation does not throw: the width becomes 0 and the later operations find nothing to
// do.
TYPED_ROW()::TypedPixelRow(uint32_t width) : QORPixelRow(width) {
    data_ = new (std::nothrow) Sample[static_cast<size_t>(width) * kPixelSamples];
    if (data_)
        owns_data_ = true;
    else
        width_ = 0;
}

// Works on a buffer supplied by the caller, which must outlive the row, be aligned for Sample and
// hold width pixels.
TYPED_ROW()::TypedPixelRow(uint32_t width, unsigned char* data)
    : QORPixelRow(width), data_(reinterpret_cast<Sample*>(data)) {
    if (!data_) width_ = 0;
}

TYPED_ROW()::~TypedPixelRow() {
    // A buffer passed in by the caller is left alone.
    if (owns_data_) delete[] data_;
}

// The index is not checked. It counts pixels, and the scaling is done in samples: pixel 3 of a
// four-sample 16-bit row is sample 12, byte 24.
TYPED_ROW(unsigned char*)::pixel(uint32_t index) const {
    return reinterpret_cast<unsigned char*>(data_ + static_cast<size_t>(index) * kPixelSamples);
}

// Clearing and filling cover the whole row, so they need no span clipping.
TYPED_ROW(void)::clear() { ROW_TRAITS::Ops::clear(data_, width_); }
TYPED_ROW(void)::fill(const RGBAPixel16& colour) { ROW_TRAITS::Ops::fill(data_, width_, colour); }

TYPED_ROW(void)::composite(uint32_t from, uint32_t to, QORPixelRow& source) {
    // Ops reads the source in one fixed layout, so any other kind is reported and nothing is
    // drawn.
    if (source.row_type() != ROW_TRAITS::kSourceRowType) {
        ROW_TRAITS::program_error(__LINE__);
        return;
    }
    // May rewrite the source's samples in place, which is why source is not const. An alpha row
    // remembers this, so using it again costs just a flag test.
    source.premultiply();
    // The span is limited to the narrower of the two rows, since both are indexed by it.
    if (!pixel_rows::clip_span(from, to, std::min(width_, source.width()))) return;
    // For rows without alpha the last argument is a constant false.
    ROW_TRAITS::Ops::composite_row(data_, from, to, samples_of<Sample>(source), A && premultiplied_);
}

TYPED_ROW(void)::composite(uint32_t from, uint32_t to, RGBARamp16& ramp) {
    if (!pixel_rows::clip_span(from, to, width_)) return;
    ROW_TRAITS::Ops::composite_ramp(data_, from, to, ramp);
}

TYPED_ROW(void)::composite(uint32_t from, uint32_t to, const RGBAPixel16& colour) {
    if (!pixel_rows::clip_span(from, to, width_)) return;
    ROW_TRAITS::Ops::composite_colour(data_, from, to, colour);
}

TYPED_ROW(void)::composite(uint32_t index, const RGBAPixel16& colour) {
    // Testing the index first also keeps index + 1 from wrapping to 0 at the largest uint32_t.
    if (index < width_) ROW_TRAITS::Ops::composite_colour(data_, index, index + 1, colour);
}

TYPED_ROW(void)::composite_masked(uint32_t from, uint32_t to, QORPixelRow& source, const QORPixelRow& mask,
                                  bool invert) {
    // Kinds without mask support defer to the base class. With if constexpr the other branch is
    // not instantiated for them, so their Ops need not offer the masked functions.
    if constexpr (!kMasked) {
        QORPixelRow::composite_masked(from, to, source, mask, invert);
    } else {
        if (source.row_type() != ROW_TRAITS::kSourceRowType || !mask_fits<Sample>(mask)) {
            ROW_TRAITS::program_error(__LINE__);
            return;
        }
        source.premultiply();
        // Three buffers are read or written over the span, so the shortest of them sets the limit.
        if (!pixel_rows::clip_span(from, to, std::min({width_, source.width(), mask.width()}))) return;
        ROW_TRAITS::Ops::composite_masked_row(data_, from, to, samples_of<Sample>(source), samples_of<Sample>(mask),
                                              invert);
    }
}

TYPED_ROW(void)::composite_masked(uint32_t from, uint32_t to, RGBARamp16& ramp, const QORPixelRow& mask,
                                  bool invert) {
    if constexpr (!kMasked) {
        QORPixelRow::composite_masked(from, to, ramp, mask, invert);
    } else {
        // Only the mask needs a check: a ramp has no row layout that could mismatch.
        if (!mask_fits<Sample>(mask)) {
            ROW_TRAITS::program_error(__LINE__);
            return;
        }
        if (!pixel_rows::clip_span(from, to, std::min(width_, mask.width()))) return;
        ROW_TRAITS::Ops::composite_masked_ramp(data_, from, to, ramp, samples_of<Sample>(mask), invert);
    }
}

TYPED_ROW(void)::composite_masked(uint32_t from, uint32_t to, const RGBAPixel16& colour, const QORPixelRow& mask,
                                  bool invert) {
    if constexpr (!kMasked) {
        QORPixelRow::composite_masked(from, to, colour, mask, invert);
    } else {
        if (!mask_fits<Sample>(mask)) {
            ROW_TRAITS::program_error(__LINE__);
            return;
        }
        if (!pixel_rows::clip_span(from, to, std::min(width_, mask.width()))) return;
        ROW_TRAITS::Ops::composite_masked_colour(data_, from, to, colour, samples_of<Sample>(mask), invert);
    }
}

// The source's kind is checked too: read as another layout it would be overrun.
TYPED_ROW(void)::blend(uint32_t from, uint32_t to, QORPixelRow& source, int mode, double power) {
    if constexpr (!kMasked) {
        QORPixelRow::blend(from, to, source, mode, power);
    } else {
        // Tested before premultiply, so a refused source is left unchanged.
        if (source.row_type() != ROW_TRAITS::kSourceRowType) {
            ROW_TRAITS::program_error(__LINE__);
            return;
        }
        source.premultiply();
        if (!pixel_rows::clip_span(from, to, std::min(width_, source.width()))) return;
        ROW_TRAITS::Ops::blend(data_, from, to, samples_of<Sample>(source), mode, power, A && premultiplied_);
    }
}

TYPED_ROW(void)::premultiply() {
    if constexpr (!A) {
        QORPixelRow::premultiply();
    } else {
        // Without this test a second call would multiply the colours by alpha again and darken
        // them.
        if (premultiplied_) return;
        ROW_TRAITS::Ops::premultiply(data_, width_);
        premultiplied_ = true;
    }
}

// Changes the label, not the samples. It is for callers that have just written samples and know
// their form; a wrong flag makes premultiply skip needed work or repeat it.
TYPED_ROW(void)::set_premultiplied(bool flag) {
    if constexpr (!A)
        QORPixelRow::set_premultiplied(flag);
    else
        premultiplied_ = flag;
}

TYPED_ROW(bool)::is_premultiplied() const {
    if constexpr (!A)
        return QORPixelRow::is_premultiplied();
    else
        return premultiplied_;
}

// Needs an alpha channel, so colour-only rows go to the base class. The mask is validated and the
// span clipped as in the masked composites, but here no source is involved.
TYPED_ROW(void)::apply_matte(uint32_t from, uint32_t to, const QORPixelRow& mask, bool invert) {
    if constexpr (!A) {
        QORPixelRow::apply_matte(from, to, mask, invert);
    } else {
        if (!mask_fits<Sample>(mask)) {
            ROW_TRAITS::program_error(__LINE__);
            return;
        }
        if (!pixel_rows::clip_span(from, to, std::min(width_, mask.width()))) return;
        ROW_TRAITS::Ops::apply_matte(data_, from, to, samples_of<Sample>(mask), invert, premultiplied_);
    }
}

TYPED_ROW(void)::threshold_alpha(double level) {
    // Runs over the full width. The flag goes along because the stored colours mean different
    // things in the two forms.
    if constexpr (!A)
        QORPixelRow::threshold_alpha(level);
    else
        ROW_TRAITS::Ops::threshold_alpha(data_, width_, level, premultiplied_);
}

#undef TYPED_ROW
#undef ROW_TRAITS

// The member definitions live in this source file, so other files can link only against the
// combinations instantiated here: two depths, one or three colour samples, with and without alpha.
// A new one also needs a name in kSources.
template class TypedPixelRow<uint8_t, 1, false>;
template class TypedPixelRow<uint8_t, 1, true>;
template class TypedPixelRow<uint8_t, 3, false>;
template class TypedPixelRow<uint8_t, 3, true>;
template class TypedPixelRow<uint16_t, 1, false>;
template class TypedPixelRow<uint16_t, 1, true>;
template class TypedPixelRow<uint16_t, 3, false>;
template class TypedPixelRow<uint16_t, 3, true>;
