#include <gtest/gtest.h>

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
        StrokePieceList general_pieces = prepared_pieces(*stroke, general, general_ctx);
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
