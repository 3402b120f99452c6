#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AAImager.h"
#include "ImagerTestSupport.h"
#include "PixelRows.h"
#include "StraightOver.h"

using namespace imager_test;

namespace {

// A primitive whose own step does what the test asks, on row `row`.
class Probe : public ImagePrimitive {
public:
    Probe(int row, std::function<void(int)> f) : row_(row), f_(std::move(f)) {}
    int kind() const override { return kExternalScanner; }
    int first_row() const override { return row_; }
    bool step_self() override {
        f_(step_++);
        return step_ < 2;
    }

private:
    int row_;
    int step_ = 0;
    std::function<void(int)> f_;
};

constexpr CoverageMask kLeftHalf = 0xF0F0F0F0F0F0F0F0ull;

TEST(AAImagerQuads, SquareCoversItsPixelsExactly) {
    for (bool sixteen : {true, false}) {
        Frame f = render(5, 5, true, sixteen, [](ImagerDriver& d) { d.add_primitive(flat_quad(rect(1, 1, 3, 3))); });
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool in = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                EXPECT_EQ(f.at(x, y).alpha, in ? 65535 : 0) << x << "," << y << " sixteen " << sixteen;
            }
    }
}

TEST(AAImagerQuads, HalfPixelShiftCoversCornersAQuarter) {
    Frame f16 = render(5, 5, true, true, [](ImagerDriver& d) { d.add_primitive(flat_quad(rect(1.5, 1.5, 3.5, 3.5))); });
    Frame f8 = render(5, 5, true, false, [](ImagerDriver& d) { d.add_primitive(flat_quad(rect(1.5, 1.5, 3.5, 3.5))); });
    for (auto [x, y] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}}) {
        EXPECT_EQ(f16.at(x, y).alpha, 16383) << x << "," << y;
        EXPECT_EQ(f8.at(x, y).alpha >> 8, 63) << x << "," << y;
    }
    EXPECT_EQ(f16.at(2, 2).alpha, 65535);
    EXPECT_EQ(f16.at(2, 1).alpha, 32767);  // an edge pixel: half its samples
}

TEST(AAImagerQuads, ShadedQuadStepsItsColourAcrossTheRow) {
    const Vector2 c[4] = {Vector2(0, 0), Vector2(8, 0), Vector2(8, 2), Vector2(0, 2)};
    const ColourValue cs[4] = {ColourValue(1, 0, 0), ColourValue(0, 0, 1), ColourValue(0, 0, 1), ColourValue(1, 0, 0)};
    const OpacityValue os[4] = {OpacityValue(1), OpacityValue(1), OpacityValue(1), OpacityValue(1)};
    Frame f = render(8, 2, true, true, [&](ImagerDriver& d) { d.add_primitive(new QuadPrimitive(kShadedQuad, c, cs, os)); });
    for (int x = 0; x < 8; ++x) {
        EXPECT_NEAR(f.at(x, 0).red / 65535.0, 1.0 - (x + 0.5) / 8, 1e-3) << x;
        EXPECT_NEAR(f.at(x, 0).blue / 65535.0, (x + 0.5) / 8, 1e-3) << x;
    }
    // Narrower than a pixel: chain 0's colour throughout.
    const Vector2 thin[4] = {Vector2(2.2, 0), Vector2(2.7, 0), Vector2(2.7, 2), Vector2(2.2, 2)};
    Frame g = render(4, 2, true, true, [&](ImagerDriver& d) { d.add_primitive(new QuadPrimitive(kShadedQuad, thin, cs, os)); });
    EXPECT_EQ(g.at(2, 0).red, 65535);
    EXPECT_EQ(g.at(2, 0).blue, 0);
}

TEST(AAImagerFragments, TwoOpaqueHalvesAverageBySamples) {
    Fragment blue{RGBAPixel16(0, 0, 65535, 65535), ~kLeftHalf, nullptr};
    Fragment red{RGBAPixel16(65535, 0, 0, 65535), kLeftHalf, &blue};
    const RGBAPixel16 c = AAImager::resolve(&red, kFullMask);
    EXPECT_EQ(c.alpha, 65535);
    EXPECT_EQ(c.red, 32767);
    EXPECT_EQ(c.blue, 32767);
    // A translucent front fragment lies over what it covers.
    Fragment grey{RGBAPixel16(0, 65535, 0, 32768), kFullMask, &red};
    const RGBAPixel16 g = AAImager::resolve(&grey, kFullMask);
    EXPECT_EQ(g.alpha, 65535);
    EXPECT_NEAR(g.green, 32768, 2);
}

// A list's walk counted afresh at every level, as the rule reads.
RGBAPixel16 counted_walk(const Fragment* f, CoverageMask m) {
    if (!f) return RGBAPixel16();
    const CoverageMask covered = m & f->mask, uncovered = m & ~f->mask;
    RGBAPixel16 cov = f->colour;
    if (f->colour.alpha != 65535 && f->next && covered) cov = RGBAPixel16::over(counted_walk(f->next, covered), f->colour);
    const RGBAPixel16 unc = f->next && uncovered ? counted_walk(f->next, uncovered) : RGBAPixel16();
    return AAImager::weigh(cov, static_cast<uint64_t>(coverage_count(covered)), unc,
                           static_cast<uint64_t>(coverage_count(uncovered)));
}

// The lone-fragment shortcut against the general walk, over edge alphas,
// empty, partial and full masks, and sample sets that are not the whole pixel.
TEST(AAImagerFragments, LoneFragmentShortcutEqualsTheGeneralWalk) {
    const uint16_t alphas[] = {0, 1, 255, 256, 32768, 65534, 65535};
    const CoverageMask masks[] = {0, 1, kLeftHalf, ~kLeftHalf, 0x00FF00FF00FF00FFull, kFullMask ^ 1, kFullMask};
    const CoverageMask samples[] = {kFullMask, kLeftHalf, 0x8000000000000001ull, 1};
    for (uint16_t a : alphas)
        for (CoverageMask mask : masks)
            for (CoverageMask m : samples) {
                const Fragment f{RGBAPixel16(40000, 123, 65535, a), mask, nullptr};
                EXPECT_EQ(AAImager::resolve(&f, m), counted_walk(&f, m)) << a << " " << mask << " " << m;
            }
}

// Resolving hands each level the counts of the samples it splits; stacks of
// up to four fragments, by either count, against the walk that counts every
// part again.
TEST(AAImagerFragments, HandedOnCountsEqualCountingAgain) {
    std::mt19937_64 rng(3);
    const uint16_t alphas[] = {0, 255, 256, 32768, 65534, 65535};
    const CoverageMask samples[] = {kFullMask, kLeftHalf, 0x8000000000000001ull, 0x0F0F0F0F0F0F0F0Full};
    for (int trial = 0; trial < 400; ++trial) {
        Fragment list[4];
        const int n = 1 + trial % 4;
        for (int i = 0; i < n; ++i) {
            const CoverageMask mask = trial % 7 == 0 ? kFullMask : rng() & rng();
            list[i] = Fragment{RGBAPixel16(uint16_t(rng()), uint16_t(rng()), uint16_t(rng()), alphas[rng() % 6]), mask,
                               i + 1 < n ? &list[i + 1] : nullptr};
        }
        for (CoverageMask m : samples) {
            const RGBAPixel16 want = counted_walk(list, m);
            std::vector<RGBAPixel16> got{AAImager::resolve(list, m)};
            // The walk built for the population count instruction, where there is one.
            if (AAImager::has_instruction_count())
                got.push_back(AAImager::resolve_list(list, m, AAImager::sample_count(m), AAImager::InstructionCount{}));
            for (const RGBAPixel16& g : got)
                EXPECT_TRUE(g.red == want.red && g.green == want.green && g.blue == want.blue && g.alpha == want.alpha)
                    << trial << " " << m;
        }
    }
}

// Each list (front first) deposited at its column of one row, against the
// general resolve composited pixel by pixel, by either count, into 8-bit and
// 16-bit rows (only these keep the faintest colours).
void expect_row_resolves_as_general_walk(std::vector<std::vector<Fragment>> lists) {
    const int width = static_cast<int>(lists.size());
    for (auto& list : lists)
        for (size_t i = 0; i + 1 < list.size(); ++i) list[i].next = &list[i + 1];
    for (int bytes = 1; bytes <= 2; ++bytes) {
        auto paint = [width, bytes](QORPixelRow& row) {
            row.set_premultiplied(false);
            for (uint32_t x = 0; x < static_cast<uint32_t>(width); ++x) {
                const uint32_t v[4] = {5 * x % 256, 90, 250 - x % 251, x % 3 == 0 ? 0u : (x % 3 == 1 ? 255u : 120u)};
                for (int k = 0; k < 4; ++k)
                    if (bytes == 1)
                        row.pixel(x)[k] = static_cast<unsigned char>(v[k]);
                    else
                        reinterpret_cast<uint16_t*>(row.pixel(x))[k] = static_cast<uint16_t>(v[k] * 257);
            }
        };
        std::unique_ptr<QORPixelRow> want(new_pixelrow(bytes, 4, static_cast<uint32_t>(width), nullptr));
        paint(*want);
        for (int x = 0; x < width; ++x) {
            const RGBAPixel16 c = AAImager::resolve(lists[size_t(x)].data(), kFullMask);
            if (bytes == 1)
                composite_straight8(want->pixel(0), x, x + 1, c);
            else
                want->composite(static_cast<uint32_t>(x), c);
        }
        for (int instruction = 0; instruction < 2; ++instruction) {
            if (instruction && !AAImager::has_instruction_count()) break;
            ImagerSettings s(width, 1, 1, 1.0, bytes - 1);
            AAImager im(&s);
            im.set_instruction_count(instruction != 0);
            std::unique_ptr<QORPixelRow> row(new_pixelrow(bytes, 4, static_cast<uint32_t>(width), nullptr));
            paint(*row);
            im.add_primitive(new Probe(0, [&](int step) {
                if (step) return;
                for (int x = 0; x < width; ++x)  // deepest first, so the list's front is deposited last
                    for (auto f = lists[size_t(x)].rbegin(); f != lists[size_t(x)].rend(); ++f) im.deposit_partial(x, f->mask, f->colour);
            }));
            im.render_row(*row);
            for (uint32_t x = 0; x < static_cast<uint32_t>(width); ++x)
                EXPECT_TRUE(std::equal(row->pixel(x), row->pixel(x) + 4 * bytes, want->pixel(x)))
                    << "column " << x << ", instruction count " << instruction << ", bytes " << bytes;
        }
    }
}

// A row's pixels with stacked fragments resolve over the whole pixel by their
// own walk: over lists of two to four fragments whose front one covers part,
// all or none of the pixel (a stroke's shared edges: complementary halves),
// an opaque one over a lone one among them.
TEST(AAImagerRows, StackedPixelsResolveAsTheGeneralWalk) {
    constexpr int kWidth = 96;
    std::mt19937_64 rng(11);
    const uint16_t alphas[] = {1, 255, 256, 32768, 65534, 65535};
    std::vector<std::vector<Fragment>> lists(kWidth);  // front first
    for (int x = 0; x < kWidth; ++x) {
        const int depth = 2 + x % 3;
        for (int i = 0; i < depth; ++i) {
            CoverageMask mask = rng() & rng();
            if (x % 5 == 0 && i == 0) mask = kFullMask;
            if (x % 7 == 0 && i == 1) mask = ~lists[size_t(x)][0].mask;
            if (!mask) mask = 1;
            lists[size_t(x)].push_back(Fragment{RGBAPixel16(uint16_t(rng()), uint16_t(rng()), uint16_t(rng()), alphas[rng() % 6]), mask, nullptr});
            if (x % 6 == 3 && i == 0) lists[size_t(x)][0].colour.alpha = 65535;  // opaque over a lone one
        }
    }
    expect_row_resolves_as_general_walk(std::move(lists));
}

// A row's lone fragments, written straight into an 8-bit row where opaque or
// over a clear pixel: at alphas and sample counts either side of those that
// resolve to clear or opaque at 8 bits, each over a clear, an opaque and a
// translucent pixel.
TEST(AAImagerRows, LonePixelsResolveAsTheGeneralWalk) {
    const uint16_t alphas[] = {1, 255, 256, 16383, 16384, 32768, 65279, 65280, 65534, 65535};
    const CoverageMask masks[] = {1, 0x8000000000000001ull, 0x0F, kLeftHalf, kFullMask ^ 1, kFullMask};
    std::vector<std::vector<Fragment>> lists;
    for (uint16_t a : alphas)
        for (CoverageMask mask : masks)
            for (int over = 0; over < 3; ++over)  // the painted row's clear, opaque and translucent pixels in turn
                lists.push_back({Fragment{RGBAPixel16(40000, 511, 65535, a), mask, nullptr}});
    expect_row_resolves_as_general_walk(std::move(lists));
}

// A run of fragments covering the whole pixel (translucent fills laid over an
// edge) resolves each over what lies below it: runs of one to past the walk's
// bound, over a lone partial, a lone whole one and a split list, with an
// opaque one inside the run, and faint ones that lose their colour.
TEST(AAImagerRows, WholePixelRunsResolveAsTheGeneralWalk) {
    struct Case {
        const char* what;
        uint16_t front;       // the run's front fragment's alpha
        uint16_t alpha;       // of the others, each a little more than the one before
        uint16_t step;
        int opaque_at;        // the run's fragment made opaque, or -1
        int below;            // 0 a lone partial, 1 a lone whole fragment, 2 a split pair
        uint16_t below_alpha;
    } cases[] = {
        {"translucent over a lone partial", 40000, 40097, 97, -1, 0, 50000},
        {"translucent over a lone whole one", 40000, 40097, 97, -1, 1, 50000},
        {"translucent over a split pair", 52000, 52097, 97, -1, 2, 50000},
        {"an opaque one inside the run", 30000, 30097, 97, 2, 0, 50000},
        {"faint ones under a strong front", 40000, 3, 0, -1, 0, 3},
    };
    std::mt19937_64 rng(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<Fragment>> lists;
        for (int run = 1; run <= 2 * AAImager::kWholeRun + 3; ++run) {
            std::vector<Fragment> list;
            for (int i = 0; i < run; ++i) {
                const uint16_t a = i == c.opaque_at ? 65535 : (i == 0 ? c.front : static_cast<uint16_t>(c.alpha + c.step * (i - 1)));
                list.push_back(Fragment{RGBAPixel16(uint16_t(rng()), uint16_t(rng()), uint16_t(rng()), a), kFullMask, nullptr});
            }
            const CoverageMask part = (rng() & rng()) | 1;
            list.push_back(Fragment{RGBAPixel16(60000, 300, 9000, c.below_alpha), c.below == 1 ? kFullMask : part, nullptr});
            if (c.below == 2) list.push_back(Fragment{RGBAPixel16(100, 65000, 2000, 65535), ~part, nullptr});
            lists.push_back(std::move(list));
        }
        expect_row_resolves_as_general_walk(std::move(lists));
    }
}

// A whole-pixel run's layering against straight_over_word layer by layer:
// one colour over every channel value below it, at alphas around the rule's
// branches (clear, faint, opaque, and pairs whose new alpha is clamped), and
// random runs up to past the walk's bound.
TEST(AAImagerRows, LaidRunsEqualLayerByLayer) {
    auto word = [](uint64_t r, uint64_t g, uint64_t b, uint64_t a) { return r | g << 16 | b << 32 | a << 48; };
    auto by_layers = [](uint64_t out, const uint64_t* run, int k) {
        while (k > 0) {
            out = straight_over_word(out, run[--k]);
            if ((out >> 48) < 4) out &= uint64_t{0xFFFF} << 48;
        }
        return out;
    };
    const uint64_t alphas[] = {0, 1, 3, 4, 5, 255, 256, 1000, 32767, 32768, 40000, 65533, 65534, 65535};
    for (uint64_t ta : alphas)
        for (uint64_t ba : alphas)
            for (uint64_t c = 0; c < 65536; c += ta == ba ? 1 : 7) {
                const uint64_t top = word(65535 - c, c / 3 + 1, 65535, ta), below = word(c, 65535 - c, c ^ 0x5555, ba);
                ASSERT_EQ(AAImager::lay_run(below, &top, 1), by_layers(below, &top, 1)) << ta << " over " << ba << ", " << c;
            }
    std::mt19937_64 rng(23);
    for (int trial = 0; trial < 20000; ++trial) {
        uint64_t run[2 * AAImager::kWholeRun];
        const int k = static_cast<int>(rng() % (2 * AAImager::kWholeRun + 1));
        auto colour = [&] { return (rng() & 0xFFFFFFFFFFFFull) | (rng() % 4 ? rng() : alphas[rng() % 14]) << 48; };
        for (int i = 0; i < k; ++i) run[i] = colour();
        const uint64_t below = colour();
        ASSERT_EQ(AAImager::lay_run(below, run, k), by_layers(below, run, k)) << trial;
    }
}

// An opaque fragment split across a pixel over a lone opaque one (a stroke's
// quads meeting on an edge, or one stroke over another), the front covering n
// of its samples and the back n2 of the rest (and some of the front's), over
// every n and n2; beside them the pairs that only look alike: either one not
// quite opaque, or a third fragment behind (hidden where the back covers all
// the front leaves). An opaque third covering all the two leave makes three
// quads meeting, resolved by their own tables (a back within the front's
// samples hidden): beside it the triples that only look alike, one of them not
// quite opaque, the third leaving a sample, or a fourth behind it.
TEST(AAImagerRows, OpaquePairsResolveAsTheGeneralWalk) {
    const RGBAPixel16 colours[] = {RGBAPixel16(0, 1, 255, 65535), RGBAPixel16(65535, 40000, 256, 65535),
                                   RGBAPixel16(12345, 65534, 32768, 65535)};
    struct Case {
        const char* what;
        int back_colour;  // how many colours on from the front's
        uint16_t front_alpha, back_alpha;
        uint16_t third_alpha;  // 0: no third
        int third_kind;        // 0 covering what the back does not, 1 leaving one of the pair's empty samples, 2 over a fourth
        bool third_as_front = false;  // the third of the front's colour, else one of its own
    } cases[] = {
        {"one colour", 0, 65535, 65535, 0, 0},
        {"two colours", 1, 65535, 65535, 0, 0},
        {"front all but opaque", 1, 65534, 65535, 0, 0},
        {"front half opaque", 0, 32768, 65535, 0, 0},
        {"back all but opaque", 0, 65535, 65534, 0, 0},
        {"back half opaque", 1, 65535, 32768, 0, 0},
        {"a third behind", 0, 65535, 65535, 40000, 0},
        {"a third behind a half opaque back", 1, 65535, 32768, 40000, 0},
        {"an opaque third", 1, 65535, 65535, 65535, 0},
        {"one colour thrice", 0, 65535, 65535, 65535, 0, true},
        {"an all but opaque third", 1, 65535, 65535, 65534, 0},
        {"an opaque third behind a front all but opaque", 1, 65534, 65535, 65535, 0},
        {"an opaque third behind a back all but opaque", 1, 65535, 65534, 65535, 0},
        {"an opaque third leaving a sample", 1, 65535, 65535, 65535, 1},
        {"an opaque third over a fourth", 1, 65535, 65535, 65535, 2},
    };
    std::mt19937_64 rng(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<Fragment>> lists;
        for (int n = 1; n < 64; ++n)
            for (int n2 = 0; n + n2 <= 64; ++n2) {
                // n samples scattered over the pixel, then n2 of those left.
                CoverageMask front = 0, back = 0;
                std::vector<int> order(64);
                for (int i = 0; i < 64; ++i) order[size_t(i)] = i;
                std::shuffle(order.begin(), order.end(), rng);
                for (int i = 0; i < n; ++i) front |= CoverageMask{1} << order[size_t(i)];
                for (int i = n; i < n + n2; ++i) back |= CoverageMask{1} << order[size_t(i)];
                back |= front & rng();
                RGBAPixel16 front_colour = colours[lists.size() % 3], back_colour = colours[(lists.size() + size_t(c.back_colour)) % 3];
                front_colour.alpha = c.front_alpha;
                back_colour.alpha = c.back_alpha;
                lists.push_back({Fragment{front_colour, front, nullptr}, Fragment{back_colour, back, nullptr}});
                if (c.third_alpha) {
                    const CoverageMask empty = ~(front | back);
                    const CoverageMask third = c.third_kind == 1 ? ~back & ~(empty & (0 - empty)) : ~back;
                    RGBAPixel16 third_colour = c.third_as_front ? front_colour : RGBAPixel16(9000, 200, 60000, 0);
                    third_colour.alpha = c.third_alpha;
                    lists.back().push_back(Fragment{third_colour, third, nullptr});
                    if (c.third_kind == 2) lists.back().push_back(Fragment{RGBAPixel16(1, 60000, 2, 30000), kFullMask, nullptr});
                }
            }
        expect_row_resolves_as_general_walk(std::move(lists));
    }
}

// Opaque quads of strokes stacked in a pixel, each layer splitting what those
// in front leave (hidden layers, within what is covered already, between
// them), over a back covering the rest, which up to three splitting layers
// resolve by the tables of the general walk's weightings and more by its
// weighting layer by layer, or over a lone one leaving samples. Beside them
// the stacks that only look alike: more layers than the walk takes (six), one
// layer or the back not quite opaque; and a translucent fragment behind the back.
TEST(AAImagerRows, OpaqueLayersResolveAsTheGeneralWalk) {
    struct Case {
        const char* what;
        // Front first: S splitting, H hidden, B the back, L a back leaving a
        // sample, P a lone back covering some of the rest or none, T translucent behind.
        const char* layers;
        int faint = -1;  // the layer made all but opaque, or -1
        bool one_colour = false;
    } cases[] = {
        {"three layers over a back", "SSSB"},
        {"three layers of one colour over a back", "SSSB", -1, true},
        {"a hidden layer among three", "SHSSB"},
        {"hidden layers under one", "SHHB"},
        {"two layers, hidden ones, a back", "SSHB"},
        {"a translucent fragment behind the back", "SSSBT"},
        {"four layers over a back", "SSSSB"},
        {"six layers over a back", "SSSSSSB"},
        {"seven layers over a back", "SSSSSSSB"},
        {"a layer all but opaque", "SSSB", 1},
        {"a back all but opaque", "SSSB", 3},
        {"a back leaving a sample", "SSSL"},
        {"a layer over a lone back leaving samples", "SHP"},
        {"two layers over a lone back leaving samples", "SSP"},
        {"two layers of one colour over a lone back leaving samples", "SSP", -1, true},
        {"three layers, a hidden one, over a lone back leaving samples", "SSHSP"},
        {"four layers over a lone back leaving samples", "SSSSP"},
        {"seven layers over a lone back", "SSSSSSSP"},
        {"a lone back all but opaque", "SSP", 2},
        {"a layer all but opaque over a lone back", "SSP", 1},
    };
    const RGBAPixel16 colours[] = {RGBAPixel16(0, 1, 255, 65535), RGBAPixel16(65535, 40000, 256, 65535),
                                   RGBAPixel16(12345, 65534, 32768, 65535), RGBAPixel16(300, 7, 65535, 65535)};
    std::mt19937_64 rng(29);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string layers = c.layers;
        const int splits = static_cast<int>(std::count(layers.begin(), layers.end(), 'S'));
        std::vector<std::vector<Fragment>> lists;
        for (int trial = 0; trial < 3000; ++trial) {
            // The samples in a random order, cut into each splitting layer's share
            // and the back's rest (at least one sample each).
            std::vector<int> order(64);
            for (int i = 0; i < 64; ++i) order[size_t(i)] = i;
            std::shuffle(order.begin(), order.end(), rng);
            std::vector<int> cuts;
            while (static_cast<int>(cuts.size()) < splits) {
                const int cut = 1 + static_cast<int>(rng() % 63);
                if (std::find(cuts.begin(), cuts.end(), cut) == cuts.end()) cuts.push_back(cut);
            }
            std::sort(cuts.begin(), cuts.end());
            CoverageMask covered = 0;
            int next_sample = 0, split = 0;
            std::vector<Fragment> list;
            for (size_t i = 0; i < layers.size(); ++i) {
                CoverageMask mask = covered & rng();
                if (layers[i] == 'S' || layers[i] == 'B' || layers[i] == 'L') {
                    const int end = layers[i] == 'S' ? cuts[size_t(split++)] : 64 - (layers[i] == 'L');
                    for (; next_sample < end; ++next_sample) mask |= CoverageMask{1} << order[size_t(next_sample)];
                } else if (layers[i] == 'P') {
                    for (int j = next_sample; j < 64; ++j)
                        if (rng() % 2) mask |= CoverageMask{1} << order[size_t(j)];
                } else if (layers[i] == 'H' && !mask) {
                    mask = covered & (0 - covered);
                } else if (layers[i] == 'T') {
                    mask = kFullMask;
                }
                covered |= mask;
                RGBAPixel16 colour = colours[c.one_colour ? 0 : (size_t(trial) + i) % 4];
                if (static_cast<int>(i) == c.faint) colour.alpha = 65534;
                if (layers[i] == 'T') colour = RGBAPixel16(9000, 200, 60000, 30000);
                list.push_back(Fragment{colour, mask, nullptr});
            }
            lists.push_back(std::move(list));
        }
        expect_row_resolves_as_general_walk(std::move(lists));
    }
}

// The one-sided shortcut of the list walk, by either count, against the walk
// that counts every part: a front fragment covering all, none or part of the
// samples, over one or two behind it, at edge alphas (faint results lose
// their colour).
TEST(AAImagerFragments, OneSidedShortcutEqualsTheGeneralWalk) {
    const uint16_t alphas[] = {1, 3, 4, 255, 32768, 65535};
    const CoverageMask masks[] = {kFullMask, kLeftHalf, ~kLeftHalf, 1, 0};
    const CoverageMask samples[] = {kFullMask, kLeftHalf, ~kLeftHalf, 0x8000000000000001ull, 1};
    for (uint16_t front : alphas)
        for (uint16_t back : alphas)
            for (CoverageMask front_mask : masks)
                for (CoverageMask back_mask : masks)
                    for (CoverageMask m : samples) {
                        Fragment deepest{RGBAPixel16(9, 65535, 500, 20000), kLeftHalf, nullptr};
                        Fragment behind{RGBAPixel16(65535, 7, 30000, back), back_mask, &deepest};
                        const Fragment f{RGBAPixel16(40000, 123, 65535, front), front_mask, &behind};
                        const RGBAPixel16 want = counted_walk(&f, m);
                        EXPECT_EQ(AAImager::resolve_list(&f, m), want)
                            << front << " " << back << " " << front_mask << " " << back_mask << " " << m;
                        if (AAImager::has_instruction_count()) {
                            EXPECT_EQ(AAImager::resolve_list(&f, m, AAImager::sample_count(m), AAImager::InstructionCount{}), want)
                                << front << " " << back << " " << front_mask << " " << back_mask << " " << m;
                        }
                    }
}

// The shortcut of the weighting against the rule, with one side empty (where
// it is taken) and both sides holding samples, over edge alphas and counts.
TEST(AAImagerFragments, WeighingShortcutEqualsTheRule) {
    const uint16_t alphas[] = {0, 1, 3, 4, 255, 256, 32768, 65535};
    const uint64_t counts[] = {0, 1, 5, 63, 64};
    for (uint16_t ca : alphas)
        for (uint16_t ua : alphas)
            for (uint64_t n : counts)
                for (uint64_t u : counts) {
                    if (n + u == 0 || n + u > 64) continue;
                    const RGBAPixel16 cov(40000, 123, 65535, ca), unc(7, 65535, 300, ua);
                    EXPECT_EQ(AAImager::weigh(cov, n, unc, u), AAImager::weigh_split(cov, n, unc, u)) << ca << " " << ua << " " << n << " " << u;
                }
}

TEST(AAImagerFragments, FullDepositsGoStraightToTheRowOrInFront) {
    ImagerSettings s(4, 1, 1, 1.0, 1);
    AAImager im(&s);
    std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 4));
    row->set_premultiplied(false);
    row->clear();
    uint16_t at_once = 1, before_resolve = 1;
    im.add_primitive(new Probe(0, [&](int step) {
        if (step) return;
        im.deposit_full(0, RGBAPixel16(65535, 0, 0, 32768));  // no fragments: into the row at once
        at_once = reinterpret_cast<uint16_t*>(row->pixel(0))[3];
        im.deposit_partial(1, kLeftHalf, RGBAPixel16(0, 0, 65535, 65535));
        im.deposit_full(1, RGBAPixel16(65535, 0, 0, 32768));  // in front of the fragment
        before_resolve = reinterpret_cast<uint16_t*>(row->pixel(1))[3];
    }));
    EXPECT_TRUE(im.render_row(*row));
    EXPECT_EQ(at_once, 32768);
    EXPECT_EQ(before_resolve, 0);
    const uint16_t* p1 = reinterpret_cast<uint16_t*>(row->pixel(1));
    EXPECT_GT(p1[0], 0);  // red in front
    EXPECT_GT(p1[2], 0);  // blue behind, half the pixel
    EXPECT_LT(p1[3], 65535);
}

// The span deposits on an 8-bit row (one composite, the pixels with fragments
// put back; inline, an opaque colour written in and the fragments dropped),
// and the inline deposits pixel by pixel, against deposits pixel by pixel,
// over a row already painted: fragments at the span's ends, side by side,
// across word boundaries, just past a short span, or none.
TEST(AAImagerFragments, FullSpanOverFragmentsEqualsPixelByPixel) {
    struct Case {
        int x0, x1;
        std::vector<int> fragments;
    } cases[] = {{0, 130, {}},          {0, 130, {0}},           {0, 130, {129}},
                 {3, 70, {3, 4, 5, 63, 64, 69}}, {10, 12, {10, 11}}, {1, 129, {0, 2, 40, 64, 100, 128, 129}},
                 {0, 64, {0, 63, 64}},   {64, 128, {63, 64, 127, 128}},
                 // Short spans with fragments just past their ends, within the sixteen marks a drop stores.
                 {10, 12, {9, 12, 13, 25}}, {0, 16, {15, 16, 17, 31}}, {5, 22, {4, 21, 22, 37}}};
    const RGBAPixel16 colours[] = {RGBAPixel16(50000, 20000, 900, 40000), RGBAPixel16(50000, 20000, 900, 65535)};
    for (const RGBAPixel16& colour : colours) {
        for (const Case& c : cases) {
            std::vector<unsigned char> out[4];  // pixel by pixel, by the span, by the inline span, inline pixel by pixel
            for (int way = 0; way < 4; ++way) {
                ImagerSettings s(130, 1, 1, 1.0, 0);
                AAImager im(&s);
                std::unique_ptr<QORPixelRow> row(new_pixelrow(1, 4, 130, nullptr));
                row->set_premultiplied(false);
                for (uint32_t x = 0; x < 130; ++x) {
                    unsigned char* p = row->pixel(x);
                    const unsigned char a = x % 3 == 0 ? 0 : (x % 3 == 1 ? 255 : 90);
                    p[0] = static_cast<unsigned char>(7 * x), p[1] = static_cast<unsigned char>(200 - x), p[2] = 60, p[3] = a;
                }
                im.add_primitive(new Probe(0, [&](int step) {
                    if (step) return;
                    // Twice: the second time over what the first span left,
                    // with fragments laid on its own in between.
                    for (const RGBAPixel16& partial : {RGBAPixel16(0, 65535, 0, 30000), RGBAPixel16(65535, 0, 9000, 50000)}) {
                        for (int x : c.fragments) im.deposit_partial(x, kLeftHalf, partial);
                        if (way == 0)
                            for (int x = c.x0; x < c.x1; ++x) im.deposit_full(x, colour);
                        else if (way == 1)
                            im.deposit_full_span(c.x0, c.x1, colour);
                        else if (way == 2)
                            im.deposit_full_span_inline(c.x0, c.x1, colour);
                        else
                            for (int x = c.x0; x < c.x1; ++x) im.deposit_full_inline(x, colour);
                    }
                }));
                im.render_row(*row);
                out[way].assign(row->pixel(0), row->pixel(0) + 4 * 130);
            }
            for (int way = 1; way < 4; ++way)
                EXPECT_EQ(out[0], out[way]) << c.x0 << " to " << c.x1 << ", alpha " << colour.alpha << ", way " << way;
        }
    }
}

// The row's pixels with fragments are resolved word by word: only those the
// row holds, on both sides of a word boundary, whatever the image's width.
TEST(AAImagerFragments, ResolvesOnlyTheRowsOwnPixels) {
    struct Case {
        int row_width;
        std::vector<int> drawn;  // columns that must take their fragment
    } cases[] = {{70, {0, 63, 64, 65, 66, 69}}, {66, {0, 63, 64, 65}}, {64, {0, 63}}, {3, {0}}};
    const int columns[] = {0, 63, 64, 65, 66, 69};
    for (const Case& c : cases) {
        ImagerSettings s(70, 1, 1, 1.0, 1);
        AAImager im(&s);
        im.add_primitive(new Probe(0, [&](int step) {
            if (step) return;
            for (int x : columns) im.deposit_partial(x, kLeftHalf, RGBAPixel16(65535, 0, 0, 65535));
        }));
        // A view on the front of a full-width row: what lies beyond it stays clear.
        std::unique_ptr<QORPixelRow> full(new_rgba_pixelrow(2, 70));
        full->set_premultiplied(false);
        full->clear();
        std::unique_ptr<QORPixelRow> row(new_pixelrow_span(*full, 0, uint32_t(c.row_width)));
        EXPECT_TRUE(im.render_row(*row));
        for (int x = 0; x < 70; ++x) {
            const bool drawn = std::find(c.drawn.begin(), c.drawn.end(), x) != c.drawn.end();
            EXPECT_EQ(reinterpret_cast<const uint16_t*>(full->pixel(uint32_t(x)))[3], drawn ? 32767 : 0)
                << "row width " << c.row_width << ", column " << x;
        }
    }
}

// Rows without fragments make no block; the first fragment, after them, makes one.
TEST(AAImagerFragments, PoolBlockIsMadeForTheFirstFragment) {
    ImagerSettings s(4, 3, 1, 1.0, 1);
    AAImager im(&s);
    im.add_primitive(new Probe(2, [&](int step) {
        if (step == 0) im.deposit_partial(1, kLeftHalf, RGBAPixel16(65535, 0, 0, 65535));
    }));
    std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 4));
    for (int y = 0; y < 2; ++y) {
        row->clear();
        EXPECT_FALSE(im.render_row(*row)) << y;
    }
    EXPECT_EQ(im.pool().block_count(), 0);
    row->clear();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(im.render_row(*row));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(im.pool().block_count(), 1);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(row->pixel(1))[0], 65535);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(row->pixel(1))[3], 32767);
}

// Rows with no primitive are left as they are; a row handed in or a primitive
// added after several of them (the per-pixel state not yet made) still renders.
TEST(AAImagerRows, RowsWithoutPrimitivesAreLeftAlone) {
    for (int empty_rows : {0, 1, 3}) {
        ImagerSettings s(4, 8, 1, 1.0, 1);
        AAImager im(&s);
        std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 4));
        auto render = [&](int y) {
            row->set_premultiplied(false);
            row->clear();
            reinterpret_cast<uint16_t*>(row->pixel(3))[0] = 7;  // a mark no render makes
            const bool drew = im.render_row(*row);
            EXPECT_EQ(reinterpret_cast<uint16_t*>(row->pixel(3))[0], 7) << empty_rows << " row " << y;
            return drew;
        };
        int y = 0;
        for (; y < empty_rows; ++y) EXPECT_FALSE(render(y)) << empty_rows << " row " << y;
        if (empty_rows > 0) {
            // A row handed in after them still reaches the output row.
            std::unique_ptr<QORPixelRow> src(new_rgba_pixelrow(2, 4));
            src->clear();
            uint16_t* s = reinterpret_cast<uint16_t*>(src->pixel(0));
            s[0] = 65535, s[3] = 65535;
            im.image_row_span(0, 4, *src);
            EXPECT_EQ(reinterpret_cast<uint16_t*>(row->pixel(0))[0], 65535) << empty_rows;
        }
        im.add_primitive(new Probe(y, [&](int step) {
            if (step == 0) im.deposit_partial(1, kLeftHalf, RGBAPixel16(65535, 0, 0, 65535));
        }));
        EXPECT_TRUE(render(y));
        EXPECT_EQ(reinterpret_cast<uint16_t*>(row->pixel(1))[3], 32767) << empty_rows;
        EXPECT_TRUE(render(++y));  // the probe's second step
        EXPECT_EQ(reinterpret_cast<uint16_t*>(row->pixel(1))[3], 0) << empty_rows;
        EXPECT_FALSE(render(++y)) << empty_rows;
    }
}

TEST(AAImagerFragments, PoolGrowthIsReportedOnceAndReused) {
    ImagerSettings s(4, 2, 1, 1.0, 1);
    AAImager im(&s);
    im.add_primitive(new Probe(0, [&](int step) {
        if (step > 1) return;
        for (int i = 0; i < 10001; ++i) im.deposit_partial(i % 4, 1, RGBAPixel16(1, 1, 1, 1));
    }));
    std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 4));
    testing::internal::CaptureStdout();
    im.render_row(*row);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "400000bytes in fragment pool.\n");
    testing::internal::CaptureStdout();
    im.render_row(*row);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(im.pool().block_count(), 2);
}

// A row's edge stretches take as many fragments from the pool as they make,
// skipped columns none, and go on in the next block where the current one has
// too little left for them: the blocks fill as single deposits fill them.
TEST(AAImagerFragments, EdgeStretchesFillTheBlocksAsSingleDepositsWould) {
    struct Case {
        const char* what;
        int singles;    // single deposits first
        int stretches;  // then stretches over all 8 columns
        bool every_column;  // or every other one
        int blocks_after, blocks_after_one_more;
    } cases[] = {
        {"every other column, a block's worth", 0, FragmentPool::kBlockSize / 4, false, 1, 2},
        {"every column, past the block's last 5", FragmentPool::kBlockSize - 5, 1, true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImagerSettings s(8, 2, 1, 1.0, 1);
        AAImager im(&s);
        int blocks_after = -1;
        im.add_primitive(new Probe(0, [&](int step) {
            if (step != 0) return;
            testing::internal::CaptureStdout();
            for (int i = 0; i < c.singles; ++i) im.deposit_partial(i % 8, kLeftHalf, RGBAPixel16(1, 1, 1, 1));
            for (int i = 0; i < c.stretches; ++i)
                im.deposit_partial_stretches(
                    0, 7,
                    [&](auto&& put) { put(0, 7, [&](int x) { return x % 2 && !c.every_column ? CoverageMask{0} : kLeftHalf; }); },
                    [](int) { return RGBAPixel16(1, 1, 1, 1); });
            blocks_after = im.pool().block_count();
            im.deposit_partial(1, kLeftHalf, RGBAPixel16(1, 1, 1, 1));
            testing::internal::GetCapturedStdout();
        }));
        std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 8));
        row->clear();
        im.render_row(*row);
        EXPECT_EQ(blocks_after, c.blocks_after);
        EXPECT_EQ(im.pool().block_count(), c.blocks_after_one_more);
    }
}

class StopAt : public RenderMonitor {
public:
    explicit StopAt(int row) : row_(row) {}
    // Stops from row `row` on (row_done comes first, once per row).
    bool should_stop() override { return rows_ > row_; }
    void row_done() override { ++rows_; }

private:
    int row_;
    int rows_ = 0;
};

TEST(AAImagerRows, StopRequestLeavesLaterRowsAndDropsPrimitives) {
    for (bool aa : {true, false}) {
        StopAt stop(2);
        ImagerDriver* seen = nullptr;
        Frame f = render(4, 6, aa, true, [&](ImagerDriver& d) {
            d.add_primitive(polygon(rect(0, 0, 4, 6)));
            seen = &d;
        }, 0.0, &stop);
        (void)seen;
        for (int y = 0; y < 6; ++y) EXPECT_EQ(f.at(1, y).alpha, y < 2 ? 65535 : 0) << y << " aa " << aa;
    }
    ImagerSettings s(4, 6, 1, 1.0, 1);
    StopAt stop(0);
    s.monitor = &stop;
    AAImager im(&s);
    im.add_primitive(polygon(rect(0, 0, 4, 6)));
    std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 4));
    stop.row_done();
    stop.row_done();
    im.render_row(*row);
    EXPECT_EQ(im.primitive_count(), 0u);
}

// A row's fragments stay in it: the next row's deposit at a pixel that had
// fragments (resolved, or past the end of a row narrower than the image)
// starts a list of its own.
TEST(AAImagerRows, NextRowStartsItsOwnLists) {
    constexpr uint32_t kWidth = 40;
    const RGBAPixel16 first(65535, 0, 0, 65535), second(0, 0, 65535, 65535), other(0, 65535, 0, 65535);
    const CoverageMask right_half = ~kLeftHalf;
    for (uint32_t first_width : {kWidth, kWidth - 10}) {
        ImagerSettings s(int(kWidth), 2, 1, 1.0, 0);
        AAImager im(&s);
        im.add_primitive(new Probe(0, [&](int step) {
            if (step == 0) {
                im.deposit_partial(5, kLeftHalf, first);
                im.deposit_partial(35, kLeftHalf, first);
            } else {
                im.deposit_partial(35, right_half, second);
                im.deposit_partial(6, kLeftHalf, other);
            }
        }));
        std::unique_ptr<QORPixelRow> row0(new_pixelrow(1, 4, first_width, nullptr)), row1(new_pixelrow(1, 4, kWidth, nullptr));
        row0->clear();
        row1->clear();
        im.render_row(*row0);
        im.render_row(*row1);
        std::unique_ptr<QORPixelRow> want(new_pixelrow(1, 4, kWidth, nullptr));
        want->clear();
        const Fragment alone{second, right_half, nullptr};
        composite_straight8(want->pixel(0), 35, 36, AAImager::resolve(&alone, kFullMask));
        EXPECT_TRUE(std::equal(row1->pixel(35), row1->pixel(35) + 4, want->pixel(35))) << "first row " << first_width << " wide";
    }
}

class OneRowMatte : public ImagerMatte {
public:
    explicit OneRowMatte(uint8_t v) : row_(new_pixelrow(1, 1, 4, nullptr)) { row_->pixel(0)[0] = v, row_->pixel(1)[0] = v, row_->pixel(2)[0] = v, row_->pixel(3)[0] = v; }
    const QORPixelRow* matte_row(int) const override { return row_.get(); }

private:
    std::unique_ptr<QORPixelRow> row_;
};

TEST(AAImagerRows, MatteRemovesOrKeepsDeposits) {
    struct Case {
        uint8_t value;
        int invert;
        uint16_t alpha;
    } cases[] = {{0, 0, 0}, {0, 1, 65535}, {255, 0, 65535}, {255, 1, 0}, {128, 0, 32767}};
    for (const Case& c : cases) {
        OneRowMatte matte(c.value);
        for (bool aa : {true, false}) {
            Frame f = render(4, 1, aa, true, [&](ImagerDriver& d) {
                FillOutlinePrimitive* p = polygon(rect(0, 0, 4, 1));
                p->matte = &matte;
                p->invert = c.invert;
                d.add_primitive(p);
            });
            EXPECT_NEAR(f.at(1, 0).alpha, c.alpha, aa ? 0 : 300) << int(c.value) << " " << c.invert << " aa " << aa;
        }
        // A flat quad's rows between its corner rows (short rows): the run
        // between its edges and the half-covered edge pixel, on either row depth.
        for (bool sixteen : {true, false}) {
            Frame f = render(4, 3, true, sixteen, [&](ImagerDriver& d) {
                QuadPrimitive* p = flat_quad(rect(0.5, -1, 3.5, 4));
                p->matte = &matte;
                p->invert = c.invert;
                d.add_primitive(p);
            });
            EXPECT_NEAR(f.at(1, 1).alpha, c.alpha, 300) << int(c.value) << " " << c.invert << " sixteen " << sixteen;
            EXPECT_NEAR(f.at(0, 1).alpha, c.alpha / 2, 300) << int(c.value) << " " << c.invert << " sixteen " << sixteen;
        }
    }
}

// Rows whose lone pixels count samples by the processor's instruction against
// the portable count: the same frame of overlapping polygons and quads.
TEST(AAImagerRows, InstructionCountGivesThePortableFrame) {
    if (!AAImager::has_instruction_count()) GTEST_SKIP() << "no population count instruction";
    std::mt19937 rng(9);
    std::vector<std::vector<Vector2>> stars;
    for (int i = 0; i < 12; ++i) stars.push_back(random_star(rng, 4 + (i * 7) % 30, 3 + (i * 5) % 18, 2 + i % 5, 5 + i % 4));
    Frame f[2];
    for (int instruction = 0; instruction < 2; ++instruction)
        f[instruction] = render(40, 24, true, false, [&](ImagerDriver& d) {
            dynamic_cast<AAImager&>(d.imager()).set_instruction_count(instruction != 0);
            for (size_t i = 0; i < stars.size(); ++i)
                d.add_primitive(polygon(stars[i], false, ColourValue(0.1 * double(i % 10), 0.5, 0.9), OpacityValue(i % 3 ? 1.0 : 0.5)));
            d.add_primitive(flat_quad({Vector2(3.3, 2.1), Vector2(30.7, 5.4), Vector2(30.2, 6.6), Vector2(2.8, 3.3)}));
        });
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) {
            const RGBAPixel16 a = f[0].at(x, y), b = f[1].at(x, y);
            EXPECT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha) << x << "," << y;
        }
}

// An opaque matte changes no colour but sends every deposit down the pixel by
// pixel path; the quads' edge stretches must give the same frame without it.
TEST(AAImagerQuads, EdgeStretchesMatchThePixelByPixelDeposits) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    struct Quad {
        int kind;
        Vector2 c[4];
        ColourValue cs[4];
        OpacityValue os[4];
    };
    std::vector<Quad> quads;
    for (int i = 0; i < 60; ++i) {
        Quad q;
        q.kind = i % 3 == 0 ? kShadedQuad : kFlatQuad;
        // Parallelograms, clockwise on the screen, from slivers to several pixels wide, some off the frame.
        const Vector2 p(u(rng) * 28 - 2, u(rng) * 20 - 2), a(u(rng) * 10 - 5, u(rng) * 10 - 5);
        const double w = i % 4 == 0 ? 0.3 : 1 + u(rng) * 4;
        const Vector2 b(-a.y / std::max(1e-3, std::hypot(a.x, a.y)) * w, a.x / std::max(1e-3, std::hypot(a.x, a.y)) * w);
        const Vector2 c[4] = {p, p + a, p + a + b, p + b};
        for (int k = 0; k < 4; ++k) {
            q.c[k] = c[k];
            q.cs[k] = ColourValue(u(rng), u(rng), u(rng));
            q.os[k] = OpacityValue(i % 2 ? 1.0 : 0.4 + 0.6 * u(rng));
        }
        quads.push_back(q);
    }
    OneRowMatte opaque(255);
    for (bool sixteen : {true, false}) {
        Frame f[2];
        for (int matted = 0; matted < 2; ++matted)
            f[matted] = render(24, 16, true, sixteen, [&](ImagerDriver& d) {
                for (const Quad& q : quads) {
                    auto* p = new QuadPrimitive(q.kind, q.c, q.cs, q.os);
                    if (matted) {
                        p->matte = &opaque;
                        p->invert = 0;
                    }
                    d.add_primitive(p);
                }
            });
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                const RGBAPixel16 a = f[0].at(x, y), b = f[1].at(x, y);
                EXPECT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha)
                    << x << "," << y << " sixteen " << sixteen;
            }
    }
}

TEST(AAImagerRows, PrimitiveAboveTheImageIsSteppedOnTheFirstRow) {
    Frame f = render(4, 4, true, true, [](ImagerDriver& d) { d.add_primitive(polygon(rect(0, -3, 4, 2))); });
    EXPECT_EQ(f.at(0, 0).alpha, 65535);
    EXPECT_EQ(f.at(0, 1).alpha, 65535);
    EXPECT_EQ(f.at(0, 2).alpha, 0);
}

TEST(AAImagerRows, PrimitiveReachedWithoutScannerIsDeleted) {
    for (bool aa : {true, false}) {
        ImagerSettings s(4, 4, aa ? 1 : 0, 1.0, 1);
        ImagerDriver d(s, 0.0);
        Imager& im = d.imager();
        // Added during row 2, with its first row already behind.
        d.add_primitive(new Probe(2, [&](int step) {
            if (step == 0) im.add_primitive(polygon(rect(0, 0, 4, 4)));
        }));
        std::unique_ptr<QORPixelRow> row(new_rgba_pixelrow(2, 4));
        for (int y = 0; y < 4; ++y) {
            row->clear();
            d.render_row(*row);
            if (y == 3) {
                EXPECT_EQ(reinterpret_cast<uint16_t*>(row->pixel(0))[3], 0);
            }
        }
        EXPECT_EQ(static_cast<ListImager&>(im).primitive_count(), 0u);
    }
}

}  // namespace

namespace {
// A matte keeping every pixel of rows up to 16 wide.
class KeepingMatte : public ImagerMatte {
public:
    KeepingMatte() : row_(new_pixelrow(1, 1, 16, nullptr)) {
        for (uint32_t x = 0; x < 16; ++x) row_->pixel(x)[0] = 255;
    }
    const QORPixelRow* matte_row(int) const override { return row_.get(); }

private:
    std::unique_ptr<QORPixelRow> row_;
};
}  // namespace

// Flat quads join only the quad added just before them whose end edge
// (corners 1 and 2) they start on (corners 0 and 3), in its colour, opacity
// and matte, convex together; joined or not, the frame keeps its painting
// order and equals the frame of the quads apart (on whole pixels here).
TEST(AAImagerJoins, FlatQuadsJoinTheirNeighbourOnly) {
    KeepingMatte matte;
    const ColourValue red(1, 0, 0), blue(0, 0, 1);
    const std::vector<Vector2> a = rect(2, 2, 8, 6), b = rect(8, 2, 12, 6), c = rect(12, 2, 14, 6);
    auto quad = [](const std::vector<Vector2>& q, ColourValue colour, double opacity = 1.0,
                   const ImagerMatte* m = nullptr) {
        QuadPrimitive* p = flat_quad(q, colour, opacity);
        p->matte = m;
        p->invert = m ? 0 : 1;
        return p;
    };
    struct Case {
        const char* name;
        std::function<void(ImagerDriver&)> add;
        size_t primitives;
    } cases[] = {
        {"a run of three", [&](ImagerDriver& d) { d.add_primitive(quad(a, red)); d.add_primitive(quad(b, red)); d.add_primitive(quad(c, red)); }, 1},
        {"another colour", [&](ImagerDriver& d) { d.add_primitive(quad(a, red)); d.add_primitive(quad(b, blue)); }, 2},
        {"another opacity", [&](ImagerDriver& d) { d.add_primitive(quad(a, red)); d.add_primitive(quad(b, red, 0.5)); }, 2},
        {"another matte", [&](ImagerDriver& d) { d.add_primitive(quad(a, red)); d.add_primitive(quad(b, red, 1.0, &matte)); }, 2},
        {"both under one matte", [&](ImagerDriver& d) { d.add_primitive(quad(a, red, 1.0, &matte)); d.add_primitive(quad(b, red, 1.0, &matte)); }, 1},
        {"a turn inwards",
         [&](ImagerDriver& d) {
             d.add_primitive(quad(a, red));
             d.add_primitive(quad({Vector2(8, 2), Vector2(12, 0), Vector2(12, 6), Vector2(8, 6)}, red));
         },
         2},
        {"an edge not shared", [&](ImagerDriver& d) { d.add_primitive(quad(a, red)); d.add_primitive(quad(rect(8, 3, 12, 6), red)); }, 2},
        {"the edge the other way", [&](ImagerDriver& d) { d.add_primitive(quad(b, red)); d.add_primitive(quad(a, red)); }, 2},
        {"a fill between",
         [&](ImagerDriver& d) {
             d.add_primitive(quad(a, red));
             d.add_primitive(polygon(rect(6, 3, 10, 5), false, blue));
             d.add_primitive(quad(b, red));
         },
         3},
        {"a fill after",
         [&](ImagerDriver& d) {
             d.add_primitive(quad(a, red));
             d.add_primitive(quad(b, red));
             d.add_primitive(polygon(rect(6, 3, 10, 5), false, blue));
         },
         2},
    };
    for (const Case& t : cases) {
        size_t primitives = 0;
        const Frame joined = render(16, 8, true, true, [&](ImagerDriver& d) {
            t.add(d);
            primitives = static_cast<AAImager&>(d.imager()).primitive_count();
        });
        const Frame apart = render(16, 8, true, true, [&](ImagerDriver& d) {
            static_cast<AAImager&>(d.imager()).set_join_flat_quads(false);
            t.add(d);
        });
        EXPECT_EQ(primitives, t.primitives) << t.name;
        EXPECT_TRUE(same_frames(joined, apart)) << t.name;
        EXPECT_GT(joined.alpha(9, 4), 0.4) << t.name;
    }
}
