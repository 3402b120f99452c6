/*
 * Turns painted PostScript paths into curves of the frame set and adds a stroke for each subpath,
 * or one fill for them all, to the paint list. stroke and fill both go through convert_path, which
 * leaves the subpaths' curves in path_list_; cached_ lets a later paint of the same path use them
 * again. Images take another way: begin_image hands their samples to an EpsImageSink, which adds
 * nothing to the drawing.
 */
#include "EpsImportDevice.h"

#include "EpsImageSink.h"
#include "Extent.h"
#include "Fill.h"
#include "FrameElements.h"
#include "FrameSet.h"
#include "LineProfiles.h"
#include "PSClient.h"
#include "PaintList.h"
#include "SetElements.h"
#include "Stroke.h"
#include "StrokeBead.h"

std::unique_ptr<PsImageSink> VectorDevice::begin_image(int, int, int, int) {
    struct Ignore : PsImageSink {
        void data(const unsigned char* const*, int, size_t) override {}
    };
    return std::make_unique<Ignore>();
}

namespace {

// Knots whose handles do not line up become corners.
void mark_corners(FrameSquidge& s) {
    Knot* k = s.head();
    // The count bounds the walk as well as the null test, so it ends even where next() leads round
    // a ring of knots.
    for (int n = s.knot_count(); k != nullptr && n > 0; --n, k = k->next()) {
        // A knot without a neighbour on both sides, as at the ends of an open curve, has no pair
        // of handles to compare.
        if (k->prev() == nullptr || k->next() == nullptr || k->handles_aligned(0.05)) continue;
        k->set_corner(true);
        k->set_tangent_broken();
    }
}

// A stroke bead on a new curve bead at t of the knot. The level finds a stroke
// bead's curve bead again by number, so in a set with a table the curve bead
// is numbered there and the stroke bead takes its number.
StrokeBead* stroke_bead_at(FrameSet& set, Knot& knot, double t) {
    Bead* on = knot.add_bead_at(t);
    auto* numbered = dynamic_cast<SetBead*>(on);
    auto* b = new StrokeBead(on);
    if (numbered != nullptr && set.table() != nullptr) {
        numbered->register_ids(*set.table(), set.get_id());
        b->set_id(numbered->get_id());
    }
    return b;
}

// Stroke codes by PostScript line join: miter, round, bevel.
constexpr unsigned kCornerForJoin[3] = {3, 1, 0};

}  // namespace

void EpsImportDevice::convert_path(const PsPath& path) {
    if (curves_ == nullptr) return;
    // Painting an unchanged path again keeps path_list_, so the second paint lies on the same
    // curves instead of adding copies to the set.
    if (cached_ && !path.changed()) return;
    path_list_.clear();
    FrameSquidge* current = nullptr;
    Vector2 point, start;
    Vector2 pts[3];
    PsPathIterator it;
    ps_path_iterator_init(it, path);
    // The curve is made only when a segment needs it, so a moveto with nothing drawn after it
    // leaves no curve. The first knot sits at the current point with both handles on it.
    auto begin_curve = [&] {
        if (current != nullptr) return;
        current = static_cast<FrameSquidge*>(curves_->new_set_curve());
        curves_->add_squidge(current);
        current->append(current->make_knot(point, point, point));
    };
    for (int kind; (kind = ps_path_iterator_next(it, pts)) != kPsPathEnd;) {
        switch (kind) {
        case kPsMoveTo:
            if (current != nullptr) {
                mark_corners(*current);
                path_list_.push_back(current);
                current = nullptr;
            }
            point = start = pts[0];
            break;
        case kPsLineTo:
            begin_curve();
            current->append_point(pts[0]);
            point = pts[0];
            break;
        case kPsCurveTo:
            begin_curve();
            current->append_with_handles(pts[0], pts[1], pts[2]);
            point = pts[2];
            break;
        case kPsClosePath:
            if (current != nullptr) {
                current->close_if_near(0.0001);
                mark_corners(*current);
                path_list_.push_back(current);
                current = nullptr;
            }
            // PostScript puts the current point back at the subpath's start, so a lineto straight
            // after closepath begins a new curve there.
            point = start;
            break;
        default:
            break;
        }
    }
    if (current != nullptr) path_list_.push_back(current);
    cached_ = !path.painted();
}

void EpsImportDevice::stroke(const PsPath& path, const PsGState& gs) {
    if (!enabled_ || curves_ == nullptr) return;
    convert_path(path);
    double r = 0, g = 0, b = 0;
    gs.colour_rgb(r, g, b);
    const ColourLProfile colour{ColourValue(r, g, b)};
    // Thin lines keep the half-width extent too: a bead needs some width.
    const double width = gs.line_width() * static_cast<double>(gs.line_width_scale());
    // Half the width lies on each side of the curve: line width 2 at scale 1.5 gives 3, and an
    // extent from -1.5 to 1.5.
    const Extent extent(-width / 2, width / 2);
    const int join = gs.line_join();
    const int cap = gs.line_cap();
    for (FrameSquidge* c : path_list_) {
        auto* knot = static_cast<FrameKnot*>(c->head());
        if (knot == nullptr) continue;
        auto* s = new Stroke;
        auto* first = stroke_bead_at(*curves_, *knot, 0.0);
        s->add_bead(first);
        first->set_extent(extent);
        first->set_colour_profile(colour);
        // A closed stroke gets by with its one bead. An open one needs a second, at t 1 of the
        // knot before the tail, which is the far end of the last segment.
        if (c->closed()) {
            s->set_flag(paint_flags::kClosed, true);
            s->invalidate();
            s->notify_changed();
        } else if (Knot* before_last = c->tail() != nullptr ? c->tail()->prev() : nullptr) {
            auto* end = stroke_bead_at(*curves_, *before_last, 1.0);
            s->add_bead(end);
            end->set_extent(extent);
            end->set_colour_profile(colour);
        }
        // Joins are translated through the table, so a miter (0) sets code 3; a value outside 0 to
        // 2 would index past it and leaves the field alone.
        if (join >= 0 && join <= 2) s->set_field(paint_flags::kCornerShift, kCornerForJoin[join]);
        s->notify_changed();
        // Cap numbers are stored as they come, the same at both ends.
        if (cap >= 0 && cap <= 2) {
            s->set_field(paint_flags::kStartCapShift, static_cast<unsigned>(cap));
            s->set_field(paint_flags::kEndCapShift, static_cast<unsigned>(cap));
        }
        s->notify_changed();
        // Without a paint list nothing takes the stroke, so it is deleted here; the converted
        // curves stay in the frame set.
        if (paint_ != nullptr)
            paint_->add_paint(s);
        else
            delete s;
    }
}

void EpsImportDevice::fill(const PsPath& path, const PsGState& gs) {
    if (!enabled_) return;
    convert_path(path);
    // Covers a path of movetos alone, and also a device without a frame set, for which
    // convert_path never fills the list.
    if (path_list_.empty()) return;
    // The subpaths are handed over last one first, all to a single fill, so an outline and the
    // contours inside it belong together.
    std::vector<SetSquidge*> on(path_list_.rbegin(), path_list_.rend());
    double r = 0, g = 0, b = 0;
    gs.colour_rgb(r, g, b);
    auto* f = new Fill(static_cast<int>(on.size()), on.data(), ColourValue(r, g, b), OpacityValue(1.0));
    if (paint_ != nullptr)
        paint_->add_paint(f);
    else
        delete f;
}

std::unique_ptr<PsImageSink> EpsImportDevice::begin_image(int width, int height, int bits_per_sample,
                                                          int samples_per_pixel) {
    PsInterpreter* ps = PsInterpreter::installed();
    PsClient* client = ps != nullptr ? ps->current_client() : nullptr;
    // A run outside the seam asks the interpreter's own client.
    PSClient* own = client == nullptr ? ps_current_client() : nullptr;
    // Asked once per image: the client hands out the next file name each time.
    const char* file = client != nullptr ? client->image_path() : own != nullptr ? own->image_file_path() : nullptr;
    // With no file name keep is false: the sink still accepts the calls but ignores the samples
    // and allocates no pixmap.
    return std::make_unique<EpsImageSink>(width, height, bits_per_sample, samples_per_pixel, file != nullptr,
                                          file != nullptr ? std::string(file) : std::string());
}
