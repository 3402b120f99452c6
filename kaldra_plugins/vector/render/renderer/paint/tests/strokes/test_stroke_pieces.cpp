#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "CapturedStderr.h"
#include "StrokeFixtures.h"

using namespace stroketest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Kinds in order: 'C' cap, 'K' corner, 'S' segment.
std::string sequence(const StrokePieceList& pieces) {
    std::string s;
    for (const auto& p : pieces) s += p->kind() == kStrokePiece0 ? 'C' : p->kind() == kStrokePiece1 ? 'K' : 'S';
    return s;
}

TEST(StrokeSplit, PieceSequences) {
    const std::vector<Vector2> line{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        const char* name;
        std::vector<BeadSpec> beads;
        StrokeOptions options;
        bool closed_curve;
        const char* expected;
    } cases[] = {
        {"two beads on one segment, butt caps", {{0, 0.2}, {0, 0.8}}, {}, false, "S"},
        {"round caps", {{0, 0.2}, {0, 0.8}}, {1, 1}, false, "CSC"},
        {"projecting start cap only", {{0, 0.2}, {0, 0.8}}, {2, 0}, false, "CS"},
        {"across two sharp knots", {{0, 0.5}, {2, 0.5}}, {}, false, "SKSKS"},
        {"butt corners", {{0, 0.5}, {2, 0.5}}, {0, 0, Stroke::kButtCorner}, false, "SSS"},
        {"italic passes corners", {{0, 0.5}, {2, 0.5}}, {0, 0, Stroke::kMiter, false, true}, false, "SSS"},
        {"closed, one bead, three knots", {{0, 0.5}}, {0, 0, Stroke::kBevel, true}, true, "SKSKSKS"},
        {"closed flag on an open curve keeps caps", {{0, 0.2}, {0, 0.8}}, {1, 1, 0, true}, false, "CSC"},
    };
    for (const Case& c : cases) {
        std::vector<Vector2> pts = line;
        if (c.closed_curve) pts.pop_back();
        StrokedCurve sc(pts, c.beads, c.options, c.closed_curve);
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        EXPECT_EQ(sequence(pieces), c.expected) << c.name;
    }
}

// Pieces are lent by the imager's pool, more than a slab's worth at once on a
// long zigzag, and every one goes back whether the caller drops it or the
// imager decomposes it.
TEST(StrokeSplit, PiecesComeFromTheImagersPoolAndGoBack) {
    struct Case {
        const char* name;
        int knots;
        size_t pieces;
    } cases[] = {
        {"caps and one segment", 2, 3},
        {"zigzag past a slab", 14, 27},
    };
    for (const Case& c : cases) {
        std::vector<Vector2> zigzag;
        for (int i = 0; i < c.knots; ++i) zigzag.emplace_back(4.0 * i, i % 2 ? 8.0 : 0.0);
        StrokedCurve sc(zigzag, {{0, 0.5}, {c.knots - 2, 0.5}}, {1, 1, Stroke::kBevel});
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(pieces.size(), c.pieces) << c.name;
        SlotPool* pool = im.piece_pool(sizeof(SegmentPiece));
        ASSERT_NE(pool, nullptr) << c.name;
        EXPECT_EQ(pool->blocks_out(), c.pieces) << c.name;
        pieces.clear();
        EXPECT_EQ(pool->blocks_out(), 0u) << c.name;
        sc.stroke->image(im);
        EXPECT_EQ(pool->blocks_out(), 0u) << c.name;
        EXPECT_GT(im.primitive_count(), 0u) << c.name;
    }
}

// A cap is culled when its edge and tip points, mapped through the view, all
// lie past one edge of the image: the caps of a stroke from x = 1.04 to 8.96,
// 2 wide, reach 1 beyond their beads.
TEST(StrokeSplit, CapsAreCulledByTheirMappedPoints) {
    struct Case {
        const char* name;
        double dx, dy;  // the view's shift
        bool start_culled, end_culled;
    } cases[] = {
        {"inside", 0, 5, false, false},
        {"wholly left", -20, 5, true, true},
        {"start cap past the left edge", -2.5, 5, true, false},
        {"end cap's tips alone inside", -9.5, 5, true, false},
        {"wholly above", 0, -1.5, true, true},
        {"wholly right", 70, 5, true, true},
    };
    for (const Case& c : cases) {
        StrokedCurve sc({{0, 0}, {10, 0}}, {{0, 0.2}, {0, 0.8}}, {1, 1});
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(sequence(pieces), "CSC") << c.name;
        im.set_view_matrix(Matrix33(1, 0, c.dx, 0, 1, c.dy, 0, 0, 1));
        EXPECT_EQ(pieces.front()->is_culled(im), c.start_culled) << c.name;
        EXPECT_EQ(pieces.back()->is_culled(im), c.end_culled) << c.name;
    }
}

// A segment whose flattening has no finite length keeps neither flattening nor
// table, so it is empty and never asked for sections it has no lines for. A
// bead at a knot ends the segment before it with a piece of no span, its point
// and slope taken once: of no length where the curve is finite, of a length
// that is not a number where the segment it starts is not.
TEST(StrokeSplit, SegmentsWithoutAFiniteLengthAreEmpty) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        std::vector<BeadSpec> beads;
        const char* sequence;
        bool empty, nan_length;  // the last piece's
    } cases[] = {
        {"finite", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{0, 0.2}, {0, 0.8}}, "S", false, false},
        {"not-a-number end knot", {{0, 0}, {nan, 0}, {10, 10}, {0, 10}}, {{0, 0.2}, {0, 0.8}}, "S", true, true},
        {"no span at a knot", {{0, 0}, {10, 0}, {10, 10}}, {{0, 0.5}, {1, 0.0}}, "SKS", true, false},
        {"no span before not-a-number", {{0, 0}, {10, 0}, {nan, 10}}, {{0, 0.5}, {1, 0.0}}, "SKS", true, true},
    };
    for (const Case& c : cases) {
        StrokedCurve sc(c.points, c.beads);
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(sequence(pieces), c.sequence) << c.name;
        const StrokePiece& last = *pieces.back();
        EXPECT_EQ(last.is_empty(), c.empty) << c.name;
        EXPECT_EQ(std::isnan(last.length), c.nan_length) << c.name << " " << last.length;
        if (c.empty && !c.nan_length) {
            EXPECT_EQ(last.length, 0.0) << c.name;
        }
    }
}

// A segment piece's sections run across the curve from its point at the
// piece's first bead to its point at the last: handles on their points make
// the line from x = 0 to 10 reach x = 1.04 at 0.2 and 8.96 at 0.8.
TEST(StrokeSplit, SegmentSectionsStartAndEndOnTheCurveAtTheirBeads) {
    struct Case {
        const char* name;
        std::vector<BeadSpec> beads;
        double x0, x1;  // the middles of the first and last sections
    } cases[] = {
        {"whole segment", {{0, 0.0}, {0, 1.0}}, 0.0, 10.0},
        {"inner part", {{0, 0.2}, {0, 0.8}}, 1.04, 8.96},
        {"from the start", {{0, 0.0}, {0, 0.8}}, 0.0, 8.96},
        {"to the end", {{0, 0.2}, {0, 1.0}}, 1.04, 10.0},
    };
    for (const Case& c : cases) {
        StrokedCurve sc({{0, 0}, {10, 0}}, c.beads);
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(sequence(pieces), "S") << c.name;
        Vector2 first, second;
        pieces[0]->first_section(im, first, second);
        EXPECT_NEAR((first.x + second.x) / 2, c.x0, 1e-9) << c.name;
        EXPECT_NEAR((first.y + second.y) / 2, 0.0, 1e-9) << c.name;
        for (int n = 0; n < 10000 && pieces[0]->next_section(im, first, second) < 1.0; ++n) {
        }
        EXPECT_NEAR((first.x + second.x) / 2, c.x1, 1e-9) << c.name;
        EXPECT_NEAR((first.y + second.y) / 2, 0.0, 1e-9) << c.name;
    }
}

// A straight segment flattens into one piece: its walk steps within it only
// where an edge curves, a width changing between its beads, on either edge.
TEST(StrokeSplit, StraightSegmentsStepWithinOnlyWhereAnEdgeCurves) {
    struct Case {
        const char* name;
        std::vector<BeadSpec> beads;
        bool steps_within;
    } cases[] = {
        {"constant widths", {{0, 0.0, -1, 1}, {0, 1.0, -1, 1}}, false},
        {"both edges widening", {{0, 0.0, -1, 1}, {0, 1.0, -40, 40}}, true},
        {"first edge widening", {{0, 0.0, -1, 1}, {0, 1.0, -40, 1}}, true},
        {"second edge widening", {{0, 0.0, -1, 1}, {0, 1.0, -1, 40}}, true},
    };
    for (const Case& c : cases) {
        StrokedCurve sc({{0, 0}, {100, 0}}, c.beads);
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(sequence(pieces), "S") << c.name;
        Vector2 first, second;
        pieces[0]->first_section(im, first, second);
        int steps = 1;
        while (steps < 10000 && pieces[0]->next_section(im, first, second) < 1.0) ++steps;
        EXPECT_EQ(steps > 1, c.steps_within) << c.name << ": " << steps << " steps";
    }
}

// A cap sweeps from its bead's edge out to half the width beyond the bead,
// away from the stroke: the start cap's sections begin out there, the end
// cap's end there. The stroke runs from x = 1.04 to 8.96, 2 wide.
TEST(StrokeSplit, CapsReachHalfTheWidthPastTheirBeads) {
    struct Case {
        const char* name;
        StrokeOptions options;
        double start_x, end_x;  // the middles of the start cap's first and the end cap's last sections
    } cases[] = {
        {"projecting", {2, 2}, 0.04, 9.96},
        {"round", {1, 1}, 0.04, 9.96},
    };
    for (const Case& c : cases) {
        StrokedCurve sc({{0, 0}, {10, 0}}, {{0, 0.2}, {0, 0.8}}, c.options);
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(sequence(pieces), "CSC") << c.name;
        Vector2 first, second;
        pieces.front()->first_section(im, first, second);
        EXPECT_NEAR((first.x + second.x) / 2, c.start_x, 1e-9) << c.name;
        pieces.back()->first_section(im, first, second);
        for (int n = 0; n < 10000 && pieces.back()->next_section(im, first, second) < 1.0; ++n) {
        }
        EXPECT_NEAR((first.x + second.x) / 2, c.end_x, 1e-9) << c.name;
        EXPECT_NEAR((first.y + second.y) / 2, 0.0, 1e-9) << c.name;
    }
}

TEST(StrokeSplit, ClosedStrokeRunsFromTheBeadAroundToIt) {
    StrokedCurve sc({{0, 0}, {10, 0}, {10, 10}}, {{0, 0.5}}, {0, 0, Stroke::kBevel, true}, true);
    NullImager im;
    StrokeRenderContext ctx;
    StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
    ASSERT_EQ(pieces.size(), 7u);
    auto* first = dynamic_cast<SegmentPiece*>(pieces[0].get());
    auto* last = dynamic_cast<SegmentPiece*>(pieces[6].get());
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first->t0(), 0.5);
    EXPECT_EQ(first->t1(), 1.0);
    EXPECT_EQ(last->t0(), 0.0);
    EXPECT_EQ(last->t1(), 0.5);
    EXPECT_EQ(first->knot(), last->knot());
    const Knot* corners[3] = {painttest::knot_of(*sc.curve, 1), painttest::knot_of(*sc.curve, 2),
                              painttest::knot_of(*sc.curve, 0)};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(dynamic_cast<CornerPiece*>(pieces[size_t(1 + 2 * i)].get())->knot(), corners[i]);
}

TEST(StrokeSplit, BrokenWalksReportAndMakeNoPieces) {
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        std::vector<BeadSpec> beads;
        const char* message;
    } cases[] = {
        // Backward from the first knot: there is no knot before it.
        {"runs off the start", {{0, 0}, {10, 0}}, {{0, 0.5}, {0, 0.8}}, "Bad stroke or curve.\n"},
        // Forward from the middle knot past the end, never meeting the bead on the first.
        {"never meets its bead", {{0, 0}, {10, 0}, {20, 0}}, {{1, 0.5}, {0, 0.5}}, "Missing bead!\n"},
    };
    for (const Case& c : cases) {
        StrokedCurve sc(c.points, c.beads);
        sc.stroke->set_flag(paint_flags::kForward, !sc.stroke->forward());
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces;
        bool ok = true;
        const std::string err = stderr_of([&] { ok = split_stroke(*sc.stroke, im, ctx, pieces); });
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(pieces.empty()) << c.name;
        ASSERT_GE(err.size(), std::string(c.message).size()) << c.name;
        EXPECT_EQ(err.substr(err.size() - std::string(c.message).size()), c.message) << c.name;
        EXPECT_NE(err.find("kaldra_plugins/vector/render/renderer/paint/src/StrokePieces("), std::string::npos) << err;
    }
}

// Each kind of piece walks its own sections directly: every piece of every
// kind gives the quads, to the bit and in order, that the walk through the
// virtual sections gives. Curved segments, caps of both kinds, every corner,
// italic pens and colour profiles, at a scale that takes many sections.
TEST(StrokeWalks, EachPieceWalksAsTheGeneralWalk) {
    struct Case {
        const char* name;
        std::vector<BeadSpec> beads;
        StrokeOptions options;
        bool profiles;
        const char* sequence;
    } cases[] = {
        {"round caps", {{0, 0.1, -1, 1}, {1, 0.9, -2, 3}}, {1, 1}, false, "CSKSC"},
        {"projecting caps", {{0, 0.1}, {1, 0.9}}, {2, 2}, false, "CSKSC"},
        {"round corner", {{0, 0.5, -1, 2}, {2, 0.5, -3, 1}}, {0, 0, Stroke::kRoundCorner}, false, "SKSS"},
        {"bevel corner", {{0, 0.5}, {2, 0.5}}, {0, 0, Stroke::kBevel}, true, "SKSS"},
        {"miter corner", {{0, 0.5, -0.5, 0.5}, {2, 0.5, -0.5, 0.5}}, {0, 0, Stroke::kMiter}, false, "SKSS"},
        {"italic", {{0, 0.5}, {2, 0.5}}, {1, 1, Stroke::kRoundCorner, false, true}, true, "CSSSC"},
        {"colour profiles", {{0, 0.0, -2, 2}, {1, 0.5, -1, 3}, {2, 1.0, -2, 2}}, {1, 2}, true, "CSKSSSC"},
    };
    for (const Case& c : cases) {
        // Two curved segments and one straight, with a sharp knot between the first two and a smooth one after.
        const auto strokes = [&c](painttest::CurveSet& curves) {
            auto* curve = new SetSquidge;
            curve->append(curve->make_knot(Vector2(0, 0), Vector2(0, 0), Vector2(4, 6)));
            curve->append(curve->make_knot(Vector2(10, 2)));
            curve->append(curve->make_knot(Vector2(14, 12), Vector2(18, 10), Vector2(14, 12)));
            curve->append(curve->make_knot(Vector2(4, 14)));
            curves.set->add_squidge(curve);
            auto stroke = std::make_unique<Stroke>();
            int n = 0;
            for (const BeadSpec& b : c.beads) {
                auto* sb = new StrokeBead(painttest::bead_on(*curve, b.knot, b.t));
                stroke->add_bead(sb);
                sb->set_left(b.left);
                sb->set_right(b.right);
                if (c.profiles) {
                    const double bp[] = {0.0, 0.3 + 0.2 * n, 1.0};
                    const ColourRegion regions[] = {ColourRegion(ColourValue(1, 0, 0), ColourValue(0, 1, 0)),
                                                    ColourRegion(ColourValue(0, 0, 1), ColourValue(0.5, 0.5, n))};
                    sb->set_colour_profile(ColourLProfile(2, bp, regions));
                }
                ++n;
            }
            stroke->set_field(paint_flags::kStartCapShift, c.options.start_cap);
            stroke->set_field(paint_flags::kEndCapShift, c.options.end_cap);
            stroke->set_field(paint_flags::kCornerShift, static_cast<unsigned>(c.options.corner));
            if (c.options.italic) stroke->set_italic(true);
            return stroke;
        };
        painttest::CurveSet curves;
        std::unique_ptr<Stroke> stroke = strokes(curves);
        QuadRecorder own(4.0), general(4.0);
        StrokeRenderContext own_ctx, general_ctx;
        StrokePieceList own_pieces = prepared_pieces(*stroke, own, own_ctx);
        // The general pieces refresh every bead extent they take, where the
        // render's pieces take each bead's once.
        StrokePieceList general_pieces;
        ASSERT_TRUE(split_stroke(*stroke, general, general_ctx, general_pieces)) << c.name;
        for (auto& p : general_pieces) {
            general_ctx.extent_bead_count = 0;
            p->prepare(general);
        }
        ASSERT_EQ(own_pieces.size(), general_pieces.size()) << c.name;
        ASSERT_FALSE(own_pieces.empty()) << c.name;
        EXPECT_EQ(sequence(own_pieces), c.sequence) << c.name;
        for (size_t i = 0; i < own_pieces.size(); ++i) {
            own_pieces[i]->decompose(own);
            general_pieces[i]->StrokePiece::decompose(general);
            ASSERT_EQ(own.quads.size(), general.quads.size()) << c.name << " piece " << i;
        }
        EXPECT_GT(own.quads.size(), own_pieces.size()) << c.name;
        for (size_t q = 0; q < own.quads.size(); ++q) {
            EXPECT_EQ(own.quads[q], general.quads[q]) << c.name << " quad " << q;
        }
    }
}

// A segment's walk hands each straight stretch of its flattening the edge
// widths the stretch before ended with, where the halving takes them from the
// edge cubics: its sections must be the halving's samples of every stretch,
// each built afresh, at the widths the stroke's blend between its beads gives
// there. Wide strokes whose edges swing apart along a span and across a middle
// bead split some stretches and pass others whole; a width handed over wrong,
// at the first section, after a stretch that passed whole or after one that
// split, moves where the walk samples.
TEST(StrokeWalks, SegmentSectionsAreTheHalvingsOfItsFlattening) {
    struct Case {
        const char* name;
        Vector2 curve[4];
        std::vector<Extent> beads;  // keys spread evenly over the one segment
    } cases[] = {
        {"arch, one span", {{0, 0}, {0, 24}, {24, 24}, {24, 0}}, {{-4, 4, -0.5, 1}, {-5, 12, 0, 2}}},
        // Constant edges, the right one the wider: the turn test takes the wider.
        {"arch, constant edges", {{0, 0}, {0, 24}, {24, 24}, {24, 0}}, {{-4, 12, 0, 0}, {-4, 12, 0, 0}}},
        {"arch, narrowing to a middle bead", {{0, 0}, {0, 16}, {16, 16}, {16, 0}},
         {{-12, 4, 0, -2}, {-5, 1, 0, -1.5}, {-4, 11, -1, 1}}},
        {"s-bend, narrowing to a middle bead", {{0, 0}, {16, 0}, {0, 16}, {16, 16}},
         {{-2, 12, 1.5, 0.5}, {-3, 1, -0.5, 1.5}, {-2, 8, -1.5, 1.5}}},
    };
    constexpr double kScale = 8.0;
    const auto half = [](const Vector2& a, const Vector2& b) { return Vector2((a.x + b.x) * 0.5, (a.y + b.y) * 0.5); };
    for (const Case& c : cases) {
        painttest::CurveSet curves;
        auto* curve = new SetSquidge;
        curve->append(curve->make_knot(c.curve[0], c.curve[0], c.curve[1]));
        curve->append(curve->make_knot(c.curve[3], c.curve[2], c.curve[3]));
        curves.set->add_squidge(curve);
        Stroke stroke;
        const size_t n = c.beads.size();
        for (size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(n - 1);
            auto* b = new StrokeBead(painttest::bead_on(*curve, 0, t));
            stroke.add_bead(b);
            b->set_extent(c.beads[i]);
        }
        NullImager im(kScale);
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(stroke, im, ctx);
        ASSERT_EQ(pieces.size(), n - 1) << c.name;
        // The spans' sub-curves: the segment, or its halves by de Casteljau,
        // exact on these points.
        std::vector<std::array<Vector2, 4>> spans;
        if (n == 2) {
            spans.push_back({c.curve[0], c.curve[1], c.curve[2], c.curve[3]});
        } else {
            const Vector2 a = half(c.curve[0], c.curve[1]), b = half(c.curve[1], c.curve[2]),
                          d = half(c.curve[2], c.curve[3]), ab = half(a, b), bd = half(b, d), m = half(ab, bd);
            spans.push_back({c.curve[0], a, ab, m});
            spans.push_back({m, bd, d, c.curve[3]});
        }
        int split = 0, whole = 0;
        for (size_t j = 0; j < spans.size(); ++j) {
            const std::string name = std::string(c.name) + " span " + std::to_string(j);
            StrokeRenderContext ref_ctx;
            const CurveFlattener f(spans[j].data(), 1.0 / kScale, ref_ctx);
            ASSERT_GT(f.count(), 4) << name;
            const double h = f.total();
            const Extent &ea = c.beads[j], &eb = c.beads[j + 1];
            const WidthCubic left = WidthCubic::hermite(ea.left, h * ea.left_slope, eb.left, h * eb.left_slope);
            const WidthCubic right = WidthCubic::hermite(ea.right, h * ea.right_slope, eb.right, h * eb.right_slope);
            struct Section {
                double s;
                Vector2 first, second;
            };
            const auto section = [](double s, const CurvePoint& p, const CurvePoint& d, double l, double r) {
                // Across the travel, in the view's scale.
                return Section{s, Vector2(p.x + d.y * l, p.y - d.x * l) * kScale,
                               Vector2(p.x + d.y * r, p.y - d.x * r) * kScale};
            };
            std::vector<Section> want{section(0.0, f.point(0), f.direction(0), ea.left, ea.right)};
            StrokeLines lines(1.0 / kScale, ref_ctx);
            for (int i = 1; i < f.count(); ++i) {
                const CurvePoint pts[2] = {f.point(i - 1), f.point(i)}, dirs[2] = {f.direction(i - 1), f.direction(i)};
                const double t[2] = {f.fraction(i - 1), f.fraction(i)};
                lines.build_by_halving(pts, dirs, left, right, t);
                (lines.sample_count() > 1 ? split : whole)++;
                CurvePoint p, d;
                double s = 0.0, l = 0.0, r = 0.0;
                while (lines.next(p, d, s, l, r)) {
                    const Extent at(ea, eb, s, h);
                    want.push_back(section(s, p, d, at.left, at.right));
                }
            }
            std::vector<Section> got(1);
            pieces[j]->first_section(im, got[0].first, got[0].second);
            for (double s = 0.0; s < 1.0 && got.size() < 10000;) {
                Section next;
                next.s = s = pieces[j]->next_section(im, next.first, next.second);
                got.push_back(next);
            }
            ASSERT_EQ(got.size(), want.size()) << name;
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_EQ(got[i].s, want[i].s) << name << " section " << i;
                EXPECT_LT(got[i].first.distance_to(want[i].first), 1e-9) << name << " section " << i;
                EXPECT_LT(got[i].second.distance_to(want[i].second), 1e-9) << name << " section " << i;
            }
        }
        EXPECT_GT(split, 0) << c.name;
        EXPECT_GT(whole, 0) << c.name;
    }
}

// Keeps the band quads it is handed, which must come from its own quad pool.
class PooledQuadSink : public ListImager {
public:
    PooledQuadSink() : ListImager(&settings_), pool_(SlotPool::make(sizeof(QuadPrimitive))) {}
    bool make_scanner(ImagePrimitive&) override { return true; }
    SlotPool* quad_pool() override { return pool_.get(); }
    void add_primitive(ImagePrimitive* p) override {
        if (p->kind() <= kStrokePiece2) {
            std::unique_ptr<ImagePrimitive> piece(p);
            p->decompose(*this);
        } else {
            quads.emplace_back(p);
        }
    }
    ImagerSettings settings_{64, 64, 1, 1.0, 0};
    SlotPool::Handle pool_;
    std::vector<std::unique_ptr<ImagePrimitive>> quads;
};

// A walk takes its imager's quad pool once for the piece: every band quad of
// every kind of piece is made there.
TEST(StrokeWalks, BandQuadsComeFromTheImagersQuadPool) {
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        std::vector<BeadSpec> beads;
        StrokeOptions options;
    } cases[] = {
        {"caps, corners and segments", {{0, 0}, {20, 0}, {20, 20}}, {{0, 0.2, -2, 2}, {1, 0.8, -1, 3}}, {1, 2}},
        {"miters, butt ends", {{0, 0}, {20, 0}, {20, 20}, {0, 30}}, {{0, 0.5}, {2, 0.5}}, {0, 0, Stroke::kMiter}},
    };
    for (const Case& c : cases) {
        StrokedCurve sc(c.points, c.beads, c.options);
        PooledQuadSink sink;
        sc.stroke->image(sink);
        ASSERT_GT(sink.quads.size(), 2u) << c.name;
        EXPECT_EQ(sink.pool_->blocks_out(), sink.quads.size()) << c.name;
        sink.quads.clear();
        EXPECT_EQ(sink.pool_->blocks_out(), 0u) << c.name;
    }
}

// A band quad's colours are the beads' blended by how far along the stroke
// each of its corners lies: the walk samples the table at every cross-section,
// and each segment and corner takes its own stretch of the blend between the
// key beads around it. Red at the first bead to blue at the last; the stroke
// runs 10 along +x from its first bead to the corner, 15 along +y on to its
// last, for every corner style.
TEST(StrokeWalks, BandColoursBlendTheBeadsAlongTheStroke) {
    const ColourValue red(1, 0, 0), blue(0, 0, 1);
    const ColourRegion reds(red, red), blues(blue, blue);
    const double bp[2] = {0.0, 1.0};
    for (const int corner : {Stroke::kRoundCorner, Stroke::kBevel, Stroke::kMiter}) {
        StrokedCurve sc({{0, 0}, {20, 0}, {20, 30}}, {{0, 0.5, -1, 2}, {1, 0.5, -2, 1}}, {0, 0, corner});
        sc.stroke->first_bead()->set_colour_profile(ColourLProfile(1, bp, &reds));
        sc.stroke->first_bead()->next()->set_colour_profile(ColourLProfile(1, bp, &blues));
        PooledQuadSink sink;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, sink, ctx);
        ASSERT_EQ(sequence(pieces), "SKS") << corner;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const size_t from = sink.quads.size();
            pieces[i]->decompose(sink);
            ASSERT_GT(sink.quads.size(), from) << corner << " piece " << i;
            for (size_t q = from; q < sink.quads.size(); ++q) {
                const auto& quad = static_cast<const QuadPrimitive&>(*sink.quads[q]);
                for (int k = 0; k < 4; ++k) {
                    const QuadCorner& at = quad.corner[k];
                    const double u = i == 0 ? (at.x - 10) / 25 : i == 1 ? 0.4 : (10 + at.y) / 25;
                    EXPECT_NEAR(quad.colour[k].red, 1 - u, 1e-9) << corner << " piece " << i << " at " << at.x;
                    EXPECT_NEAR(quad.colour[k].blue, u, 1e-9) << corner << " piece " << i << " at " << at.y;
                }
            }
        }
    }
}

// A zero slope's turn is taken without atan2, cos and sin: every slope turns
// every reach to the bits the general turn gives, the zeros' signs included.
TEST(StrokeCaps, SlopeTurnsAsAtan2CosAndSin) {
    const auto general = [](const CurvePoint& q, double slope) {
        const double a = std::atan2(-slope, 1.0), c = std::cos(a), s = std::sin(a);
        return CurvePoint{c * q.x - s * q.y, s * q.x + c * q.y};
    };
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const CurvePoint reaches[] = {{1.5, -2.25}, {0.0, 2.0},     {-0.0, 0.0}, {0.0, -0.0},
                                  {-0.0, -0.0}, {3e300, -7e-310}, {1e-3, 4e5}};
    for (const double slope : {0.0, -0.0, 1e-300, 1e-4, -0.25, 0.5, 3.0, -1e6}) {
        for (const CurvePoint& q : reaches) {
            const CurvePoint want = general(q, slope), got = turned_by_slope(q, slope);
            EXPECT_EQ(bits(got.x), bits(want.x)) << slope << " (" << q.x << ", " << q.y << ")";
            EXPECT_EQ(bits(got.y), bits(want.y)) << slope << " (" << q.x << ", " << q.y << ")";
        }
    }
}

// A cap carries each edge on straight past its bead, along the edge's own
// slope there, for half the stroke's width: a projecting cap's outer section
// is those two ends, a round cap's tip their middle. Edges sloping apart and
// together, each by its own slope, on a stroke from x = 0 to 10.
TEST(StrokeCaps, OuterEndsCarryEachEdgeOnAlongItsSlope) {
    struct Case {
        const char* name;
        unsigned code;
        Extent start, end;
    } cases[] = {
        {"projecting, edges sloping apart", 2, {-1, 2, 0.5, -0.25}, {-2, 1, -0.5, 0.75}},
        {"projecting, one edge level", 2, {-3, 1, 0, 1.5}, {-1, 4, 0.25, 0}},
        {"round", 1, {-1, 2, 0.5, -0.25}, {-2, 1, -0.5, 0.75}},
    };
    for (const Case& c : cases) {
        StrokedCurve sc({{0, 0}, {10, 0}}, {{0, 0.0}, {0, 1.0}}, {c.code, c.code});
        sc.stroke->first_bead()->set_extent(c.start);
        sc.stroke->first_bead()->next()->set_extent(c.end);
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(sequence(pieces), "CSC") << c.name;
        // Travelling along +x the sections run along -y: an edge at width w
        // lies at y = -w and runs on along (1, -slope).
        const auto outer = [](double x, double w, double slope, double reach) {
            const double n = std::sqrt(1.0 + slope * slope);
            return Vector2(x + reach / n, -w - reach * slope / n);
        };
        const double start_reach = -c.start.width() / 2, end_reach = c.end.width() / 2;
        Vector2 want[2][2] = {{outer(0, c.start.left, c.start.left_slope, start_reach),
                               outer(0, c.start.right, c.start.right_slope, start_reach)},
                              {outer(10, c.end.left, c.end.left_slope, end_reach),
                               outer(10, c.end.right, c.end.right_slope, end_reach)}};
        if (c.code == 1)
            for (auto& w : want) w[0] = w[1] = (w[0] + w[1]) * 0.5;
        Vector2 got[2][2];
        pieces.front()->first_section(im, got[0][0], got[0][1]);
        pieces.back()->first_section(im, got[1][0], got[1][1]);
        for (int n = 0; n < 10000 && pieces.back()->next_section(im, got[1][0], got[1][1]) < 1.0; ++n) {
        }
        for (int end = 0; end < 2; ++end)
            for (int edge = 0; edge < 2; ++edge)
                EXPECT_LT(got[end][edge].distance_to(want[end][edge]), 1e-9)
                    << c.name << (end ? " end" : " start") << " cap, edge " << edge << ": (" << got[end][edge].x
                    << ", " << got[end][edge].y << ") for (" << want[end][edge].x << ", " << want[end][edge].y << ")";
    }
}

// A corner turns the cross-section the segment before it ends with into the
// one the segment after it starts with: its widths and pen are the stroke's
// at the knot, blended from the key beads on either side as the segments
// blend theirs, whatever the style. The stroke runs 10 along +x from its
// first bead to the corner, 15 along +y on to its last, its widths and pen
// changing across the corner, the edges apart.
TEST(StrokeCorners, CornersJoinTheSectionsOfTheSegmentsBesideThem) {
    struct Case {
        const char* name;
        int corner;
        Extent start, end;
        double angles[2];  // the beads' pens
    } cases[] = {
        {"round", Stroke::kRoundCorner, {-1, 3, 0.2, -0.1}, {-4, 1, 0.1, 0.3}, {0, 0}},
        {"bevel", Stroke::kBevel, {-1, 3, 0.2, -0.1}, {-4, 1, 0.1, 0.3}, {0, 0}},
        {"miter", Stroke::kMiter, {-2, 1, 0, 0.2}, {-1, 2, -0.1, 0}, {0, 0}},
        {"round, the pen turning", Stroke::kRoundCorner, {-1, 3, 0, 0}, {-4, 1, 0, 0}, {0.0, 0.5}},
        {"bevel, the pen turning back", Stroke::kBevel, {-2, 2, 0.1, 0}, {-1, 3, 0, 0}, {0.4, -0.2}},
    };
    constexpr double kScale = 4.0;
    for (const Case& c : cases) {
        StrokedCurve sc({{0, 0}, {20, 0}, {20, 30}}, {{0, 0.5}, {1, 0.5}}, {0, 0, c.corner});
        StrokeBead* a = sc.stroke->first_bead();
        a->set_extent(c.start);
        a->set_angle(c.angles[0]);
        a->next()->set_extent(c.end);
        a->next()->set_angle(c.angles[1]);
        NullImager im(kScale);
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(sequence(pieces), "SKS") << c.name;
        Vector2 before[2], corner_in[2], corner_out[2], after[2];
        pieces[0]->first_section(im, before[0], before[1]);
        for (int n = 0; n < 10000 && pieces[0]->next_section(im, before[0], before[1]) < 1.0; ++n) {
        }
        ASSERT_FALSE(pieces[1]->is_empty()) << c.name;
        pieces[1]->first_section(im, corner_in[0], corner_in[1]);
        for (int n = 0; n < 10000 && pieces[1]->next_section(im, corner_out[0], corner_out[1]) < 1.0; ++n) {
        }
        pieces[2]->first_section(im, after[0], after[1]);
        // The widths 10 of the 25 along from the first bead, each edge at its own from the knot.
        const Extent at(c.start, c.end, 0.4, 25.0);
        const Vector2 knot = Vector2(20, 0) * kScale;
        for (int edge = 0; edge < 2; ++edge) {
            EXPECT_LT(corner_in[edge].distance_to(before[edge]), 1e-9) << c.name << " edge " << edge;
            EXPECT_LT(corner_out[edge].distance_to(after[edge]), 1e-9) << c.name << " edge " << edge;
            EXPECT_NEAR(corner_in[edge].distance_to(knot), std::fabs(edge ? at.right : at.left) * kScale, 1e-9)
                << c.name << " edge " << edge;
        }
    }
}

TEST(StrokeCorners, RoundStepsFollowTheResolution) {
    struct Case {
        double scale;  // pixels per unit: the object resolution is its inverse
        int steps;
        double half_width;
    } cases[] = {{8.0, 6, 10}, {0.1, 1, 10}, {0.05, 1, 10}, {1.0, 1024, 1e12}};
    for (const Case& c : cases) {
        const double w = c.half_width;
        StrokedCurve sc({{0, 0}, {20, 0}, {20, 20}}, {{0, 0.5, -w, w}, {1, 0.5, -w, w}});
        NullImager im(c.scale);
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(sequence(pieces), "SKS");
        auto* k = dynamic_cast<CornerPiece*>(pieces[1].get());
        EXPECT_EQ(k->steps(), c.steps) << c.scale;
        EXPECT_FALSE(k->is_empty());
    }
}

TEST(StrokeCorners, EqualEdgesDrawNothingAndSharpMitersClip) {
    {
        StrokedCurve sc({{0, 0}, {20, 0}, {20, 20}}, {{0, 0.5, 1, 1}, {1, 0.5, 1, 1}});
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(sequence(pieces), "SKS");
        EXPECT_TRUE(pieces[1]->is_empty());
    }
    struct Case {
        double turn_degrees;
        bool clipped;
    } cases[] = {{170.0, true}, {-170.0, true}, {90.0, false}, {30.0, false}};
    for (const Case& c : cases) {
        const double a = c.turn_degrees * kPi / 180.0;
        const Vector2 k2(20 + 20 * std::cos(a), 20 * std::sin(a));
        StrokedCurve sc({{0, 0}, {20, 0}, k2}, {{0, 0.5, -0.5, 0.5}, {1, 0.5, -0.5, 0.5}},
                        {0, 0, Stroke::kMiter});
        NullImager im;
        StrokeRenderContext ctx;
        StrokePieceList pieces = prepared_pieces(*sc.stroke, im, ctx);
        ASSERT_EQ(sequence(pieces), "SKS") << c.turn_degrees;
        EXPECT_EQ(dynamic_cast<CornerPiece*>(pieces[1].get())->clipped(), c.clipped) << c.turn_degrees;
    }
}

}  // namespace
