#include "PixModHSVBlackWhite.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "PixModFrame.h"
#include "HSVStepsAVX2.h"
#include "PixelMemo.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORPixmap.h"
#include "SimdLevel.h"
#include "hsv_rgb_conversion.h"

QOR_DEFINE_CLASS(PixModHSVBlackWhite, "ParameterizedPixMod", 64)

namespace {

float limited(float x) {
    if (!(x > 0.0f)) return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

// The 8-bit steps for one pixel without alpha, the saturation and value taken
// from the tables of adjust_straight_bytes.
struct StraightBytes {
    const float* saturation;  // by largest sample x 256 + smallest
    const float* value;       // by largest sample
    static constexpr float kInv = static_cast<float>(1.0 / 255);

    void pixel(const uint8_t* in, uint8_t* out) const {
        float h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
        convert_rgb_to_hsv(in[0] * kInv, in[1] * kInv, in[2] * kInv, &h, &s, &v);
        const uint8_t hi = std::max(in[0], std::max(in[1], in[2])), lo = std::min(in[0], std::min(in[1], in[2]));
        s = saturation[static_cast<size_t>(hi) * 256 + lo];
        v = value[hi];
        convert_hsv_to_rgb(h, s, v, &r, &g, &b);
        out[0] = static_cast<uint8_t>(pixmod_frame::rounded_sample(r * 255.0f, 255));
        out[1] = static_cast<uint8_t>(pixmod_frame::rounded_sample(g * 255.0f, 255));
        out[2] = static_cast<uint8_t>(pixmod_frame::rounded_sample(b * 255.0f, 255));
    }

#if defined(__SSE2__)
    // Four pixels at once by the same single-precision operations in the same
    // order, so each lane rounds as pixel() does; false (nothing written) when
    // a hue lands outside the six sectors, which pixel() reports.
    // The results come packed as pixel_memo keys (red in the low byte).
    bool four(const uint8_t* const in[4], uint32_t result[4]) const {
        alignas(16) int32_t rgb[3][4];
        alignas(16) float sat[4], val[4];
        for (int k = 0; k < 4; ++k) {
            const uint8_t* p = in[k];
            rgb[0][k] = p[0];
            rgb[1][k] = p[1];
            rgb[2][k] = p[2];
            const uint8_t hi = std::max(p[0], std::max(p[1], p[2])), lo = std::min(p[0], std::min(p[1], p[2]));
            sat[k] = saturation[static_cast<size_t>(hi) * 256 + lo];
            val[k] = value[hi];
        }
        const __m128 inv = _mm_set1_ps(kInv);
        const __m128 r = _mm_mul_ps(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(rgb[0]))), inv);
        const __m128 g = _mm_mul_ps(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(rgb[1]))), inv);
        const __m128 b = _mm_mul_ps(_mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(rgb[2]))), inv);
        const __m128 mx = _mm_max_ps(r, _mm_max_ps(g, b)), mn = _mm_min_ps(r, _mm_min_ps(g, b));
        const __m128 delta = _mm_sub_ps(mx, mn);
        // Grey (black included) has hue 0; its lanes divide by one instead of zero.
        const __m128 grey = _mm_cmpeq_ps(delta, _mm_setzero_ps());
        const __m128 divisor = select(grey, _mm_set1_ps(1.0f), delta);
        // The hue's sector start k and the sample x of (k +- (max - x) / delta) / 6.
        const __m128 r_max = _mm_cmpeq_ps(r, mx), g_max = _mm_andnot_ps(r_max, _mm_cmpeq_ps(g, mx));
        const __m128 low = select(r_max, _mm_cmpeq_ps(g, mn), select(g_max, _mm_cmpeq_ps(b, mn), _mm_cmpeq_ps(r, mn)));
        const __m128 x = select(r_max, select(low, b, g), select(g_max, select(low, r, b), select(low, g, r)));
        const __m128 k = select(r_max, select(low, _mm_set1_ps(5.0f), _mm_set1_ps(1.0f)),
                                select(g_max, select(low, _mm_set1_ps(1.0f), _mm_set1_ps(3.0f)),
                                       select(low, _mm_set1_ps(3.0f), _mm_set1_ps(5.0f))));
        const __m128 term = _mm_div_ps(_mm_sub_ps(mx, x), divisor);
        // k - term is k + (-term) exactly.
        const __m128 sign = _mm_andnot_ps(low, _mm_set1_ps(-0.0f));
        __m128 h = _mm_div_ps(_mm_add_ps(k, _mm_xor_ps(term, sign)), _mm_set1_ps(6.0f));
        h = _mm_andnot_ps(grey, h);
        h = _mm_andnot_ps(_mm_cmpeq_ps(h, _mm_set1_ps(1.0f)), h);

        const __m128 s = _mm_load_ps(sat), v = _mm_load_ps(val);
        const __m128 h6 = _mm_mul_ps(_mm_set1_ps(6.0f), h);
        const __m128i i = _mm_cvttps_epi32(h6);
        const __m128i outside = _mm_or_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), _mm_cmpgt_epi32(i, _mm_set1_epi32(5)));
        if (_mm_movemask_epi8(outside) != 0) return false;
        const __m128 f = _mm_sub_ps(h6, _mm_cvtepi32_ps(i));
        const __m128 p = _mm_mul_ps(v, _mm_sub_ps(_mm_set1_ps(1.0f), s));
        const __m128 fvs = _mm_mul_ps(_mm_mul_ps(f, v), s);
        const __m128 q = _mm_sub_ps(v, fvs), t = _mm_add_ps(p, fvs);
        const auto sector = [&](int n) { return _mm_castsi128_ps(_mm_cmpeq_epi32(i, _mm_set1_epi32(n))); };
        const __m128 s0 = sector(0), s1 = sector(1), s2 = sector(2), s3 = sector(3), s4 = sector(4);
        // Sectors 0..5: (v,t,p) (q,v,p) (p,v,t) (p,q,v) (t,p,v) (v,p,q).
        const __m128 ro = select(s0, v, select(s1, q, select(s2, p, select(s3, p, select(s4, t, v)))));
        const __m128 go = select(s0, t, select(s1, v, select(s2, v, select(s3, q, select(s4, p, p)))));
        const __m128 bo = select(s0, p, select(s1, p, select(s2, t, select(s3, v, select(s4, v, q)))));
        const __m128i packed = _mm_or_si128(
            rounded(ro), _mm_or_si128(_mm_slli_epi32(rounded(go), 8), _mm_slli_epi32(rounded(bo), 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(result), packed);
        return true;
    }

    static __m128 select(__m128 mask, __m128 a, __m128 b) {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    }

    // pixmod_frame::rounded_sample(c * 255, 255) in each lane.
    static __m128i rounded(__m128 c) {
        const __m128 x = _mm_mul_ps(c, _mm_set1_ps(255.0f));
        const __m128i n = _mm_cvttps_epi32(x);
        const __m128 half_up = _mm_cmpge_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(n)), _mm_set1_ps(0.5f));
        __m128i v = _mm_sub_epi32(n, _mm_castps_si128(half_up));
        // Not above zero (NaN too) gives 0, not below 255 gives 255.
        v = _mm_and_si128(v, _mm_castps_si128(_mm_cmpgt_ps(x, _mm_setzero_ps())));
        const __m128i top = _mm_castps_si128(_mm_cmpnlt_ps(x, _mm_set1_ps(255.0f)));
        return _mm_or_si128(_mm_andnot_si128(top, v), _mm_and_si128(top, _mm_set1_epi32(255)));
    }
#endif
};

// 8-bit pixels without alpha: the saturation is a function of the largest and
// smallest sample and the value of the largest, so both adjustments come from
// tables made with the same single-precision steps. Colours met before come
// from a table of recent results (pixel_memo's keys and slots); a row's other
// pixels are worked out after, eight (AVX2) or four (SSE2) at a time where the
// processor can, and remembered.
void adjust_straight_bytes(const PixModHSVBlackWhite& mod, const QORPixmap& src, QORPixmap& dst) {
    const float inv = StraightBytes::kInv;
    std::vector<float> saturation(256 * 256, 0.0f), value(256);
    for (int max = 0; max < 256; ++max) {
        const float fmax = max * inv;
        for (int min = 0; min <= max; ++min) {
            float s = max == 0 ? 0.0f : (fmax - min * inv) / fmax, v = fmax;
            mod.adjust(s, v);
            saturation[static_cast<size_t>(max) * 256 + static_cast<size_t>(min)] = s;
            if (min == 0) value[static_cast<size_t>(max)] = v;
        }
    }
    const StraightBytes steps{saturation.data(), value.data()};
    // Where the value comes out as the largest sample unchanged (and so rounds
    // back to it), the eight-lane steps take it from there instead of
    // gathering and rounding it.
    bool value_unchanged = true;
    for (int max = 0; max < 256; ++max) {
        const float fmax = max * inv;
        value_unchanged = value_unchanged &&
                          std::bit_cast<uint32_t>(value[size_t(max)]) == std::bit_cast<uint32_t>(fmax) &&
                          pixmod_frame::rounded_sample(fmax * 255.0f, 255) == static_cast<uint32_t>(max);
    }
    [[maybe_unused]] const float* const value_lanes = value_unchanged ? nullptr : value.data();
    using P = pixel_memo::Packed<uint8_t, 3>;
    using Key = P::Key;
    constexpr int kBits = 14;
    // Missed pixels are worked out in batches so that a colour repeated
    // further along the row is found.
    constexpr size_t kBatch = 32;
    struct Entry {
        Key in, out;
    };
    const int w = src.width();
    std::unique_ptr<Entry[]> memo(new (std::nothrow) Entry[size_t(1) << kBits]);
    [[maybe_unused]] const SimdLevel level = simd_level();
    int missed[kBatch];
    Key keys[kBatch];
    if (memo == nullptr) {
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < w; ++x) steps.pixel(src.row(y) + 3 * x, dst.row(y) + 3 * x);
        return;
    }
    // Every entry starts as black with its true result.
    const uint8_t black[3] = {};
    uint8_t black_out[3] = {};
    steps.pixel(black, black_out);
    for (size_t i = 0; i < (size_t(1) << kBits); ++i) memo[i] = Entry{0, P::load(black_out)};
    // After a row that found few colours in the table, the next rows are
    // worked out without it, the table being tried again every so often:
    // less often while it keeps finding few.
    constexpr int kRowsUnlooked = 15, kMostRowsUnlooked = 63;
    int unlooked = 0, gap = 0;
    for (int y = 0; y < src.height(); ++y) {
        const uint8_t* const in = src.row(y);
        uint8_t* const out = dst.row(y);
        const bool looking = unlooked == 0;
        if (!looking) --unlooked;
        size_t n = 0, found = 0;
#if defined(__SSE2__)
        if (!looking && level >= SimdLevel::AVX2) {
            const size_t n_row = static_cast<size_t>(w);
            size_t x = 0;
            for (;;) {
                x += hsv_steps_avx2::row(in + 3 * x, n_row - x, saturation.data(), value_lanes, out + 3 * x);
                if (x + 8 > n_row) break;
                // A group the lanes could not do.
                for (const size_t end = x + 8; x < end; ++x) steps.pixel(in + 3 * x, out + 3 * x);
            }
            for (; x < n_row; ++x) steps.pixel(in + 3 * x, out + 3 * x);
            continue;
        }
#endif
        const auto work_out_missed = [&] {
            size_t m = 0;
            uint32_t result[8];
#if defined(__SSE2__)
            const auto remember = [&](size_t from, size_t count) {
                for (size_t j = 0; j < count; ++j) P::store(out + 3 * missed[from + j], result[j]);
                if (looking)
                    for (size_t j = 0; j < count; ++j) memo[P::slot(keys[from + j], kBits)] = Entry{keys[from + j], result[j]};
            };
            if (level >= SimdLevel::AVX2)
                for (; m + 8 <= n; m += 8) {
                    if (!hsv_steps_avx2::eight(keys + m, saturation.data(), value_lanes, result))
                        for (int j = 0; j < 8; ++j) {
                            uint8_t o[3];
                            steps.pixel(in + 3 * missed[m + j], o);
                            result[j] = P::load(o);
                        }
                    remember(m, 8);
                }
            for (; level >= SimdLevel::SSE2 && m + 4 <= n; m += 4) {
                const uint8_t* const ins[4] = {in + 3 * missed[m], in + 3 * missed[m + 1], in + 3 * missed[m + 2],
                                               in + 3 * missed[m + 3]};
                if (!steps.four(ins, result))
                    for (int j = 0; j < 4; ++j) {
                        uint8_t o[3];
                        steps.pixel(ins[j], o);
                        result[j] = P::load(o);
                    }
                remember(m, 4);
            }
#endif
            for (; m < n; ++m) {
                uint8_t* const o = out + 3 * missed[m];
                steps.pixel(in + 3 * missed[m], o);
                if (looking) memo[P::slot(keys[m], kBits)] = Entry{keys[m], P::load(o)};
            }
            n = 0;
        };
        const auto miss = [&](int x, Key k) {
            keys[n] = k;
            missed[n++] = x;
            if (n == kBatch) work_out_missed();
        };
        if (!looking) {
            for (int x = 0; x < w; ++x) miss(x, P::load(in + 3 * x));
        } else if (w > 0) {
            // A remembered result is stored four bytes wide: the byte past it
            // is the next pixel's, written after it here or when the missed
            // ones are. The last pixel has no byte past it.
            Entry* const table = memo.get();
            const int last = w - 1;
            for (int x = 0; x < last; ++x) {
                const Key k = P::load_wide(in + 3 * x);
                const Entry& e = table[P::slot(k, kBits)];
                if (e.in != k) {
                    miss(x, k);
                    continue;
                }
                ++found;
                P::store_wide(out + 3 * x, e.out);
            }
            const Key k = P::load(in + 3 * last);
            const Entry& e = table[P::slot(k, kBits)];
            if (e.in == k) {
                ++found;
                P::store(out + 3 * last, e.out);
            } else {
                miss(last, k);
            }
        }
        work_out_missed();
        if (looking) {
            // Each look that finds few doubles the rows left unlooked, up to
            // a limit; one that finds enough starts again from the fewest.
            if (found * 8 >= static_cast<size_t>(w))
                gap = 0;
            else
                gap = gap == 0 ? kRowsUnlooked : std::min(2 * gap + 1, kMostRowsUnlooked);
            unlooked = gap;
        }
    }
}

template <class T, uint32_t M>
void adjust_pixels(const PixModHSVBlackWhite& mod, const QORPixmap& src, QORPixmap& dst) {
    const float inv = static_cast<float>(1.0 / M);
    const float fm = static_cast<float>(M);
    if constexpr (M == 255) {
        if (!src.has_alpha()) {
            adjust_straight_bytes(mod, src, dst);
            return;
        }
    }
    if (!src.has_alpha()) {
        pixel_memo::for_each_pixel<T, 3>(src, dst, [&](const T* in, T* out) {
            float h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
            convert_rgb_to_hsv(in[0] * inv, in[1] * inv, in[2] * inv, &h, &s, &v);
            mod.adjust(s, v);
            convert_hsv_to_rgb(h, s, v, &r, &g, &b);
            out[0] = static_cast<T>(pixmod_frame::rounded_sample(r * fm, M));
            out[1] = static_cast<T>(pixmod_frame::rounded_sample(g * fm, M));
            out[2] = static_cast<T>(pixmod_frame::rounded_sample(b * fm, M));
        });
        return;
    }
    pixel_memo::for_each_pixel<T, 4>(src, dst, [&](const T* in, T* out) {
        const T a = in[3];
        out[3] = a;
        if (a == 0) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            return;
        }
        const float fa = static_cast<float>(a);
        float h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
        convert_rgb_to_hsv(in[0] / fa, in[1] / fa, in[2] / fa, &h, &s, &v);
        mod.adjust(s, v);
        convert_hsv_to_rgb(h, s, v, &r, &g, &b);
        out[0] = static_cast<T>(pixmod_frame::rounded_sample(r * fa, M));
        out[1] = static_cast<T>(pixmod_frame::rounded_sample(g * fa, M));
        out[2] = static_cast<T>(pixmod_frame::rounded_sample(b * fa, M));
    });
}

}  // namespace

PixModHSVBlackWhite::PixModHSVBlackWhite() = default;

PixModHSVBlackWhite::PixModHSVBlackWhite(QORIStream& in) : ParameterizedPixMod(in) {
    if (in.error() != 0) return;
    int merged = 0;
    in >> merged;
    merged_ = merged != 0;
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 2; ++a) {
            int flag = 0;
            in >> flag >> adjustments_[c][a];
            flags_[c][a] = flag != 0;
        }
    update_exponents();
}

PixModHSVBlackWhite::~PixModHSVBlackWhite() = default;

void PixModHSVBlackWhite::storer(QOROStream& out) const {
    ParameterizedPixMod::storer(out);
    out << (merged_ ? 1 : 0);
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 2; ++a) out << (flags_[c][a] ? 1 : 0) << adjustments_[c][a];
}

PixModHSVBlackWhite* PixModHSVBlackWhite::copy() const { return new (std::nothrow) PixModHSVBlackWhite(*this); }

void PixModHSVBlackWhite::adjust(float& s, float& v) const {
    // x^1 is x exactly: the power is skipped where no gamma applies.
    const float es = exponents_[kSaturation], ev = exponents_[kValue];
    s = limited((es == 1.0f ? s : std::pow(s, es)) * adjustments_[kSaturation][kGain]);
    v = limited((ev == 1.0f ? v : std::pow(v, ev)) * adjustments_[kValue][kGain]);
}

QORPixmap* PixModHSVBlackWhite::process(QORPixmap* pixmap) {
    if (!pixmod_frame::changes(pixmap) || inq_identity()) return pixmod_frame::unchanged_copy(pixmap);
    QORPixmap* r = pixmod_frame::result_for(*pixmap);
    if (r == nullptr) return nullptr;
    if (pixmap->bits_per_sample() == 8)
        adjust_pixels<uint8_t, 255>(*this, *pixmap, *r);
    else
        adjust_pixels<uint16_t, 65535>(*this, *pixmap, *r);
    return r;
}

QORPixmap* PixModHSVBlackWhite::modify_8bit(QORPixmap* pixmap) { return process(pixmap); }
QORPixmap* PixModHSVBlackWhite::modify_16bit(QORPixmap* pixmap) { return process(pixmap); }

QORColour PixModHSVBlackWhite::modify_colour(const QORColour& c) {
    float h = 0, s = 0, v = 0, r = 0, g = 0, b = 0;
    convert_rgb_to_hsv(c.red(), c.green(), c.blue(), &h, &s, &v);
    adjust(s, v);
    convert_hsv_to_rgb(h, s, v, &r, &g, &b);
    return QORColour(r, g, b, c.alpha(), false);
}

int PixModHSVBlackWhite::inq_kind() const { return kHSVBlackWhite; }

bool PixModHSVBlackWhite::inq_can_merge(const PixMod& other) const {
    if (merged_) return false;
    const int k = other.inq_kind();
    if (k == kIdentity || k == kParameterized) return true;
    if (k != kHSVBlackWhite) return false;
    const auto* o = dynamic_cast<const PixModHSVBlackWhite*>(&other);
    if (o == nullptr) return false;
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 2; ++a)
            if (flags_[c][a] && o->flags_[c][a]) return false;
    return true;
}

PixMod* PixModHSVBlackWhite::merged_with(const PixMod& other) const {
    if (!inq_can_merge(other)) return nullptr;
    const int k = other.inq_kind();
    if (k == kIdentity || k == kParameterized)
        return inq_parameter() != 0.0f ? static_cast<PixMod*>(copy()) : new (std::nothrow) PixMod();
    const auto* o = dynamic_cast<const PixModHSVBlackWhite*>(&other);
    PixModHSVBlackWhite* m = copy();
    if (m == nullptr || o == nullptr) return m;
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 2; ++a)
            if (o->flags_[c][a]) {
                m->flags_[c][a] = true;
                m->adjustments_[c][a] = o->adjustments_[c][a];
            }
    m->merged_ = true;
    // The merged points carry the strengths; the parameter only keeps it from the identity.
    m->ParameterizedPixMod::set_parameter(1.0f);
    m->update_exponents();
    return m;
}

bool PixModHSVBlackWhite::inq_equal(const PixMod& other) const {
    if (!ParameterizedPixMod::inq_equal(other)) return false;
    const auto* o = dynamic_cast<const PixModHSVBlackWhite*>(&other);
    if (o == nullptr || merged_ != o->merged_) return false;
    for (int c = 0; c < 2; ++c)
        for (int a = 0; a < 2; ++a) {
            if (flags_[c][a] != o->flags_[c][a]) return false;
            if (flags_[c][a] && adjustments_[c][a] != o->adjustments_[c][a]) return false;
        }
    return true;
}

void PixModHSVBlackWhite::set_parameter(float a) {
    if (a == inq_parameter()) return;
    ParameterizedPixMod::set_parameter(a);
    for (int c = 0; c < 2; ++c) {
        if (flags_[c][kGamma]) adjustments_[c][kGamma] = -a;
        if (flags_[c][kGain]) adjustments_[c][kGain] = 1.0f + a;
    }
    update_exponents();
}

void PixModHSVBlackWhite::update_exponents() {
    for (int c = 0; c < 2; ++c) exponents_[c] = std::pow(4.0f, adjustments_[c][kGamma]);
}

void PixModHSVBlackWhite::set_point_flag(int channel, int adjustment, bool on) {
    if (!valid(channel, adjustment)) return;
    flags_[channel][adjustment] = on;
    set_parameter(inq_parameter());
}

bool PixModHSVBlackWhite::inq_point_flag(int channel, int adjustment) const {
    return valid(channel, adjustment) && flags_[channel][adjustment];
}

float PixModHSVBlackWhite::inq_adjustment(int channel, int adjustment) const {
    return valid(channel, adjustment) ? adjustments_[channel][adjustment] : 0.0f;
}

float PixModHSVBlackWhite::inq_exponent(int channel) const {
    return channel >= 0 && channel < 2 ? exponents_[channel] : 1.0f;
}
