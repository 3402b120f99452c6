// The curve modifier and its lookup-table operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "CapturedStderr.h"
#include "ColourGraph.h"
#include "PixModSVRGBAGraph.h"
#include "PixOpSVRGBAGraph.h"
#include "QORPixmap.h"

namespace {

// Builds a pixmap one row high from a flat list of samples. The width follows from the type's
// samples per pixel: 12 samples of RGB8 make 4 pixels. T has to be as wide as the type's samples
// and the list a whole number of pixels, because memcpy trusts the size of the list and would
// otherwise write past the row.
template <class T>
std::unique_ptr<QORPixmap> row_of(uint32_t type, const std::vector<T>& samples) {
    uint32_t spp = 0;
    int bits = 0;
    QORPixmap::layout_of(type, &spp, &bits);
    auto p = std::make_unique<QORPixmap>(static_cast<int>(samples.size() / spp), 1, type);
    std::memcpy(p->data(), samples.data(), samples.size() * sizeof(T));
    return p;
}

// Reads back row 0 and nothing else, counting width times samples per pixel, so padding at the end
// of the row is left out. T has to match the pixmap's depth.
template <class T>
std::vector<T> samples_of(const QORPixmap& p) {
    const T* d = reinterpret_cast<const T*>(p.row(0));
    return std::vector<T>(d, d + static_cast<size_t>(p.width()) * p.samples_per_pixel());
}

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint16_t>;

TEST(SVRGBAGraph, DefaultIsIdentityYetMakesANewPixmap) {
    PixModSVRGBAGraph m;
    EXPECT_TRUE(m.inq_identity());
    EXPECT_EQ(m.inq_parameter(), 1.0f);
    const Bytes in{0, 0, 0, 255, 255, 255, 10, 200, 30, 128, 128, 0};
    auto p = row_of<uint8_t>(QORPixmap::RGB8, in);
    // Values other than the defaults, so that copying them to the result would be noticed.
    p->set_dpi_and_aspect(144, 2.0);
    std::unique_ptr<QORPixmap> r(m.modify(p.get()));
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r.get(), p.get());
    EXPECT_EQ(r->type(), QORPixmap::RGB8);
    EXPECT_EQ(r->dpi(), 60.0);  // the defaults, not the source's
    const Bytes out = samples_of<uint8_t>(*r);
    // Extremes and greys survive the integer round trip exactly.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), Bytes(in.begin(), in.begin() + 6));
    // Other colours pass through rounded saturation and hue fractions and may move by up to 2,
    // even with identity curves.
    for (size_t i = 6; i < in.size(); ++i) EXPECT_NEAR(out[i], in[i], 2) << i;
}

TEST(SVRGBAGraph, SaturationDownToGrey) {
    PixModSVRGBAGraph m;
    m.set_saturation_change(-100);
    EXPECT_FALSE(m.inq_identity());
    // The last RGBA8 pixel has samples of 128 and 250 above its alpha of 40, which proper
    // premultiplied data does not have; it has to come out grey as well.
    for (uint32_t type : {QORPixmap::RGB8, QORPixmap::RGBA8}) {
        auto p = row_of<uint8_t>(type, type == QORPixmap::RGB8 ? Bytes{10, 200, 30, 90, 20, 250}
                                                               : Bytes{10, 100, 30, 128, 250, 0, 40, 255});
        std::unique_ptr<QORPixmap> r(m.modify(p.get()));
        const Bytes out = samples_of<uint8_t>(*r);
        const size_t spp = r->samples_per_pixel();
        for (size_t i = 0; i < out.size(); i += spp) {
            EXPECT_EQ(out[i], out[i + 1]) << type << " " << i;
            EXPECT_EQ(out[i], out[i + 2]) << type << " " << i;
        }
    }
    auto p = row_of<uint16_t>(QORPixmap::RGB16, Words{1000, 60000, 30000});
    std::unique_ptr<QORPixmap> r(m.modify(p.get()));
    // Without saturation each channel takes the value of the largest, here 60000. It is the HSV
    // value that is kept, not an average or a luminance.
    EXPECT_EQ(samples_of<uint16_t>(*r), (Words{60000, 60000, 60000}));
}

TEST(SVRGBAGraph, SixteenBitAlphaZeroIsTransparentBlack) {
    PixModSVRGBAGraph m;
    // The first pixel has colour under an alpha of 0; dividing by that alpha is impossible, so it
    // becomes all zeros. The opaque red beside it has to pass unchanged.
    auto p = row_of<uint16_t>(QORPixmap::RGBA16, Words{500, 600, 700, 0, 65535, 0, 0, 65535});
    std::unique_ptr<QORPixmap> r(m.modify(p.get()));
    EXPECT_EQ(samples_of<uint16_t>(*r), (Words{0, 0, 0, 0, 65535, 0, 0, 65535}));
}

TEST(SVRGBAGraph, CurvesShapeTheChannels) {
    PixModSVRGBAGraph m;
    ColourGraph half;
    half.set_straight_line(0.5);
    m.set_red_curve(half);
    ColourGraph zero;
    // Both ends at 0 make the opacity curve 0 throughout.
    zero.set_high(0.0);
    zero.set_low(0.0);
    m.set_opacity_curve(zero);
    auto p = row_of<uint8_t>(QORPixmap::RGB8, Bytes{255, 255, 255});
    std::unique_ptr<QORPixmap> r(m.modify(p.get()));
    // Red is 255 x 0.5 = 127.5, rounded to 128. The zero opacity curve has no effect here, as RGB8
    // has no alpha to apply it to.
    EXPECT_EQ(samples_of<uint8_t>(*r), (Bytes{128, 255, 255}));
    auto q = row_of<uint8_t>(QORPixmap::RGBA8, Bytes{255, 255, 255, 255});
    std::unique_ptr<QORPixmap> rq(m.modify(q.get()));
    // With alpha present the curve makes it 0, and the colours are multiplied by the new alpha, so
    // they become 0 too.
    EXPECT_EQ(samples_of<uint8_t>(*rq), (Bytes{0, 0, 0, 0}));
    // The tables were dropped: a later edit is seen.
    m.set_red_curve(ColourGraph());
    std::unique_ptr<QORPixmap> again(m.modify(p.get()));
    EXPECT_EQ(samples_of<uint8_t>(*again), (Bytes{255, 255, 255}));
}

TEST(SVRGBAGraph, OtherTypesAreReportedAndCopied) {
    PixModSVRGBAGraph m;
    auto p = row_of<uint8_t>(QORPixmap::GREY_ALPHA8, Bytes{10, 20});
    std::unique_ptr<QORPixmap> r;
    // The lambda stores the pixmap from inside the capture, because stderr_of itself returns the
    // text. An unsupported type is reported and still gives a pixmap, not null.
    const std::string err = stderr_of([&] { r.reset(m.modify(p.get())); });
    EXPECT_NE(err.find("Unsupported image type.\n"), std::string::npos);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(samples_of<uint8_t>(*r), (Bytes{10, 20}));
}

TEST(SVRGBAGraph, CopiesTakeANewParameter) {
    PixModSVRGBAGraph m;
    m.set_parameter(0.5f);
    m.set_saturation_change(20);
    std::unique_ptr<PixModSVRGBAGraph> c(m.copy());
    // The copy has 1.0 and not the source's 0.5, so code that needs the parameter has to set it
    // again after copying. The saturation change is carried over, or the equality below would
    // fail.
    EXPECT_EQ(c->inq_parameter(), 1.0f);
    EXPECT_TRUE(c->inq_equal(m));  // the parameter is not compared
    EXPECT_FALSE(m.inq_can_merge(PixModSVRGBAGraph()));
    // A plain identity can be merged in and leaves a modifier of this kind, while another of the
    // same kind is refused, even one with default curves.
    std::unique_ptr<PixMod> merged(m.merged_with(PixMod()));
    EXPECT_EQ(merged->inq_kind(), PixMod::kSVRGBAGraph);
}

TEST(SVRGBAGraph, ColoursFollowTheCurves) {
    PixModSVRGBAGraph m;
    ColourGraph half;
    half.set_straight_line(0.5);
    m.set_brightness_curve(half);
    // Straight (0.8, 0.4, 0): the value 0.8 halves to 0.4, the hue and saturation stay.
    const QORColour c = m.modify_colour(QORColour(0.4, 0.2, 0.0, 0.5, true));
    EXPECT_TRUE(c.is_premultiplied());
    EXPECT_NEAR(c.alpha(), 0.5, 1e-6);
    // The curve works on straight colour and the result is multiplied by alpha again: (0.4, 0.2,
    // 0) x 0.5 = (0.2, 0.1, 0).
    EXPECT_NEAR(c.red(), 0.2, 1e-5);
    EXPECT_NEAR(c.green(), 0.1, 1e-5);
    EXPECT_NEAR(c.blue(), 0.0, 1e-6);
}

TEST(SVRGBAGraph, OperationWithoutCurvesGivesNothing) {
    PixOpSVRGBAGraph op(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    auto p = row_of<uint8_t>(QORPixmap::RGB8, Bytes{1, 2, 3});
    // Missing curves and a missing pixmap both end in null. Unlike an unsupported type, they do
    // not give a copy.
    EXPECT_EQ(op.apply(p.get()), nullptr);
    EXPECT_EQ(op.apply(nullptr), nullptr);
}

}  // namespace

#include "ByteTables.h"
#include "PixOpSVRGBAGraph_Generic.h"

namespace {

TEST(SVRGBAGraph, FastArithmeticEqualsTheDefinitions) {
    // The table is indexed by x * 256 + y. The test goes through the whole table, since the fast
    // form replaces it one for one.
    const unsigned char* p = byte_product_table();
    for (uint32_t x = 0; x < 256; ++x)
        for (uint32_t y = 0; y < 256; ++y) ASSERT_EQ(svrgba::product_255(x, y), p[x * 256 + y]) << x << " " << y;
    // The 16-bit quotient near the whole numbers, where a division short of
    // exact rounds up to them.
    const svrgba::Words w;
    // Small divisors are taken one by one; above 300 a step of 97 keeps the test short while still
    // reaching across the range.
    for (uint32_t d = 1; d < 65536; d += (d < 300 ? 1 : 97)) {
        for (uint32_t x : {0u, 1u, d - 1, d, d + 1, 32767u, 65534u, 65535u}) {
            if (x > 65535) continue;
            // The largest product, 65535 x 65535 = 4294836225, still fits 32 bits. The quotient is
            // cut, not rounded, and held at 65535 once x passes d: for d = 3, x = 2 gives 43690,
            // while x = 4 would give 87380 and is limited.
            const uint32_t n = x * 65535u / d;
            ASSERT_EQ(w.quotient(x, d), n < 65535u ? n : 65535u) << x << " / " << d;
        }
    }
}

}  // namespace

namespace {

// The pixel steps as written: channels ordered by strict comparisons, each
// rebuilt value given back to the channel it came from.
void reference_pixel(const uint8_t* in, uint8_t* out, const svrgba::Tables<uint8_t>& t) {
    const unsigned char* P = byte_product_table();
    const unsigned char* Q = byte_quotient_table();
    const uint32_t a = in[3];
    // Straight colour first: each sample is divided by the old alpha through the quotient table.
    uint32_t c[3] = {Q[in[0] * 256 + a], Q[in[1] * 256 + a], Q[in[2] * 256 + a]};
    int imax, imid, imin;
    // The indices are kept, not just the sorted values, because the rebuilt values have to go back
    // to the channels they came from.
    svrgba::order(c[0], c[1], c[2], imax, imid, imin);
    const uint32_t max = c[imax], mid = c[imid], min = c[imin];
    // s is the spread over the maximum, and f says how far the middle channel lies from the
    // maximum within the spread. For a grey, f looks up entry 0 of the table, and black does so
    // for s too; no division takes place, so equal channels need no branch.
    const uint32_t s = Q[(max - min) * 256 + max], f = Q[(max - mid) * 256 + (max - min)];
    const uint32_t s2 = t.saturation[s], v2 = t.brightness[max];
    // The largest channel becomes the new value, the smallest v2 x (1 - s2) and the middle one v2
    // x (1 - s2 x f), with 255 standing for 1. With s2 = 0 both products are v2 x 255 / 255 = v2,
    // a grey.
    c[imax] = v2;
    c[imin] = P[v2 * 256 + (255 - s2)];
    c[imid] = P[v2 * 256 + (255 - P[s2 * 256 + f])];
    // The old alpha was needed for the division above; from here on the mapped one is used, for
    // the products and for the stored alpha alike.
    const uint32_t a2 = t.opacity[a];
    out[0] = P[t.red[c[0]] * 256 + a2];
    out[1] = P[t.green[c[1]] * 256 + a2];
    out[2] = P[t.blue[c[2]] * 256 + a2];
    out[3] = static_cast<uint8_t>(a2);
}

TEST(SVRGBAGraph, EightBitPixelsFollowTheStepsAsWritten) {
    ColourGraph lift, red, alpha;
    // Raising an inserted point to 0.55 bends the curve, so the brightness table is not a straight
    // line.
    lift.insert_cp(0, 0.4)->point.y = 0.55;
    red.set_straight_line(0.7);
    alpha.set_low(0.1);
    Graph saturation;
    saturation.set_straight_line(0.6);
    ColourGraph plain;
    PixOpSVRGBAGraph op(&saturation, &lift, &red, &plain, &plain, &alpha);
    Bytes in;
    // Red and green stop at alpha, so the samples are valid premultiplied ones. Blue repeats 0,
    // red, green and alpha in turn to make ties and to put each channel in each place of the
    // order.
    for (int a : {0, 1, 77, 200, 255})
        for (int r = 0; r <= a; r += 23)
            for (int g = 0; g <= a; g += 29)
                for (int b : {0, r, g, a / 2, a}) in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)});
    auto p = row_of<uint8_t>(QORPixmap::RGBA8, in);
    std::unique_ptr<QORPixmap> r(op.apply(p.get()));
    ASSERT_NE(r, nullptr);
    const Bytes out = samples_of<uint8_t>(*r);
    // The table order is saturation, brightness, red, green, blue, opacity, as in the operation's
    // constructor; plain serves both green and blue.
    const svrgba::Tables<uint8_t> t{saturation.table_8bit(), lift.table_8bit(), red.table_8bit(),
                                    plain.table_8bit(),      plain.table_8bit(), alpha.table_8bit()};
    for (size_t i = 0; i < in.size(); i += 4) {
        uint8_t want[4];
        reference_pixel(&in[i], want, t);
        ASSERT_EQ(Bytes(out.begin() + long(i), out.begin() + long(i) + 4), Bytes(want, want + 4)) << i;
    }
}

}  // namespace

#include "PixModTestSupport.h"
#include "SVRGBAStepsAVX2.h"
#include "SimdLevel.h"

namespace {

// Curve settings for comparing the pixel paths.
struct Curves {
    ColourGraph lift, red, alpha, plain, inverted, dim;
    Graph grey, less, more;
    struct Setting {
        const char* name;
        // Pointers to the curves of the enclosing object. Copying a Curves would leave the copy's
        // settings pointing into the original, so the tests keep one object and pass settings by
        // reference.
        const Graph *saturation, *brightness, *r, *g, *b, *a;
    };
    std::vector<Setting> settings;
    Curves() {
        lift.insert_cp(0, 0.4)->point.y = 0.55;
        red.set_straight_line(0.7);
        alpha.set_low(0.1);
        // High end at 0 and low end at 1 turn the channel round, so the table falls where the
        // others rise.
        inverted.set_high(0.0);
        inverted.set_low(1.0);
        grey.set_straight_line(0.0);
        less.set_straight_line(0.8);
        // This line asks for 1.6 at the top, beyond the range of a table entry, so the upper
        // saturations show how the tables limit it.
        more.set_straight_line(1.6);
        dim.set_straight_line(0.6);
        settings = {
            {"lifted value, lower red", &less, &lift, &red, &plain, &plain, &plain},
            {"more saturation, curved opacity", &more, &plain, &plain, &lift, &inverted, &alpha},
            {"grey, inverted blue", &grey, &lift, &plain, &plain, &inverted, &lift},
            {"opaque made translucent", &less, &plain, &red, &lift, &plain, &dim},
        };
    }
};

// Collects a setting's six tables in the order the Tables aggregate expects. The entries share one
// type, so two swapped here would still compile.
svrgba::Tables<uint8_t> tables8(const Curves::Setting& s) {
    return {s.saturation->table_8bit(), s.brightness->table_8bit(), s.r->table_8bit(),
            s.g->table_8bit(),          s.b->table_8bit(),          s.a->table_8bit()};
}

// Colours looked up from earlier pixels come out as computed pixel by pixel,
// at both depths, with and without alpha, whatever the curves, by the plain
// loops and (where the processor has it) with new 8-bit colours worked out
// eight at a time.
TEST(SVRGBAGraph, RememberedColoursEqualComputedOnes) {
    const Curves curves;
    for (const SimdLevel level : {SimdLevel::NONE, SimdLevel::AVX2}) {
        // A level above the machine's is passed over, since its instructions could not run; the
        // plain loops are tested everywhere.
        if (level > simd_machine_level()) continue;
        // The level stays forced while this object lives, that is for one turn of the outer loop.
        const ScopedSimdLevel forced(level);
        for (const Curves::Setting& s : curves.settings) {
            const svrgba::Tables<uint8_t> t8 = tables8(s);
            const svrgba::Tables<uint16_t> t16{s.saturation->table_16bit(), s.brightness->table_16bit(),
                                               s.r->table_16bit(),          s.g->table_16bit(),
                                               s.b->table_16bit(),          s.a->table_16bit()};
            for (uint32_t type : {QORPixmap::RGBA8, QORPixmap::RGB8, QORPixmap::RGBA16, QORPixmap::RGB16}) {
                // 1021 x 300 = 306300 pixels, more than the 4 x 65536 = 262144 that the 16-bit
                // values at four alphas need.
                const int h = type == QORPixmap::RGBA16 ? 300 : 200;  // room for every 16-bit value at four alphas
                auto src = pixmodtest::scattered_colours(type, 1021, h, type + 7);
                QORPixmap computed(src->width(), src->height(), type), remembered(src->width(), src->height(), type);
                // The sample type, the arithmetic and the alpha flag are template arguments, so
                // each pixmap type needs its own call. They have to agree with the type, or the
                // loops would step through the rows at the wrong width.
                switch (type) {
                    case QORPixmap::RGBA8:
                        svrgba::run<uint8_t, svrgba::Bytes, true>(*src, computed, t8);
                        // Both calls get the same source and tables; the difference is that this
                        // one may reuse a result found for an equal earlier pixel.
                        svrgba::run_remembered<uint8_t, svrgba::Bytes, true>(*src, remembered, t8);
                        break;
                    case QORPixmap::RGB8:
                        svrgba::run<uint8_t, svrgba::Bytes, false>(*src, computed, t8);
                        svrgba::run_remembered<uint8_t, svrgba::Bytes, false>(*src, remembered, t8);
                        break;
                    case QORPixmap::RGBA16:
                        svrgba::run<uint16_t, svrgba::Words, true>(*src, computed, t16);
                        svrgba::run_remembered<uint16_t, svrgba::Words, true>(*src, remembered, t16);
                        break;
                    default:
                        svrgba::run<uint16_t, svrgba::Words, false>(*src, computed, t16);
                        svrgba::run_remembered<uint16_t, svrgba::Words, false>(*src, remembered, t16);
                        break;
                }
                const auto [x, y] = pixmodtest::first_difference(computed, remembered);
                // first_difference gives an x of -1 when the two pixmaps agree; otherwise x and y
                // name the pixel for the message.
                EXPECT_EQ(x, -1) << s.name << ", type " << type << ", level " << int(level) << ", at " << x << ","
                                 << y;
            }
        }
    }
}

// Staged's steps across a batch against Pixel one pixel at a time, in
// batches full and short: keys by alpha with their colours at the edges of
// the range and equal or apart from each other.
TEST(SVRGBAGraph, StagedEqualsPixelByPixel) {
    std::vector<uint64_t> keys;
    // One key holds a whole pixel, 16 bits a sample, with alpha at the top. Limiting the samples
    // to alpha keeps them premultiplied, and z repeating x or y makes ties. That gives 6 x 5 x 4 x
    // 3 = 360 keys.
    for (uint64_t a : {0u, 1u, 255u, 32768u, 65534u, 65535u})
        for (uint64_t x : {0u, 1u, 700u, 32767u, 65535u})
            for (uint64_t y : {0u, 2u, 40000u, 65535u})
                for (uint64_t z : {x, y, uint64_t{12345}})
                    keys.push_back(std::min(x, a) | std::min(y, a) << 16 | std::min(z, a) << 32 | a << 48);
    const auto compare = [&](const char* name, const auto& pixel, auto staged, size_t spp) {
        constexpr size_t kBatch = decltype(staged)::kBatch;
        // Full batches, single keys, and 37, which leaves a last batch of 360 - 9 x 37 = 27. None
        // of these sizes may exceed kBatch, the length of the two buffers below.
        for (size_t n : {kBatch, size_t{1}, size_t{37}}) {
            for (size_t first = 0; first < keys.size(); first += n) {
                const size_t count = std::min(n, keys.size() - first);
                uint64_t in[kBatch], got[kBatch] = {};
                // Without alpha a key has three samples, so the top 16 bits are cleared, as they
                // have to be in such a key.
                for (size_t j = 0; j < count; ++j)
                    in[j] = spp == 3 ? keys[first + j] & 0xFFFFFFFFFFFFull : keys[first + j];
                staged(in, count, got);
                for (size_t j = 0; j < count; ++j) {
                    uint16_t px[4] = {}, out[4] = {};
                    // Copying the low bytes of the key into samples relies on little-endian order,
                    // where the lowest 16 bits are the first sample.
                    std::memcpy(px, &in[j], 2 * spp);
                    pixel(px, out);
                    // Starting from 0 leaves the top 16 bits clear when three samples are copied,
                    // so the staged result has to have them clear as well.
                    uint64_t want = 0;
                    std::memcpy(&want, out, 2 * spp);
                    ASSERT_EQ(got[j], want) << name << ", " << spp << " samples, batch " << n << ", key " << std::hex
                                            << in[j];
                }
            }
        }
    };
    const Curves curves;
    for (const Curves::Setting& s : curves.settings) {
        const svrgba::Tables<uint16_t> t{s.saturation->table_16bit(), s.brightness->table_16bit(),
                                         s.r->table_16bit(),          s.g->table_16bit(),
                                         s.b->table_16bit(),          s.a->table_16bit()};
        const svrgba::Pixel<uint16_t, svrgba::Words, true> with_alpha{t};
        const svrgba::Pixel<uint16_t, svrgba::Words, false> without{t};
        // The count passed last has to match the alpha flag of the templates: 4 samples with
        // alpha, 3 without.
        compare(s.name, with_alpha, svrgba::Staged<uint16_t, svrgba::Words, true>{with_alpha}, 4);
        compare(s.name, without, svrgba::Staged<uint16_t, svrgba::Words, false>{without}, 3);
    }
}

#if defined(__SSE2__)
// The eight-lane steps give TabledBytes' results for every sample beside
// every alpha and every pair of samples beside a third (so every quotient
// of one sample by another), premultiplied or not, with and without alpha.
TEST(SVRGBAGraph, EightLanesEqualTabledBytes) {
    // SSE2 is settled when compiling, but the lanes need AVX2 on the machine that runs the test,
    // which has to be asked at run time.
    if (simd_machine_level() < SimdLevel::AVX2) GTEST_SKIP() << "no AVX2";
    // Each kind in a run of its own, so that whole groups of eight are
    // opaque (which the lanes take a shorter way) and others mixed.
    std::vector<uint32_t> keys;
    for (int kind = 0; kind < 3; ++kind)
        for (uint32_t x = 0; x < 256; ++x)
            for (uint32_t y = 0; y < 256; ++y)
                for (uint32_t other : {0u, 255u, x, 128u, (x + y) / 2}) {
                    // Here x may exceed its alpha y, so quotients that have to be limited are
                    // covered as well.
                    if (kind == 0) keys.push_back(x | other << 8 | (255 - other) << 16 | y << 24);  // x beside alpha y
                    if (kind == 1) keys.push_back(x | y << 8 | other << 16 | 255u << 24);         // x beside y, opaque
                    if (kind == 2) keys.push_back(other | x << 8 | y << 16 | (x > y ? x : y) << 24);
                }
    // The lanes take whole groups of eight, so the list is rounded up, with zero keys as filling.
    // 3 x 65536 x 5 = 983040 is already a multiple of eight; the line matters if the loops above
    // change.
    keys.resize((keys.size() + 7) / 8 * 8);
    // Each key's result pixel by pixel and in lanes, without alpha from its
    // three low bytes.
    const auto compare = [&](const char* name, const auto& tabled, size_t spp) {
        // A copy of the keys, because the mask for three samples would otherwise strip the alpha
        // from later comparisons.
        std::vector<uint32_t> in(keys), got(keys.size());
        if (spp == 3)
            for (uint32_t& k : in) k &= 0xFFFFFF;
        // The lanes work from the same tables as the one-pixel form, so a difference below comes
        // from the arithmetic and not from the curves.
        svrgba_avx2::pixels(in.data(), in.size(), tabled.lanes(), got.data());
        for (size_t i = 0; i < in.size(); ++i) {
            uint8_t px[4], out[4] = {};
            std::memcpy(px, &in[i], 4);
            tabled(px, out);
            uint32_t want = 0;
            // Three bytes are copied when there is no alpha and the top byte of want stays 0, so
            // the lanes must leave theirs 0 too.
            std::memcpy(&want, out, spp);
            ASSERT_EQ(got[i], want) << name << ", " << spp << " samples, key " << std::hex << in[i];
        }
    };
    const Curves curves;
    for (const Curves::Setting& s : curves.settings) {
        const svrgba::Tables<uint8_t> t = tables8(s);
        // Built once for each setting and used for both sides of the comparison: called directly
        // for single pixels, and through lanes() for groups of eight.
        const svrgba::TabledBytes<true> with_alpha(t);
        const svrgba::TabledBytes<false> without(t);
        compare(s.name, with_alpha, 4);
        compare(s.name, without, 3);
    }
}
#endif

}  // namespace
