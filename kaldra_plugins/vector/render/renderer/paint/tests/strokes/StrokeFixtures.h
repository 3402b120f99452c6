// Strokes on small straight curves for the stroke rendering tests, and the
// pieces a stroke splits into.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Imager.h"
#include "PaintTestSupport.h"
#include "QuadPrimitive.h"
#include "Stroke.h"
#include "StrokePieces.h"

namespace stroketest {

struct BeadSpec {
    int knot;
    double t;
    double left = -1.0, right = 1.0;
};

struct StrokeOptions {
    unsigned start_cap = 0, end_cap = 0;
    int corner = Stroke::kRoundCorner;
    bool closed = false;
    bool italic = false;
};

// A curve of straight segments with a stroke on it; the curve set outlives the stroke.
struct StrokedCurve {
    StrokedCurve(const std::vector<Vector2>& points, const std::vector<BeadSpec>& beads, StrokeOptions o = {},
                 bool closed_curve = false) {
        curve = curves.add(points, closed_curve);
        stroke = std::make_unique<Stroke>();
        for (const BeadSpec& b : beads) {
            auto* sb = new StrokeBead(painttest::bead_on(*curve, b.knot, b.t));
            stroke->add_bead(sb);
            sb->set_left(b.left);
            sb->set_right(b.right);
        }
        stroke->set_field(paint_flags::kStartCapShift, o.start_cap);
        stroke->set_field(paint_flags::kEndCapShift, o.end_cap);
        stroke->set_field(paint_flags::kCornerShift, static_cast<unsigned>(o.corner));
        stroke->set_flag(paint_flags::kClosed, o.closed);
        if (o.italic) stroke->set_italic(true);
    }
    painttest::CurveSet curves;
    SetSquidge* curve = nullptr;
    std::unique_ptr<Stroke> stroke;
};

// Takes nothing: for splitting and preparing pieces outside a render.
class NullImager : public ListImager {
public:
    explicit NullImager(double scale = 1.0) : ListImager(&settings_) {
        set_view_matrix(Matrix33(scale, 0, 0, 0, scale, 0, 0, 0, 1));
    }
    bool make_scanner(ImagePrimitive&) override { return true; }
    ImagerSettings settings_{64, 64, 1, 1.0, 0};
};

// Keeps every band quad handed over, in order, each as the bytes of its
// kind, corners, values, top and bottom corners, finite flag and matte; the
// pieces it is handed it decomposes with decompose.
class QuadRecorder : public ListImager {
public:
    explicit QuadRecorder(double scale = 1.0) : ListImager(&settings_) {
        set_view_matrix(Matrix33(scale, 0, 0, 0, scale, 0, 0, 0, 1));
    }
    bool make_scanner(ImagePrimitive&) override { return true; }
    void add_primitive(ImagePrimitive* p) override {
        std::unique_ptr<ImagePrimitive> owned(p);
        if (p->kind() == kFlatQuad || p->kind() == kShadedQuad) {
            const auto& q = static_cast<const QuadPrimitive&>(*p);
            std::string r;
            const auto take = [&r](const auto& v) { r.append(reinterpret_cast<const char*>(&v), sizeof v); };
            take(q.kind());
            for (int i = 0; i < 4; ++i) {
                take(q.corner[i].x);
                take(q.corner[i].y);
                take(q.colour[i].red);
                take(q.colour[i].green);
                take(q.colour[i].blue);
                take(q.opacity[i].opacity);
            }
            take(q.top);
            take(q.bottom);
            take(q.finite);
            take(q.matte);
            take(q.invert);
            quads.push_back(r);
        } else if (p->kind() <= kStrokePiece2) {
            p->decompose(*this);
        }
    }
    ImagerSettings settings_{64, 64, 1, 1.0, 0};
    std::vector<std::string> quads;
};

inline StrokePieceList prepared_pieces(Stroke& s, Imager& imager, StrokeRenderContext& context) {
    StrokePieceList pieces;
    if (split_stroke(s, imager, context, pieces))
        for (auto& p : pieces) p->prepare(imager);
    return pieces;
}

}  // namespace stroketest
