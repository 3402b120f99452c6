// The colour and alpha filter nodes in a graph give what their operations
// give applied directly to the same input; the chroma key's pixel rules; the
// silhouette's layouts; TV gamut's settings, summary and report line; the
// exposure node's lighting data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CapturedStderr.h"
#include "FilterNodes.h"
#include "FilterPixelNodes.h"
#include "FilterSettingNodes.h"
#include "FiltersLibrary.h"
#include "PixOpAlphaThreshold.h"
#include "PixOpChromaKey.h"
#include "PixOpLookup.h"
#include "PixOpSoftContrast.h"
#include "PixOpTint.h"
#include "PixOpVideoSafe.h"
#include "QORDataBacklight.h"
#include "Settings.h"
#include "SimdLevel.h"
#include "filter_graph.h"

namespace {

// Premultiplied RGBA8: keyable greens, saturated colours outside the TV
// gamut, partial and zero alpha.
std::unique_ptr<QORPixmap> colour_fixture() {
    static const unsigned char px[][4] = {
        {0, 255, 0, 255},   {255, 0, 0, 255},  {64, 32, 16, 128}, {20, 100, 30, 127},
        {255, 0, 255, 255}, {0, 0, 255, 255},  {255, 255, 255, 255}, {0, 0, 0, 0},
    };
    // Entry i lands in row i / 4, column i % 4: entry 6, the white one, goes to row 1, column 2.
    // No colour sample is above its alpha, as premultiplied data requires.
    auto p = std::make_unique<QORPixmap>(4, 2, QORPixmap::RGBA8);
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 4; ++c) p->row(i / 4)[(i % 4) * 4 + c] = px[i][c];
    return p;
}

// Flattens the picture row by row into ints, so 8-bit and 16-bit pictures compare with plain
// vector equality. It goes through row(y), so padding between rows would not take part. Size and
// layout are not in the vector: callers that care about the layout compare type() as well.
std::vector<int> all_samples(const QORPixmap& p) {
    std::vector<int> v;
    const int n = p.width() * static_cast<int>(p.samples_per_pixel());
    for (int y = 0; y < p.height(); ++y)
        for (int i = 0; i < n; ++i)
            v.push_back(p.bits_per_sample() == 16 ? reinterpret_cast<const uint16_t*>(p.row(y))[i] : p.row(y)[i]);
    return v;
}

// Builds a node through its class descriptor, outside any graph. The cast is unchecked, so T's
// descriptor must build a T or something derived from it. The caller hands the node on to a graph
// or chain.
template <class T>
T* make() {
    unsigned char result = 1;
    return static_cast<T*>(T::node_descriptor()->make_node(nullptr, &result));
}

const QORColour kGreen(0.0, 1.0, 0.0, 1.0, false);

TEST(ColourFilterNodes, EachNodeGivesItsOperationAppliedDirectly) {
    // Every test here that makes nodes begins with this call, so each can run alone or in any
    // order. It therefore has to bear being called repeatedly in one process.
    filters_plugin_start_up();
    // Nodes come from factories because each chain takes over the node it is given, and because
    // none may be made before the start-up call. The direct side edits a fixture in place and is
    // empty for the identity cases.
    const struct {
        const char* name;
        bool identity;  // the parameters leave the fixture as it is
        std::function<CNode*()> node;
        std::function<void(QORPixmap*)> direct;
    } cases[] = {
        {"tint", false,
         [] {
             auto* n = make<CNodeTint>();
             set_colour_track(*n, 1, QORColour(1.0, 0.5, 0.0, 1.0, false));
             set_track(*n, 2, 0.6);
             return n;
         },
         [](QORPixmap* p) { PixOpTint(QORColour(1.0, 0.5, 0.0, 1.0, false), 0.6).apply_in_place(p); }},
        {"tint factor 0", true, [] { return make<CNodeTint>(); }, [](QORPixmap*) {}},
        {"contrast", false,
         [] {
             // Track 1 is the centre and track 2 the width of the range kept; the operation takes
             // how far each end is cut in. Here 0.4 - 0.5 / 2 = 0.15 at the bottom, and 1 - (0.4 +
             // 0.25) = 0.35 at the top.
             auto* n = make<QORNodeContrast>();
             set_track(*n, 1, 0.4);
             set_track(*n, 2, 0.5);
             return n;
         },
         [](QORPixmap* p) { PixOpSoftContrast(0.15, 0.35).apply_in_place(p); }},
        {"contrast capped", false,
         [] {
             // The range runs from 0.9 - 0.3 = 0.6 to 0.9 + 0.3 = 1.2. The upper end is held at 1,
             // so the cut at the top is 0.0 and not -0.2.
             auto* n = make<QORNodeContrast>();
             set_track(*n, 1, 0.9);
             set_track(*n, 2, 0.6);
             return n;
         },
         [](QORPixmap* p) { PixOpSoftContrast(0.6, 0.0).apply_in_place(p); }},
        {"contrast identity", true, [] { return make<QORNodeContrast>(); }, [](QORPixmap*) {}},
        {"gamma", false,
         [] {
             auto* n = make<QORNodeGamma>();
             // The node's gamma is the reciprocal of the operation's exponent: 2.0 on the track
             // matches PixOpGamma(0.5).
             set_track(*n, 1, 2.0);
             return n;
         },
         [](QORPixmap* p) { PixOpGamma(0.5).apply_in_place(p); }},
        {"gamma 1", true, [] { return make<QORNodeGamma>(); }, [](QORPixmap*) {}},
        {"monochrome", false, [] { return make<QORNodeToMono>(); },
         [](QORPixmap* p) { PixOpTint(QORColour(1.0, 1.0, 1.0, 1.0, false), 1.0).apply_in_place(p); }},
        {"alpha threshold", false,
         [] {
             auto* n = make<CNodeAlphaThreshold>();
             set_track(*n, 1, 0.5);
             return n;
         },
         [](QORPixmap* p) { PixOpAlphaThreshold(0.5).apply_in_place(p); }},
        {"chroma key", false,
         [] {
             auto* n = make<QORNodeChromaKey>();
             // Tracks 1, 2 and 3 are the key colour, tolerance and threshold, in the order of the
             // operation's arguments.
             set_colour_track(*n, 1, kGreen);
             set_track(*n, 2, 0.5);
             set_track(*n, 3, 0.5);
             return n;
         },
         [](QORPixmap* p) { PixOpChromaKey(kGreen, 0.5, 0.5).apply(p, nullptr); }},
        {"TV gamut flag", false,
         [] {
             auto* n = make<QORNodeTVGamut>();
             // The node's numbers are not the operation's. System 1 passes through as 1, but
             // fix_by 2 becomes method 0 with a flag colour given: the pointer is what selects
             // flagging.
             n->system = 1;
             n->fix_by = 2;
             n->flag_colour = QORColour(1.0, 0.0, 1.0, 1.0, false);
             return n;
         },
         [](QORPixmap* p) {
             // The operation gets the address of this colour, so it is a named local that outlives
             // the call.
             const QORColour flag(1.0, 0.0, 1.0, 1.0, false);
             PixOpVideoSafe(1, 0, &flag).apply_in_place(p);
         }},
        {"TV gamut NTSC saturation", false,
         [] {
             auto* n = make<QORNodeTVGamut>();
             // System 2 corresponds to the operation's 0, NTSC; in these tests only system 1 gives
             // PAL.
             n->system = 2;
             n->fix_by = 1;
             return n;
         },
         [](QORPixmap* p) { PixOpVideoSafe(0, 1).apply_in_place(p); }},
        {"silhouette", false, [] { return make<CNodeAlphaExtract>(); },
         [](QORPixmap* p) {
             // Clears the three colour samples and leaves alpha, which is black at the same
             // coverage. The x * 4 step holds because the fixture is RGBA8.
             for (int y = 0; y < p->height(); ++y)
                 for (int x = 0; x < p->width(); ++x)
                     for (int c = 0; c < 3; ++c) p->row(y)[x * 4 + c] = 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QORPixmap> in = colour_fixture();
        OneInputChain chain(c.node());
        std::unique_ptr<QORPixmap> got;
        // The gamut node prints a line when it renders. The capture is closed before the first
        // assertion, since a failing ASSERT returns at once and would leave standard output
        // captured for the tests that follow.
        testing::internal::CaptureStdout();
        got = chain.render(*in);
        (void)testing::internal::GetCapturedStdout();
        ASSERT_NE(got, nullptr);
        // A second fixture is needed because the direct operation overwrites its picture, while
        // the untouched input is still compared below.
        const std::unique_ptr<QORPixmap> want = colour_fixture();
        c.direct(want.get());
        EXPECT_EQ(got->type(), want->type());
        EXPECT_EQ(all_samples(*got), all_samples(*want));
        // Guards against an empty pass: if node and operation both did nothing, the comparison
        // above would hold, but a case not marked as identity fails here.
        EXPECT_EQ(all_samples(*got) == all_samples(*in), c.identity) << "whether the node changes the fixture";
    }
}

TEST(ChromaKey, PixelsByDistanceFromTheKey) {
    // The expected values fit a distance that is the root mean square of the three colour
    // differences, and an inner radius of tolerance times threshold. For green 89: 166 / 255 /
    // sqrt(3) is about 0.376, the inner radius is 0.25, so t = 0.126 / 0.25, about 0.5, and alpha
    // becomes 128. Red lies at about 0.82, beyond 0.5. The pixel {76, 255, 76} lies at about
    // 0.243, just inside 0.25.
    const struct {
        double tolerance, threshold;
        std::vector<int> in, want;
    } cases[] = {
        {0.5, 0.5, {0, 255, 0, 255}, {0, 0, 0, 0}},          // the key itself
        {0.5, 0.5, {255, 0, 0, 255}, {255, 0, 0, 255}},      // far: untouched
        {0.5, 0.5, {0, 0, 0, 0}, {0, 0, 0, 0}},              // transparent: skipped
        // Distance 0.375 from green: t = 0.5, half the alpha, half the key off.
        {0.5, 0.5, {0, 255 - 166, 0, 255}, {0, 0, 0, 128}},
        {0.5, 1.0, {0, 255 - 166, 0, 255}, {0, 0, 0, 0}},    // no soft edge
        {0.5, 0.5, {76, 255, 76, 255}, {0, 0, 0, 0}},        // inside the inner radius
    };
    for (const auto& c : cases) {
        auto p = std::make_unique<QORPixmap>(1, 1, QORPixmap::RGBA8);
        for (int i = 0; i < 4; ++i) p->data()[i] = static_cast<unsigned char>(c.in[i]);
        PixOpChromaKey(kGreen, c.tolerance, c.threshold).apply(p.get(), nullptr);
        EXPECT_EQ(all_samples(*p), c.want) << c.in[0] << "," << c.in[1] << " threshold " << c.threshold;
    }
    // 16 bits, the same rule.
    auto wide = std::make_unique<QORPixmap>(1, 1, QORPixmap::RGBA16);
    // Only green and alpha are written below, so red and blue must be cleared first for the pixel
    // to be exactly the key.
    wide->set_colour(QORColour(0.0, 0.0, 0.0, 0.0, false));
    reinterpret_cast<uint16_t*>(wide->data())[1] = 65535;
    reinterpret_cast<uint16_t*>(wide->data())[3] = 65535;
    PixOpChromaKey(kGreen, 0.5, 0.5).apply(wide.get(), nullptr);
    EXPECT_EQ(all_samples(*wide), (std::vector<int>{0, 0, 0, 0}));
}

// A row keyed at once equals its pixels keyed one at a time, whatever runs of
// equal pixels it holds: a result carried over from a neighbour must be that
// neighbour's own.
TEST(ChromaKey, RowEqualsItsPixelsKeyedAlone) {
    const std::vector<std::vector<int>> rows = {
        // keyed, keyed, far, keyed, band, band, transparent, band
        {0, 255, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255,
         0, 89, 0, 255, 0, 89, 0, 255, 0, 0, 0, 0, 0, 89, 0, 255},
        // a transparent start, then a pixel that differs from it in alpha alone
        {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 20, 120, 30, 130, 20, 120, 30, 130, 10, 240, 20, 255},
    };
    for (int bits : {8, 16}) {
        // Multiplying by 257 maps 8-bit values onto the same fraction of the 16-bit range: 255
        // becomes 65535, and 89 becomes 22873, so each pixel keeps its distance from the key.
        const int scale = bits == 16 ? 257 : 1;
        for (const auto& in : rows) {
            const int w = static_cast<int>(in.size()) / 4;
            const uint32_t type = bits == 16 ? QORPixmap::RGBA16 : QORPixmap::RGBA8;
            // Copies sample number from of the listing to sample i of a pixmap. The two indices
            // differ when one pixel is lifted out of the row. Indexing from data() is enough as
            // the pixmaps here have a single row.
            auto set = [&](QORPixmap& p, int i, int from) {
                if (bits == 16)
                    reinterpret_cast<uint16_t*>(p.data())[i] = static_cast<uint16_t>(in[size_t(from)] * scale);
                else
                    p.data()[i] = static_cast<unsigned char>(in[size_t(from)]);
            };
            QORPixmap row(w, 1, type);
            for (int i = 0; i < w * 4; ++i) set(row, i, i);
            const PixOpChromaKey key(kGreen, 0.5, 0.5);
            key.apply(&row, nullptr);
            std::vector<int> want;
            // A 1 x 1 pixmap has no neighbour to carry a result over from, so these calls give the
            // reference. Results are appended in x order to line up with the row's samples.
            for (int x = 0; x < w; ++x) {
                QORPixmap one(1, 1, type);
                for (int c = 0; c < 4; ++c) set(one, c, 4 * x + c);
                key.apply(&one, nullptr);
                for (int v : all_samples(one)) want.push_back(v);
            }
            EXPECT_EQ(all_samples(row), want) << bits << " bits, row of " << w;
        }
    }
}

// Runs of opaque 8-bit pixels passed over as far keep every pixel as the
// plain per-pixel loop keys it: near and far pixels, opaque or not, mixed.
TEST(ChromaKey, FarOpaqueRunsKeyAsThePlainLoop) {
    // At tolerance 0.0 nothing in this picture is keyed. Tolerance 2.0 is beyond the largest
    // distance between two colours, which is 1, so there no opaque pixel counts as far.
    const struct {
        QORColour key;
        double tolerance, threshold;
        bool keys_some;
    } cases[] = {{kGreen, 0.3, 0.5, true},
                 {QORColour(0.2, 0.5, 0.9, 1.0, false), 0.1, 0.2, true},
                 {QORColour(1.0, 1.0, 1.0, 1.0, false), 0.6, 0.9, true},
                 {kGreen, 0.0, 0.5, false},
                 {kGreen, 2.0, 0.1, true}};
    // A width of 37 is no multiple of 4 or 8, so every row ends in pixels that do not fill a
    // block.
    QORPixmap src(37, 9, QORPixmap::RGBA8);
    // A fixed seed gives the same picture on each run; the unsigned arithmetic wraps by
    // definition. Values are taken from the higher bits because the low bits of such a generator
    // repeat after short periods.
    uint32_t x = 5;
    for (int y = 0; y < src.height(); ++y)
        for (int i = 0; i < src.width(); ++i) {
            unsigned char* q = src.row(y) + 4 * i;
            x = x * 1103515245u + 12345u;
            const int kind = int(x >> 28) % 4;  // random, near green, translucent, transparent
            for (int c = 0; c < 3; ++c) q[c] = static_cast<unsigned char>(x >> (8 + 5 * c));
            q[3] = 255;
            if (kind == 1) {
                // The furthest colour this makes, (39, 200, 39), is about 0.18 from green. With
                // tolerance 0.3 and threshold 0.5 the inner radius is 0.15, so these pixels fall
                // both inside it and in the soft band.
                q[0] = q[0] % 40;
                q[1] = static_cast<unsigned char>(200 + q[1] % 56);
                q[2] = q[2] % 40;
            } else if (kind == 2) {
                q[3] = static_cast<unsigned char>(128 + q[3] % 100);
                // Holding each colour to the alpha keeps the pixel premultiplied.
                for (int c = 0; c < 3; ++c) q[c] = std::min(q[c], q[3]);
            } else if (kind == 3 && y % 2 == 0) {
                // Only even rows get transparent pixels. On odd rows this kind stays opaque and
                // random, which makes the opaque runs longer.
                q[0] = q[1] = q[2] = q[3] = 0;
            }
        }
    for (const auto& c : cases) {
        const PixOpChromaKey key(c.key, c.tolerance, c.threshold);
        QORPixmap plain(src), fast(src);
        {
            // The limit lasts as long as this object, so the braces end it before the second
            // picture is keyed. It needs a name: a temporary would be gone before apply runs.
            const ScopedSimdLevel none(SimdLevel::NONE);
            key.apply(&plain, nullptr);
        }
        key.apply(&fast, nullptr);
        EXPECT_EQ(all_samples(fast), all_samples(plain)) << "tolerance " << c.tolerance;
        // Shows that the comparison above had something to compare: the case must key pixels, or,
        // at tolerance 0, none.
        EXPECT_EQ(all_samples(plain) != all_samples(src), c.keys_some) << "tolerance " << c.tolerance;
    }
}

// Blocks of four keyed at once give the plain loop's bytes for any alpha,
// at the tolerance's edge and in the soft band, for colours above their
// alpha, and for blocks repeated from the one before.
TEST(ChromaKey, FourAtOnceKeysAsThePlainLoop) {
    const struct {
        QORColour key;
        double tolerance, threshold;
    } cases[] = {{kGreen, 0.3, 0.5},
                 {QORColour(0.2, 0.5, 0.9, 1.0, false), 0.1, 0.2},
                 {QORColour(1.0, 1.0, 1.0, 1.0, false), 2.0, 0.1},  // colours above alpha keyed too
                 {kGreen, 0.4, 1.0},                                // no band
                 {kGreen, 0.4, 1.5},                                // inner beyond tolerance
                 {QORColour(0.5, 0.5, 0.5, 1.0, false), 0.25, 0.0}};
    // 4099 is 4 x 1024 + 3, so three pixels of each row are left over after the blocks of four.
    QORPixmap src(4099, 6, QORPixmap::RGBA8);
    uint32_t x = 11;
    for (int y = 0; y < src.height(); ++y) {
        unsigned char* row = src.row(y);
        for (int i = 0; i < src.width(); ++i) {
            unsigned char* q = row + 4 * i;
            x = x * 1103515245u + 12345u;
            // Copies the pixel 16 bytes, or four pixels, to the left: pixels 4 to 7 repeat 0 to 3,
            // and 12 to 15 repeat 8 to 11. The smallest i that gets here is 4, so the source stays
            // within the row.
            if (y == 5 && i >= 4 && i % 8 >= 4) {  // each block the one before
                std::memcpy(q, q - 16, 4);
                continue;
            }
            const unsigned v = x >> 8;
            static const int alphas[] = {255, 255, 1, 2, 100, 254, 0, 255};
            q[3] = static_cast<unsigned char>(y < 2 ? 255 : alphas[(x >> 29) & 7]);
            // Not held to the alpha, so rows 2 and 5 contain colours above their alpha.
            for (int c = 0; c < 3; ++c) q[c] = static_cast<unsigned char>(v >> (7 * c));
            if (y == 1) {  // a sweep of green through the tolerance's edge
                q[0] = q[2] = static_cast<unsigned char>(i & 7);
                // Each green holds for 16 pixels, reaching 255 at column 4080; the last three
                // columns wrap to 0. For green at tolerance 0.3 the edge is a difference of 0.3 x
                // sqrt(3) x 255, about 132.5, so green 122 is outside and 123, from column 1968,
                // inside.
                q[1] = static_cast<unsigned char>(i / 16);
            } else if (y == 3 || y == 4) {  // premultiplied, near the key in shade
                // Rounds down, so a colour never exceeds its alpha and alpha 0 gives all zeros.
                // Row 4 then raises green to the alpha, which is full green once the alpha is
                // divided out.
                for (int c = 0; c < 3; ++c) q[c] = static_cast<unsigned char>(q[c] * q[3] / 255);
                if (y == 4) q[1] = q[3];
            }
        }
    }
    for (const auto& c : cases) {
        const PixOpChromaKey key(c.key, c.tolerance, c.threshold);
        QORPixmap plain(src);
        {
            const ScopedSimdLevel none(SimdLevel::NONE);
            key.apply(&plain, nullptr);
        }
        const std::vector<int> want = all_samples(plain);
        EXPECT_NE(want, all_samples(src)) << "tolerance " << c.tolerance << " keys nothing";
        for (SimdLevel level : {SimdLevel::SSE2, SimdLevel::AVX2}) {
            // Skips levels above the one in force on this machine. The comparison needs the
            // enumerators in rising order.
            if (level > simd_level()) continue;
            QORPixmap fast(src);
            {
                const ScopedSimdLevel at_most(level);
                key.apply(&fast, nullptr);
            }
            const std::vector<int> got = all_samples(fast);
            // Equal sizes keep the search below inside both vectors.
            ASSERT_EQ(got.size(), want.size());
            // Finding the first difference gives a usable message for 98376 samples. A row has
            // 16396 samples, so sample k is in row k / 16396, pixel (k % 16396) / 4, channel k %
            // 4.
            size_t first = 0;
            while (first < got.size() && got[first] == want[first]) ++first;
            EXPECT_EQ(first, got.size()) << "level " << int(level) << " tolerance " << c.tolerance << " threshold "
                                         << c.threshold << ": first difference at sample " << first;
        }
    }
}

TEST(ChromaKey, ThreeSamplesAreReportedAndLeftAlone) {
    auto p = std::make_unique<QORPixmap>(1, 1, QORPixmap::RGB8);
    // The pixel is exactly the key colour, so any keying at all would show in the last check.
    p->data()[0] = 0;
    p->data()[1] = 255;
    p->data()[2] = 0;
    const std::string err = stderr_of([&] { PixOpChromaKey(kGreen, 0.5, 0.5).apply(p.get(), nullptr); });
    // The full text is matched, including the number in brackets, so a change to the message must
    // be made here too.
    EXPECT_NE(err.find("PixOpChromaKey(76): Unsupported image type.\n"), std::string::npos) << err;
    EXPECT_EQ(all_samples(*p), (std::vector<int>{0, 255, 0}));
}

TEST(Silhouette, LayoutsWithoutAlphaAndSixteenBits) {
    filters_plugin_start_up();
    const struct {
        uint32_t type;
        uint32_t want_type;
        std::vector<int> want;
    } cases[] = {
        {QORPixmap::RGB8, QORPixmap::RGBA8, {0, 0, 0, 255}},
        {QORPixmap::RGBA16, QORPixmap::RGBA16, {0, 0, 0, 0x1234}},
    };
    for (const auto& c : cases) {
        auto in = std::make_unique<QORPixmap>(1, 1, c.type);
        for (uint32_t i = 0; i < in->samples_per_pixel(); ++i) {
            // The fill is not zero, so black in the result is the node's work. 0x1234 has two
            // different bytes, so an alpha cut to 8 bits or with its bytes swapped would be
            // noticed.
            if (in->bits_per_sample() == 16)
                reinterpret_cast<uint16_t*>(in->data())[i] = 0x1234;
            else
                in->data()[i] = 0x56;
        }
        OneInputChain chain(make<CNodeAlphaExtract>());
        const std::unique_ptr<QORPixmap> got = chain.render(*in);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->type(), c.want_type);
        EXPECT_EQ(all_samples(*got), c.want);
    }
}

TEST(TVGamut, SettingsSummaryAndTheReportLine) {
    filters_plugin_start_up();
    {
        QORNodeTVGamut fresh;
        EXPECT_EQ(fresh.system, 1);
        EXPECT_EQ(fresh.fix_by, 2);
        EXPECT_EQ(fresh.description(), QORString("PAL (flag)"));
    }
    {
        // The defaults must be in place before the node is constructed, as the fields are checked
        // straight after. They end with this block and do not reach the cases below.
        ScopedDefault s("*.TVGamutSystem", "0");
        ScopedDefault f("*.TVGamutFixBy", "1");
        ScopedDefault c("*.TVGamutColour", "0.5,0.25,0");
        QORNodeTVGamut set;
        EXPECT_EQ(set.system, 0);
        EXPECT_EQ(set.fix_by, 1);
        EXPECT_NEAR(set.flag_colour.red(), 0.5, 1e-9);
        EXPECT_NEAR(set.flag_colour.green(), 0.25, 1e-9);
        EXPECT_EQ(set.description(), QORString("NTSC (sat.)"));
    }
    const struct {
        int system, fix_by;
        const char* line;
    } cases[] = {
        {1, 2, "Doing gamut op in PAL space. Fixing by flagging\n"},
        {0, 0, "Doing gamut op in NTSC space. Fixing by luminance\n"},
        {3, 1, "Doing gamut op in NTSC space. Fixing by saturation\n"},
    };
    // The fields are set after the node is made, so its defaults play no part. The whole captured
    // output must equal the line, so printing it twice in one render would fail too.
    for (const auto& c : cases) {
        auto* node = make<QORNodeTVGamut>();
        node->system = c.system;
        node->fix_by = c.fix_by;
        OneInputChain chain(node);
        testing::internal::CaptureStdout();
        (void)chain.render(*colour_fixture());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
}

TEST(Exposure, LightingDataCarriesModeAndExposureWithOrWithoutInput) {
    filters_plugin_start_up();
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected);
        auto* node = make<QORNodeExposure>();
        node->lighting_mode = 2;
        set_track(*node, 1, 0.75);
        CNodeGraph g;
        g.stop_type_checking();
        unsigned char result = 1;
        auto* source = static_cast<PixmapSource*>(PixmapSource::node_descriptor()->make_node(nullptr, &result));
        source->pixmap = colour_fixture();
        g.add_node(node);
        g.add_node(source);
        // The source is in the graph either way; only the link differs between the two passes.
        if (connected) g.connect(source->output_channel(0), node->input_channel(0), false);
        g.set_output_node(node);
        // Asking for lighting data instead of an image makes the node hand over its settings along
        // with the picture. Frame and area are set on the result before prepare, and prepare comes
        // before generate.
        CNodeEvaluation e(QORDataBacklight::kType, node, 0);
        auto* d = dynamic_cast<QORDataBacklight*>(e.result_data());
        ASSERT_NE(d, nullptr);
        d->set_transform(1, false, false, 0, Matrix44(), BoundIntRect(IntRect(2, 0, 0, 4)));
        e.prepare();
        e.generate(nullptr);
        EXPECT_EQ(d->lighting_mode, 2);
        EXPECT_DOUBLE_EQ(d->exposure, 0.75);
        // Without an input there is no picture, yet the mode and exposure checked above must still
        // arrive.
        EXPECT_EQ(d->image() != nullptr, connected);
    }
}

}  // namespace
