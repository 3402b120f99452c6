/*
 * Defines the matte, opacity, TV gamut, exposure, backlight and motion blur nodes, with the
 * operators for gamut and exposure. Nodes with fields of their own write them after the DWNode
 * part, and the stream constructors must read them back in the same order. The operators copy a
 * node's settings in reset and work from those copies in generate_data, so reset has to run first.
 */
#include "FilterSettingNodes.h"

#include <cstdio>
#include <memory>
#include <new>

#include "CDataImage.h"
#include "CNodeOp.h"
#include "FiltersLibrary.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "FilterTracks.h"
#include "DirBlurOps.h"
#include "MatteOps.h"
#include "SampleSubColumn.h"
#include "QORMessage.h"
#include "NumericSubColumn.h"
#include "PixOpVideoSafe.h"
#include "QORDataBacklight.h"
#include "QORString.h"
#include "Settings.h"
#include "StreamRefs.h"

namespace {
constexpr int kVersion95 = 95;
constexpr int kMatteFormat = 2;
constexpr int kExposureFormat = 1;

// Returns the fallback both when the stream had already failed and when this read fails, so a
// partly read value does not reach the caller. Passing a member as its own fallback keeps that
// member unchanged on failure.
int read_int(QORIStream& in, int fallback) {
    if (in.error() != 0) return fallback;
    int v = fallback;
    in >> v;
    return in.error() == 0 ? v : fallback;
}
}  // namespace

// ---- mattes ----

CNODE_DEFINE_LIBRARY_CLASS(CNodeMatte, filters_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodePositiveMatte, filters_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeNegativeMatte, filters_plugin_start_up)

CNodeMatte::CNodeMatte(QORIStream& in) : DWNode(in) {
    if (in.error() != 0) return;
    // The first integer is either a format number or, in the older form, the invert flag itself. A
    // stored 1 means inverted with the grey source, while 2 is followed by the two flags, so 2, 0,
    // 1 means not inverted and using alpha.
    const int v = read_int(in, kMatteFormat);
    // A failed read returns kMatteFormat, which looks like the current form. Without this second
    // test the fallbacks below would overwrite the members' initial values.
    if (in.error() != 0) return;
    if (v < kMatteFormat) {
        // The older form: the inversion alone, with the grey source.
        invert = v != 0;
        use_alpha = false;
        return;
    }
    invert = read_int(in, 0) != 0;
    use_alpha = read_int(in, 1) != 0;
}

CNodeMatte::~CNodeMatte() = default;
CNodePositiveMatte::~CNodePositiveMatte() = default;
CNodeNegativeMatte::~CNodeNegativeMatte() = default;

void CNodeMatte::storer(QOROStream& out) const {
    DWNode::storer(out);
    // The format number must go first and stay at 2 or more, because the stream constructor takes
    // smaller values for the older form.
    out << kMatteFormat << static_cast<int>(invert) << static_cast<int>(use_alpha);
}

CNodeOp* CNodeMatte::make_op(int) { return new (std::nothrow) CNodeMatteOp(this); }

QORString CNodeMatte::description() const {
    if (use_alpha) return QORString(invert ? "Inv Alpha" : "Alpha");
    return QORString(invert ? "Inv Gray" : "Gray");
}

MessageText CNodeMatte::input_channel_label(int i) const {
    if (i == 0) return QORMessage("filters/ChannelImage").text;
    if (i == 1) return QORMessage("filters/ChannelMatte").text;
    return MessageText();
}

// ---- opacity ----

CNODE_DEFINE_LIBRARY_CLASS(CNodeOpacity, filters_plugin_start_up)

CNodeOpacity::CNodeOpacity() {
    auto* opacity = new ScaleSubColumn();
    opacity->set_limits(opacity->minimum(), Vector(1, 1.0));
    add_sub_column(1, opacity, QORString("Opacity"));
}

CNodeOpacity::CNodeOpacity(QORIStream& in) : DWNode(in) {
    // Streams before version 95 carry one more integer here. It is unused but has to be consumed
    // so that the next read starts in the right place.
    if (in.error() == 0 && in.version() < kVersion95) (void)read_int(in, 0);
}

CNodeOpacity::~CNodeOpacity() = default;

void CNodeOpacity::storer(QOROStream& out) const {
    // Nothing extra is written for this node, and the noted version is what tells the stream
    // constructor not to look for the older integer.
    out.note_version(kVersion95);
    DWNode::storer(out);
}

CNodeOp* CNodeOpacity::make_op(int) { return new (std::nothrow) CNodeOpacityOp(this); }

// ---- TV gamut ----

CNODE_DEFINE_LIBRARY_CLASS(QORNodeTVGamut, filters_plugin_start_up)

QORNodeTVGamut::QORNodeTVGamut()
    : system(defaults_int(QORString("TVGamutSystem"), 1)),
      fix_by(defaults_int(QORString("TVGamutFixBy"), 2)),
      flag_colour(defaults_colour(QORString("TVGamutColour"), QORColour(1.0, 0.0, 1.0, 1.0, false))) {}

QORNodeTVGamut::QORNodeTVGamut(QORIStream& in) : DWNode(in) {
    // Each member serves as its own fallback, so a stream that fails part way keeps the remaining
    // initial values.
    system = read_int(in, system);
    fix_by = read_int(in, fix_by);
    if (in.error() != 0) return;
    // The stream yields a separate colour object, which is copied and then freed by the
    // unique_ptr. A null result leaves flag_colour alone.
    if (std::unique_ptr<QORColour> c = read_owned_unique<QORColour>(in, false)) flag_colour = *c;
}

QORNodeTVGamut::~QORNodeTVGamut() = default;

void QORNodeTVGamut::storer(QOROStream& out) const {
    out.note_version(kVersion95);
    DWNode::storer(out);
    // The colour goes out through a pointer because the stream constructor reads it back as an
    // owned object, not as a plain value.
    out << system << fix_by << &flag_colour;
}

CNodeOp* QORNodeTVGamut::make_op(int) { return new (std::nothrow) QORNodeTVGamutOp(this); }

QORString QORNodeTVGamut::description() const {
    QORString text(system == 1 ? "PAL" : "NTSC");
    return text + (fix_by == 0 ? " (lum.)" : fix_by == 1 ? " (sat.)" : " (flag)");
}

void QORNodeTVGamutOp::reset(CNode& node) {
    // Dropped before anything else, so a colour from an earlier reset cannot linger once the node
    // stops flagging or the cast fails.
    flag_colour_.reset();
    auto* n = dynamic_cast<QORNodeTVGamut*>(&node);
    if (n == nullptr) return;
    system_ = n->system;
    fix_by_ = n->fix_by;
    // The operator holds its own copy, so later edits to the node's colour do not reach it until
    // the next reset.
    if (fix_by_ == 2) flag_colour_.reset(new (std::nothrow) QORColour(n->flag_colour));
}

void QORNodeTVGamutOp::generate_data(ProgressMonitor*) {
    std::fputs(system_ == 1 ? "Doing gamut op in PAL space. Fixing by " : "Doing gamut op in NTSC space. Fixing by ",
               stdout);
    std::fputs(fix_by_ == 1 ? "saturation\n" : fix_by_ == 0 ? "luminance\n" : "flagging\n", stdout);
    CData* in_data = input(0) != nullptr ? input(0)->data() : nullptr;
    auto* in = dynamic_cast<CDataImage*>(in_data);
    auto* out = dynamic_cast<CDataImage*>(own_data());
    if (in == nullptr || out == nullptr) return;
    QORPixmap* image = in->take_image();
    // A fix_by other than 0 and 1 always has a flag colour.
    if (image != nullptr)
        PixOpVideoSafe(system_ == 1 ? 1 : 0, fix_by_ == 1 ? 1 : 0, flag_colour_.get()).apply_in_place(image);
    // Also reached when the input had no pixmap, in which case the output is given null.
    out->set_image(image);
}

// ---- exposure and lighting ----

CNODE_DEFINE_LIBRARY_CLASS(QORNodeExposure, filters_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(QORNodeBacklight, filters_plugin_start_up)

QORNodeExposure::QORNodeExposure() {
    auto* exposure = new ScaleSubColumn();
    exposure->set_defaults(Vector(1, 0.0));
    add_sub_column(1, exposure, QORString("Exposure"));
}

QORNodeExposure::QORNodeExposure(QORIStream& in) : DWNode(in) {
    (void)read_int(in, kExposureFormat);
    // The format number read just before is discarded, but it must be consumed because storer
    // writes it ahead of lighting_mode.
    lighting_mode = read_int(in, lighting_mode);
}

QORNodeExposure::~QORNodeExposure() = default;
QORNodeBacklight::~QORNodeBacklight() = default;

void QORNodeExposure::storer(QOROStream& out) const {
    DWNode::storer(out);
    out << kExposureFormat << lighting_mode;
}

CNodeOp* QORNodeExposure::make_op(int) { return new (std::nothrow) QORNodeExposureOp(this); }

void QORNodeExposureOp::reset(CNode& node) {
    auto* n = dynamic_cast<QORNodeExposure*>(&node);
    const CData* out = own_data();
    if (n == nullptr || out == nullptr) return;
    exposure_ = track_value(*n, 1, out->frame(), 0.0);
    lighting_mode_ = n->lighting_mode;
}

void QORNodeExposureOp::generate_data(ProgressMonitor* progress) {
    auto* out = dynamic_cast<QORDataBacklight*>(own_data());
    if (out == nullptr) return;
    CData* in = input(0) != nullptr ? input(0)->data() : nullptr;
    // The input passes its result into the backlight data first. Mode and exposure are set
    // afterwards, so this node's values win over anything the transfer stores in those fields.
    // With no input they are still set.
    if (in != nullptr) in->pass_result_to(*out, progress);
    out->lighting_mode = lighting_mode_;
    out->exposure = exposure_;
}

// ---- motion blur ----

CNODE_DEFINE_LIBRARY_CLASS(QORNodeMotionBlur, filters_plugin_start_up)

QORNodeMotionBlur::QORNodeMotionBlur() {
    auto* trail = new ScaleSubColumn();
    trail->set_defaults(Vector(1, 0.0));
    add_sub_column(1, trail, QORString("Trail"));
    add_sub_column(2, new SampleSubColumn(), QORString("Sample"));
}

bool QORNodeMotionBlur::bind_to_owner() {
    const bool result = DWNode::bind_to_owner();
    // The stream constructor adds no sub-columns itself, so a loaded node may lack the sample one.
    // It is added once the base class has bound the node and a column exists, and the null test
    // avoids a second one beside that from the default constructor.
    if (column() != nullptr && get_sub_column(2) == nullptr)
        add_sub_column(2, new SampleSubColumn(), QORString("Sample"));
    return result;
}

QORNodeMotionBlur::QORNodeMotionBlur(QORIStream& in) : DWNode(in) {
    // A value that cannot be read counts as 1, which leaves first_sample_blur on.
    first_sample_blur = read_int(in, 1) != 0;
}

QORNodeMotionBlur::~QORNodeMotionBlur() = default;

void QORNodeMotionBlur::storer(QOROStream& out) const {
    out.note_version(kVersion);
    DWNode::storer(out);
    out << static_cast<int>(first_sample_blur);
}

CNodeOp* QORNodeMotionBlur::make_op(int) { return new (std::nothrow) QORNodeMotionBlurOp(this); }
