// Coverage against independent references over random simple polygons: the
// exact area of the polygon inside each pixel (clipped in double), and for the
// point-sampled imager the point-in-polygon test at pixel centres.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <random>
#include <string>

#include "AAImager.h"
#include "FlatPolygonPrimitive.h"
#include "ImagerTestSupport.h"

using namespace imager_test;

namespace {

struct P {
    double x, y;
};

// Sutherland-Hodgman against one half-plane: keep where keep(p) >= 0.
template <class F>
std::vector<P> clip(const std::vector<P>& in, F side) {
    std::vector<P> out;
    for (size_t i = 0; i < in.size(); ++i) {
        const P a = in[i], b = in[(i + 1) % in.size()];
        const double da = side(a), db = side(b);
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            const double t = da / (da - db);
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}

double area(const std::vector<P>& p) {
    double s = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const P a = p[i], b = p[(i + 1) % p.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return std::fabs(s) / 2;
}

double pixel_area(const std::vector<P>& poly, int px, int py) {
    std::vector<P> c = clip(poly, [&](P p) { return p.x - px; });
    c = clip(c, [&](P p) { return px + 1 - p.x; });
    c = clip(c, [&](P p) { return p.y - py; });
    c = clip(c, [&](P p) { return py + 1 - p.y; });
    return c.size() < 3 ? 0.0 : area(c);
}

// A star-shaped polygon about a random centre: simple, so both rules agree.
std::vector<P> random_polygon(std::mt19937& rng, int w, int h) {
    std::uniform_real_distribution<double> u(0, 1);
    const double cx = u(rng) * w, cy = u(rng) * h, r = 3 + u(rng) * 0.4 * std::min(w, h);
    const int n = 3 + static_cast<int>(u(rng) * 12);
    std::vector<P> poly;
    for (const Vector2& v : random_star(rng, cx, cy, r, n)) poly.push_back({v.x, v.y});
    return poly;
}

std::vector<Vector2> vectors(const std::vector<P>& p) {
    std::vector<Vector2> v;
    for (const P& q : p) v.push_back(Vector2(q.x, q.y));
    return v;
}

namespace {

double perimeter(const std::vector<P>& poly) {
    double l = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P a = poly[i], b = poly[(i + 1) % poly.size()];
        l += std::hypot(b.x - a.x, b.y - a.y);
    }
    return l;
}

// A rendered frame's coverage beside the polygon's exact area in each pixel.
struct AreaMiss {
    double sum = 0, ref_sum = 0, worst = 0;
};

AreaMiss area_miss(const Frame& f, const std::vector<P>& poly, int w, int h) {
    AreaMiss m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double ref = pixel_area(poly, x, y);
            m.sum += f.alpha(x, y);
            m.ref_sum += ref;
            m.worst = std::max(m.worst, std::fabs(f.alpha(x, y) - ref));
        }
    return m;
}

// The points mirrored across the frame's middle: in x for bit 0 of mirror, in y
// for bit 1.
std::vector<P> mirrored(const std::vector<P>& points, int mirror, int w, int h) {
    std::vector<P> out;
    for (const P& p : points) out.push_back({mirror & 1 ? w - p.x : p.x, mirror & 2 ? h - p.y : p.y});
    return out;
}

struct NamedQuad {
    const char* name;
    std::vector<P> quad;
};

// Each quad mirrored four ways (corners reversed where a mirror turns them
// anticlockwise), flat and shaded, at each depth asked, against the exact area.
void expect_quads_match_area(const std::vector<NamedQuad>& cases, int w, int h, std::initializer_list<bool> depths) {
    const ColourValue cs[4] = {ColourValue(1, 0, 0), ColourValue(0, 1, 0), ColourValue(0, 0, 1), ColourValue(1, 1, 1)};
    const OpacityValue os[4] = {OpacityValue(1), OpacityValue(1), OpacityValue(1), OpacityValue(1)};
    for (const NamedQuad& c : cases)
        for (int mirror = 0; mirror < 4; ++mirror)
            for (int kind : {kFlatQuad, kShadedQuad})
                for (bool sixteen : depths) {
                    std::vector<P> quad = mirrored(c.quad, mirror, w, h);
                    if (mirror == 1 || mirror == 2) std::reverse(quad.begin(), quad.end());
                    const std::vector<Vector2> v = vectors(quad);
                    Frame f = render(w, h, true, sixteen, [&](ImagerDriver& d) { d.add_primitive(new QuadPrimitive(kind, v.data(), cs, os)); });
                    const AreaMiss m = area_miss(f, quad, w, h);
                    const std::string what = std::string(c.name) + " mirror " + std::to_string(mirror) + " kind " + std::to_string(kind) +
                                             " 16 " + std::to_string(sixteen);
                    EXPECT_NEAR(m.sum, m.ref_sum, perimeter(quad) / 8 + 0.1) << what;
                    EXPECT_LT(m.worst, 0.27) << what;
                }
}

}  // namespace

TEST(ReferenceCoverage, AntiAliasedMatchesExactArea) {
    std::mt19937 rng(20261216);
    // The wider frame's outlines span more than one 64-column word of a row.
    struct Size {
        int w, h, rounds;
    } sizes[] = {{40, 30, 60}, {170, 130, 10}};
    for (const Size& size : sizes) {
        const int w = size.w, h = size.h;
        for (int round = 0; round < size.rounds; ++round) {
            const std::vector<P> poly = random_polygon(rng, w, h);
            const double edge = perimeter(poly);
            for (bool nz : {false, true})
                for (bool sixteen : {true, false}) {
                    Frame f = render(w, h, true, sixteen, [&](ImagerDriver& d) { d.add_primitive(polygon(vectors(poly), nz)); });
                    const AreaMiss m = area_miss(f, poly, w, h);
                    EXPECT_NEAR(m.sum, m.ref_sum, edge / 8) << "round " << round << " nz " << nz << " 16 " << sixteen;
                    // One pixel's samples miss its exact area by at most about two sample rows.
                    EXPECT_LT(m.worst, 0.27) << "round " << round << " nz " << nz << " 16 " << sixteen;
                }
        }
    }
}

// A convex quadrilateral, clockwise on the screen: a rotated rectangle or
// four points at increasing angles about a centre, on the 1/256 grid.
std::vector<P> random_quad(std::mt19937& rng, int w, int h) {
    std::uniform_real_distribution<double> u(0, 1);
    const double cx = u(rng) * w, cy = u(rng) * h;
    std::vector<P> q;
    if (u(rng) < 0.5) {
        const double a = u(rng) * 2 * M_PI, l = 0.3 + u(rng) * 20, t = 0.3 + u(rng) * 6;
        const double dx = std::cos(a), dy = std::sin(a);
        q = {{cx, cy}, {cx + dx * l, cy + dy * l}, {cx + dx * l - dy * t, cy + dy * l + dx * t}, {cx - dy * t, cy + dx * t}};
    } else {
        const double a0 = u(rng) * 2 * M_PI;
        for (int i = 0; i < 4; ++i) {
            const double a = a0 + (i + 0.8 * u(rng)) * M_PI / 2, r = 1 + u(rng) * 12;
            q.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
    }
    for (P& p : q) p = {std::round(p.x * 256) / 256, std::round(p.y * 256) / 256};
    for (int i = 0; i < 4; ++i) {
        const P a = q[size_t(i)], b = q[size_t((i + 1) % 4)], c = q[size_t((i + 2) % 4)];
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) < 0) return random_quad(rng, w, h);  // not convex
    }
    return q;
}

TEST(ReferenceCoverage, QuadsMatchExactArea) {
    std::mt19937 rng(16122026);
    const int w = 40, h = 30;
    for (int round = 0; round < 200; ++round) {
        const std::vector<P> quad = random_quad(rng, w, h);
        Frame f = render(w, h, true, true, [&](ImagerDriver& d) { d.add_primitive(flat_quad(vectors(quad))); });
        const AreaMiss m = area_miss(f, quad, w, h);
        EXPECT_NEAR(m.sum, m.ref_sum, perimeter(quad) / 8 + 0.1) << "round " << round;
        EXPECT_LT(m.worst, 0.27) << "round " << round;
    }
}

// Quads with an edge whose cell in a corner's row runs top to bottom, a
// crossing of the row within half a unit (1/512 pixel) of a column side and
// the side crossings off the row: the row keeps the chain's cell. Mirrored
// either way (corners reversed to stay clockwise), the edge lies on the
// other chain, or leads to the bottom corner.
TEST(ReferenceCoverage, EdgeHalfAUnitFromACellSideKeepsItsRow) {
    expect_quads_match_area(
        {
            {"left chain from a column's left side", {{4.0, 0.3}, {6.5, 2.0}, {4.5, 3.7}, {3.995, 3.0}}},
            {"right chain from a column's right side", {{5.0, 0.3}, {4.995, 3.0}, {4.5, 3.7}, {2.5, 2.0}}},
            {"corner on a row line", {{4.0, 1.0}, {6.5, 2.7}, {4.5, 4.4}, {3.995, 3.7}}},
            {"leaning the other way", {{4.0, 0.3}, {6.5, 2.0}, {4.5, 3.7}, {4.005, 3.0}}},
            // No corner on a side: a steep edge leaves column 2 through row 3's
            // bottom a tenth of a unit short of the cell's corner, its side
            // crossing below the row.
            {"steep edge by a cell's corner", {{8.0, 2.8}, {8.0, 4.5}, {3.0, 1028 / 256.0}, {763 / 256.0, 772 / 256.0}}},
        },
        11, 6, {true});
}

// Quads with a corner on a column's left side one unit above a row's bottom,
// whose next edge leaves it leftwards and crosses the row's bottom within half
// a unit of the corner: that edge's cell lies left of the side, the column
// right of it keeps only what the quad covers. Mirrored either way.
TEST(ReferenceCoverage, EdgeRoundingBackOntoACornerOnASideKeepsItsColumn) {
    expect_quads_match_area(
        {
            {"sliver along a row line", {{2.0, 1279 / 256.0}, {7.0, 1279 / 256.0}, {1791 / 256.0, 1281 / 256.0}, {2.0, 1281 / 256.0}}},
            {"steep edge below the corner", {{1282 / 256.0, 383 / 256.0}, {7.0, 1279 / 256.0}, {6.0, 1791 / 256.0}, {1026 / 256.0, 1918 / 256.0}}},
        },
        12, 10, {true, false});
}

// Winding at a point, with the half-open rule on y.
int winding(const std::vector<P>& poly, double x, double y) {
    int wn = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P a = poly[i], b = poly[(i + 1) % poly.size()];
        if ((a.y <= y) == (b.y <= y)) continue;
        const double xc = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        if (xc < x) wn += b.y > a.y ? 1 : -1;
    }
    return wn;
}

// How far the centre lies from the nearest crossing of its row, in pixels.
double crossing_distance(const std::vector<P>& poly, double x, double y) {
    double best = 1e9;
    for (size_t i = 0; i < poly.size(); ++i) {
        const P a = poly[i], b = poly[(i + 1) % poly.size()];
        if (std::min(a.y, b.y) - 0.01 > y || std::max(a.y, b.y) + 0.01 < y) continue;
        if (std::fabs(std::fabs(a.y - y) - 0) < 0.01 || std::fabs(b.y - y) < 0.01) return 0;
        const double xc = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
        best = std::min(best, std::fabs(xc - x));
    }
    return best;
}

TEST(ReferenceCoverage, PointSampledMatchesPointInPolygon) {
    std::mt19937 rng(1216);
    const int w = 40, h = 30;
    int mismatches = 0, unclear = 0;
    for (int round = 0; round < 60; ++round) {
        const std::vector<P> poly = random_polygon(rng, w, h);
        for (bool nz : {false, true}) {
            Frame f = render(w, h, false, true, [&](ImagerDriver& d) { d.add_primitive(polygon(vectors(poly), nz)); });
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool in = winding(poly, x + 0.5, y + 0.5) != 0;
                    if ((f.at(x, y).alpha != 0) == in) continue;
                    // Only a centre on an edge or a vertex may go either way.
                    if (crossing_distance(poly, x + 0.5, y + 0.5) < 0.01) {
                        ++unclear;
                        continue;
                    }
                    ++mismatches;
                    ADD_FAILURE() << "round " << round << " pixel " << x << "," << y << " nz " << nz;
                }
        }
    }
    EXPECT_EQ(mismatches, 0);
    RecordProperty("unclear", unclear);
}


// Fills with a steep edge from a cell's corner whose crossing of the corner's
// row lies exactly half a unit left of the column's side: both of the row's
// ends round onto the side, and the row keeps the edge's cell in the column
// to the left. Each outline mirrored either way, both rules, 8 and 16 bits.
TEST(ReferenceCoverage, FillEdgeHalfAUnitLeftOfACornerKeepsItsRow) {
    struct Case {
        const char* name;
        std::vector<P> poly;
    } cases[] = {
        {"edge leaving the corner downwards", {{4.99609375, 6}, {3.87109375, 3.51171875}, {4.57421875, 3.05859375}, {5, 4}}},
        {"two such edges", {{7, 1829 / 256.0}, {5, 4}, {5.99609375, 3}, {6, 1}, {9, 2.953125}}},
        {"edge beside a near-horizontal one", {{7, 5.99609375}, {8.046875, 9}, {10, 6.00390625}, {9.99609375, 6}, {10, 4}, {9, 4.6875}}},
        {"the row's other cells filled", {{4.99609375, 8}, {5.24609375, 8}, {7.00390625, 7}, {6.99609375, 4}, {6, 5}, {4, 5.29296875}, {5, 6}}},
    };
    const int w = 12, h = 10;
    for (const Case& c : cases)
        for (int mirror = 0; mirror < 4; ++mirror) {
            const std::vector<P> poly = mirrored(c.poly, mirror, w, h);
            for (bool nz : {false, true})
                for (bool sixteen : {true, false}) {
                    Frame f = render(w, h, true, sixteen, [&](ImagerDriver& d) { d.add_primitive(polygon(vectors(poly), nz)); });
                    const AreaMiss m = area_miss(f, poly, w, h);
                    const std::string what = std::string(c.name) + " mirror " + std::to_string(mirror) + " nz " +
                                             std::to_string(nz) + " 16 " + std::to_string(sixteen);
                    EXPECT_NEAR(m.sum, m.ref_sum, perimeter(poly) / 8) << what;
                    EXPECT_LT(m.worst, 0.27) << what;
                }
        }
}

}  // namespace

namespace {
// A convex polygon cut into quads by chords across it, each quad's corners 0
// and 3 its neighbour's 1 and 2, as a round cap's steps come: the points of
// a half disc of radius r about (cx, cy) turned by a, its chords parallel to
// the diameter at fractions sin(u * pi / 2) of the radius along it, u
// stepping by step to 1 (the last step short), the last chord the tip.
std::vector<std::vector<P>> cap_steps(double cx, double cy, double r, double a, double step) {
    std::vector<std::vector<P>> quads;
    const double dx = std::cos(a), dy = std::sin(a);
    auto at = [&](double along, double across) { return P{cx + dx * along - dy * across, cy + dy * along + dx * across}; };
    for (double u = 0, i = 1; u < 1; ++i) {
        const double next = std::min(1.0, i * step);
        const double s0 = std::sin(u * M_PI / 2), s1 = std::sin(next * M_PI / 2);
        const double h0 = r * std::sqrt(std::max(0.0, 1 - s0 * s0)), h1 = r * std::sqrt(std::max(0.0, 1 - s1 * s1));
        quads.push_back({at(-h0, r * s0), at(-h1, r * s1), at(h1, r * s1), at(h0, r * s0)});
        u = next;
    }
    return quads;
}
}  // namespace

// The steps of round caps joined into one polygon: as near the exact area as
// the quads apart, the last step short or not (a polygon's corners that near
// each other, rounded, cut into it).
TEST(ReferenceCoverage, JoinedCapStepsMatchExactAreaAsTheirQuads) {
    std::mt19937 rng(19122026);
    std::uniform_real_distribution<double> u(0, 1);
    const int w = 40, h = 30;
    for (int round = 0; round < 200; ++round) {
        // Some smaller than the corners a polygon keeps apart: it keeps a corner or two.
        const double r = round % 10 == 9 ? 0.01 + u(rng) * 0.02 : 0.5 + u(rng) * 12;
        // Most with a last step of a hundredth or less, some thousandths of a pixel long.
        // Past eleven steps, the corners fill a polygon and the next starts.
        const int steps = 1 + static_cast<int>(u(rng) * 14);
        const bool plain = round % 4 == 0;
        const double step = 1.0 / (plain ? steps : steps + 0.01 * u(rng));
        const auto quads = cap_steps(5 + u(rng) * 30, 5 + u(rng) * 20, r, u(rng) * 2 * M_PI, step);
        std::vector<P> outline;
        for (const auto& q : quads) outline.push_back(q[0]);
        outline.push_back(quads.back()[1]);
        outline.push_back(quads.back()[2]);
        for (size_t i = quads.size(); i-- > 0;) outline.push_back(quads[i][3]);
        size_t primitives = 0;
        auto add = [&](bool join) {
            return [&, join](ImagerDriver& d) {
                auto& imager = static_cast<AAImager&>(d.imager());
                imager.set_join_flat_quads(join);
                // Clockwise on the screen, as the bands make them.
                for (std::vector<P> c : quads) {
                    double s = 0;
                    for (size_t i = 0; i < 4; ++i) s += c[i].x * c[(i + 1) % 4].y - c[(i + 1) % 4].x * c[i].y;
                    if (s < 0) std::reverse(c.begin(), c.end());
                    d.add_primitive(flat_quad(vectors(c)));
                }
                if (join) primitives = imager.primitive_count();
            };
        };
        const Frame joined = render(w, h, true, true, add(true)), apart = render(w, h, true, true, add(false));
        // Steps of a whole fraction join up; a short last step may turn back by a rounding.
        const size_t most = FlatPolygonPrimitive::kMostCorners / 2 - 1;
        if (plain) {
            EXPECT_EQ(primitives, (quads.size() + most - 1) / most) << "round " << round;
        }
        const AreaMiss m = area_miss(joined, outline, w, h), a = area_miss(apart, outline, w, h);
        EXPECT_NEAR(m.sum, m.ref_sum, perimeter(outline) / 8 + 0.1) << "round " << round;
        // Within four samples of the quads' worst pixel.
        EXPECT_LT(m.worst, a.worst + 4.0 / 64) << "round " << round;
    }
}
