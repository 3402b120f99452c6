/*
 * Defines the contrast, gamma, monochrome and tint nodes, all built on QORNodePixOp. make_pixel_op
 * turns a node's settings at one frame into a newly allocated pixel operation and reports through
 * changes whether applying it is worthwhile. The macro supplies the stream constructor and storer,
 * which add at most a version note and some discarded older values to what the base class reads
 * and writes.
 */
#include "FilterPixelNodes.h"

#include <cmath>
#include <new>

#include "ColourManager.h"
#include "ColourSubColumn.h"
#include "FilterTracks.h"
#include "FiltersLibrary.h"
#include "NumericSubColumn.h"
#include "PixOpLookup.h"
#include "PixOpSoftContrast.h"
#include "PixOpTint.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "QORString.h"

namespace {
constexpr int kVersion = 95;
constexpr int kGammaUnits = 6;

// Values an older stream carried after the node part, read and dropped.
void drop_older_values(QORIStream& in, int count) {
    // Streams at kVersion or above do not hold these integers, and reading them there would eat
    // data belonging to whatever comes next.
    if (in.error() != 0 || in.version() >= kVersion) return;
    for (int i = 0; i < count && in.error() == 0; ++i) {
        int dropped = 0;
        in >> dropped;
    }
}
}  // namespace

#define FILTER_PIXEL_NODE_DEFINE(X, VERSION, OLDER_VALUES)                         \
    CNODE_DEFINE_LIBRARY_CLASS(X, filters_plugin_start_up)                         \
    X::X(QORIStream& in) : QORNodePixOp(in) { drop_older_values(in, OLDER_VALUES); } \
    X::~X() = default;                                                             \
    void X::storer(QOROStream& out) const {                                        \
        if (VERSION > 0) out.note_version(VERSION);                                \
        QORNodePixOp::storer(out);                                                 \
    }

// The -1 for QORNodeToMono fails the VERSION > 0 test, so it notes no version. CNodeTint skips two
// integers in streams older than kVersion.
FILTER_PIXEL_NODE_DEFINE(QORNodeContrast, kVersion, 0)
FILTER_PIXEL_NODE_DEFINE(QORNodeGamma, kVersion, 0)
FILTER_PIXEL_NODE_DEFINE(QORNodeToMono, -1, 0)
FILTER_PIXEL_NODE_DEFINE(CNodeTint, kVersion, 2)

// ---- contrast ----

QORNodeContrast::QORNodeContrast() {
    add_sub_column(1, filter_scale_track(0.0, 1.0, 0.5), QORString("Bias"));
    add_sub_column(2, filter_scale_track(0.0, 1.0, 1.0), QORString("Width"));
}

QORString QORNodeContrast::description() const {
    return track_title(*this, 1) + ", " + track_title(*this, 2);
}

PixOp* QORNodeContrast::make_pixel_op(int frame, bool& changes) {
    const double bias = track_value(*this, 1, frame, 0.5);
    const double width = track_value(*this, 2, frame, 1.0);
    // Bias 0.5 and width 0.4 keep the range 0.3 to 0.7, so the operation receives margins of 0.3
    // and 0.3. Bias 0.9 with the same width would reach 1.1; it is cut to 1.0 and the upper margin
    // becomes 0.
    const double lo = std::fmax(bias - width / 2.0, 0.0);
    const double hi = std::fmin(bias + width / 2.0, 1.0);
    changes = lo > 1e-6 || 1.0 - hi > 1e-6;
    return new (std::nothrow) PixOpSoftContrast(lo, 1.0 - hi);
}

// ---- gamma ----

QORNodeGamma::QORNodeGamma() {
    auto* gamma = new NumericSubColumn(1);
    gamma->set_measure_type(kGammaUnits);
    // The lower limit keeps the reciprocal taken in make_pixel_op bounded: 0.01 becomes an
    // exponent of 100.
    gamma->set_limits(Vector(1, 0.01), Vector(1, 100.0));
    gamma->set_defaults(Vector(1, 1.0));
    add_sub_column(1, gamma, QORString("Gamma"));
}

QORString QORNodeGamma::description() const { return QORNodePixOp::description(); }

PixOp* QORNodeGamma::make_pixel_op(int frame, bool& changes) {
    const double g = track_value(*this, 1, frame, 1.0);
    // A gamma of 2.0 gives the exponent 0.5. Values at or below 1e-6 count as no change, which
    // also keeps zero out of the division.
    changes = std::fabs(g - 1.0) > 1e-6 && g > 1e-6;
    // No table for an exponent the curve cannot have.
    if (!changes) return nullptr;
    return new (std::nothrow) PixOpGamma(1.0 / g);
}

// ---- monochrome ----

QORNodeToMono::QORNodeToMono() = default;

QORString QORNodeToMono::description() const { return QORNodePixOp::description(); }

PixOp* QORNodeToMono::make_pixel_op(int, bool& changes) {
    changes = true;
    // Monochrome is a tint with white at full strength, with no setting that could weaken it.
    return new (std::nothrow) PixOpTint(QORColour(1.0, 1.0, 1.0, 1.0, false), 1.0);
}

// ---- tint ----

CNodeTint::CNodeTint() {
    add_sub_column(1, new ColourSubColumn(false), QORString("Color"));
    add_sub_column(2, filter_scale_track(0.0, 1.0, 0.0), QORString("Factor"));
}

QORString CNodeTint::description() const {
    const QORString text = track_title(*this, 1) + " @" + track_title(*this, 2);
    return text == QORString(" @") ? QORString("") : text;
}

PixOp* CNodeTint::make_pixel_op(int frame, bool& changes) {
    QORColour colour = track_colour(*this, 1, frame);
    // Without a colour manager the colour is used as sampled. It is a local copy, so the node's
    // track keeps its own value.
    if (ColourManager* cm = ColourManager::instance()) cm->apply_gamma_to_colour(colour);
    const double factor = track_value(*this, 2, frame, 0.0);
    changes = factor > 0.0;
    return new (std::nothrow) PixOpTint(colour, factor);
}
