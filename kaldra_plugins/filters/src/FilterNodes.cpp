/*
 * Defines a set of image filter nodes and the operators behind some of them. A node's constructor
 * adds its sub-columns under numeric ids, and make_op creates the operator that does the work. The
 * threshold and chroma key operators sample those sub-columns in reset at the output's frame, and
 * generate_data then takes the input's pixmap, alters it and hands it to the output, so reset has
 * to come first. The ids given to add_sub_column must stay in step with those passed to
 * track_value, track_colour and track_title.
 */
#include "FilterNodes.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "CDataImage.h"
#include "FilterTracks.h"
#include "DirBlurOps.h"
#include "FiltersLibrary.h"
#include "MatteOps.h"
#include "QORMessage.h"
#include "NumericSubColumn.h"
#include "ColourSubColumn.h"
#include "PixOpAlphaThreshold.h"
#include "PixOpChromaKey.h"
#include "QORPixmap.h"
#include "QORString.h"

namespace {

constexpr int kSceneUnits = 6;

}  // namespace

// The nothrow form means a failed allocation comes back from make_op as null instead of throwing.
// Constructors are left out of the macro, so a class can add its own sub-columns.
#define FILTER_NODE_DEFINE(X, OP)                                                  \
    CNODE_DEFINE_LIBRARY_CLASS(X, filters_plugin_start_up)                         \
    X::~X() = default;                                                             \
    CNodeOp* X::make_op(int) { return new (std::nothrow) OP(this); }

FILTER_NODE_DEFINE(CNodeAlphaExtract, CNodeAlphaExtractOp)
FILTER_NODE_DEFINE(CNodeAlphaThreshold, CNodeAlphaThresholdOp)
FILTER_NODE_DEFINE(CNodeMatteOver, CNodeMatteOverOp)
FILTER_NODE_DEFINE(QORNodeChromaKey, QORNodeChromaKeyOp)

CNodeAlphaExtract::CNodeAlphaExtract() = default;
MessageText CNodeMatteOver::input_channel_label(int i) const {
    if (i == 0) return QORMessage("filters/ChannelUpperImage").text;
    if (i == 1) return QORMessage("filters/ChannelMatte").text;
    if (i == 2) return QORMessage("filters/ChannelLowerImage").text;
    return MessageText();
}
// ---- directional blurs ----

CNODE_DEFINE_LIBRARY_CLASS(QORNodeDirBlur, filters_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(QORNodeUniDirBlur, filters_plugin_start_up)

QORNodeDirBlur::QORNodeDirBlur() {
    auto* radius = new NumericSubColumn(1);
    radius->set_measure_type(kSceneUnits);
    // Replaces only the lower limit, with 0, and passes the column's present maximum straight
    // back.
    radius->set_limits(Vector(1, 0.0), radius->maximum());
    add_sub_column(1, radius, QORString("Radius"));
    add_sub_column(2, new AngleSubColumn(), QORString("Direction"));
}

QORNodeDirBlur::~QORNodeDirBlur() = default;
QORNodeUniDirBlur::~QORNodeUniDirBlur() = default;

// Both blur nodes share one operator class; the flag is what tells them apart, false here and true
// for QORNodeUniDirBlur.
CNodeOp* QORNodeDirBlur::make_op(int) { return new (std::nothrow) QORNodeDirBlurOp(this, false); }
CNodeOp* QORNodeUniDirBlur::make_op(int) { return new (std::nothrow) QORNodeDirBlurOp(this, true); }

QORString QORNodeDirBlur::description() const {
    const QORString text = track_title(*this, 1) + " @" + track_title(*this, 2);
    // With both titles empty only the separator is left, and that is turned into an empty
    // description. Titles "5" and "30" give "5 @30".
    return text == QORString(" @") ? QORString("") : text;
}

CNodeAlphaThreshold::CNodeAlphaThreshold() {
    auto* t = new ScaleSubColumn();
    t->set_limits(t->minimum(), Vector(1, 1.0));
    // The same 0.5 is the fallback in CNodeAlphaThresholdOp::reset, so change the two together.
    t->set_defaults(Vector(1, 0.5));
    add_sub_column(1, t, QORString("Threshold"));
}

QORNodeChromaKey::QORNodeChromaKey() {
    add_sub_column(1, new ColourSubColumn(false), QORString("Color"));
    // The arguments are minimum, maximum and default. The defaults 0.0 here and 0.5 below match
    // the fallbacks in QORNodeChromaKeyOp::reset.
    add_sub_column(2, filter_scale_track(0.0, 1.0, 0.0), QORString("Tolerance"));
    add_sub_column(3, filter_scale_track(0.0, 1.0, 0.5), QORString("Threshold"));
}

// ---- silhouette ----

void CNodeAlphaExtractOp::generate_data(ProgressMonitor*) {
    CDataImage* in = image_of(input(0));
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (in == nullptr || out == nullptr) return;
    // From here the pixmap belongs to this method, which deletes it at the end, so an early return
    // added below would leak it.
    QORPixmap* source = in->take_image();
    if (source == nullptr) return;
    const bool wide = source->bits_per_sample() == 16;
    auto* result = new (std::nothrow)
        QORPixmap(source->width(), source->height(), wide ? QORPixmap::RGBA16 : QORPixmap::RGBA8);
    // A pixmap object can exist without a usable buffer. Folding that case into null lets the
    // later steps test result alone.
    if (result != nullptr && (!result->is_loaded() || result->data() == nullptr)) {
        delete result;
        result = nullptr;
    }
    if (result != nullptr) {
        // The fill comes before the alpha copy, so a source whose layout is not copied still
        // yields plain black at alpha 1.0.
        result->set_colour(QORColour(0.0, 0.0, 0.0, 1.0, false));
        // ABGR keeps alpha first; only the layouts with alpha last are copied.
        const uint32_t type = source->type();
        if (source->samples_per_pixel() == 4 && type != QORPixmap::ABGR8 && type != QORPixmap::ABGR16 &&
            source->ensure_loaded() && source->data() != nullptr) {
            // Alpha is the fourth sample: byte 3 of a 4-byte pixel at 8 bits, or byte 6 of an
            // 8-byte pixel at 16 bits.
            const int bytes = wide ? 2 : 1;
            for (int y = 0; y < source->height(); ++y) {
                const unsigned char* s = source->row(y) + 3 * bytes;
                unsigned char* d = result->row(y) + 3 * bytes;
                for (int x = 0; x < source->width(); ++x, s += 4 * bytes, d += 4 * bytes) std::memcpy(d, s, bytes);
            }
        }
    }
    delete source;
    out->set_image(result);
}

// ---- alpha threshold ----

void CNodeAlphaThresholdOp::reset(CNode& node) {
    CData* out = own_data();
    auto* x = dynamic_cast<XSNode*>(&node);
    // Assigned on every path, so a threshold from an earlier reset is not carried over when the
    // node or the output is missing.
    threshold_ = x != nullptr && out != nullptr ? track_value(*x, 1, out->frame(), 0.5) : 0.5;
}

void CNodeAlphaThresholdOp::generate_data(ProgressMonitor*) {
    CDataImage* in = image_of(input(0));
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (in == nullptr || out == nullptr) return;
    QORPixmap* image = in->take_image();
    if (image == nullptr) return;
    PixOpAlphaThreshold(threshold_).apply_in_place(image);
    out->set_image(image);
}

// ---- chroma key ----

void QORNodeChromaKeyOp::reset(CNode& node) {
    CData* out = own_data();
    auto* x = dynamic_cast<XSNode*>(&node);
    // Returning here leaves the key colour, tolerance and threshold as they were.
    if (x == nullptr || out == nullptr) return;
    const int f = out->frame();
    key_colour_ = track_colour(*x, 1, f);
    tolerance_ = track_value(*x, 2, f, 0.0);
    threshold_ = track_value(*x, 3, f, 0.5);
}

void QORNodeChromaKeyOp::generate_data(ProgressMonitor* progress) {
    CDataImage* in = image_of(input(0));
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (in == nullptr || out == nullptr) return;
    QORPixmap* image = in->take_image();
    if (image == nullptr) return;
    PixOpChromaKey(key_colour_, tolerance_, threshold_).apply(image, progress);
    out->set_image(image);
}
