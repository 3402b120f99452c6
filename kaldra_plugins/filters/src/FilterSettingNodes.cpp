#include "FilterSettingNodes.h"

#include <memory>
#include <new>

#include "CNodeOp.h"
#include "FiltersLibrary.h"
#include "QORIStream.h"
#include "QOROStream.h"
#include "StreamRefs.h"

namespace {
constexpr int kVersion95 = 95;
constexpr int kMatteFormat = 2;
constexpr int kExposureFormat = 1;

int read_int(QORIStream& in, int fallback) {
    if (in.error() != 0) return fallback;
    int v = fallback;
    in >> v;
    return in.error() == 0 ? v : fallback;
}
}  // namespace

#define FILTER_PASS_THROUGH_OP(X) \
    CNodeOp* X::make_op(int) { return new (std::nothrow) CNodeOp(this); }

// ---- mattes ----

CNODE_DEFINE_LIBRARY_CLASS(CNodeMatte, filters_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodePositiveMatte, filters_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeNegativeMatte, filters_plugin_start_up)

CNodeMatte::CNodeMatte(QORIStream& in) : DWNode(in) {
    if (in.error() != 0) return;
    const int v = read_int(in, kMatteFormat);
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
    out << kMatteFormat << static_cast<int>(invert) << static_cast<int>(use_alpha);
}

FILTER_PASS_THROUGH_OP(CNodeMatte)

// ---- opacity ----

CNODE_DEFINE_LIBRARY_CLASS(CNodeOpacity, filters_plugin_start_up)

CNodeOpacity::CNodeOpacity(QORIStream& in) : DWNode(in) {
    if (in.error() == 0 && in.version() < kVersion95) (void)read_int(in, 0);
}

CNodeOpacity::~CNodeOpacity() = default;

void CNodeOpacity::storer(QOROStream& out) const {
    out.note_version(kVersion95);
    DWNode::storer(out);
}

FILTER_PASS_THROUGH_OP(CNodeOpacity)

// ---- TV gamut ----

CNODE_DEFINE_LIBRARY_CLASS(QORNodeTVGamut, filters_plugin_start_up)

QORNodeTVGamut::QORNodeTVGamut(QORIStream& in) : DWNode(in) {
    system = read_int(in, system);
    fix_by = read_int(in, fix_by);
    if (in.error() != 0) return;
    if (std::unique_ptr<QORColour> c = read_owned_unique<QORColour>(in, false)) flag_colour = *c;
}

QORNodeTVGamut::~QORNodeTVGamut() = default;

void QORNodeTVGamut::storer(QOROStream& out) const {
    out.note_version(kVersion95);
    DWNode::storer(out);
    out << system << fix_by << &flag_colour;
}

FILTER_PASS_THROUGH_OP(QORNodeTVGamut)

// ---- exposure and lighting ----

CNODE_DEFINE_LIBRARY_CLASS(QORNodeExposure, filters_plugin_start_up)
CNODE_DEFINE_LIBRARY_CLASS(QORNodeBacklight, filters_plugin_start_up)

QORNodeExposure::QORNodeExposure(QORIStream& in) : DWNode(in) {
    (void)read_int(in, kExposureFormat);
    lighting_mode = read_int(in, lighting_mode);
}

QORNodeExposure::~QORNodeExposure() = default;
QORNodeBacklight::~QORNodeBacklight() = default;

void QORNodeExposure::storer(QOROStream& out) const {
    DWNode::storer(out);
    out << kExposureFormat << lighting_mode;
}

FILTER_PASS_THROUGH_OP(QORNodeExposure)

// ---- motion blur ----

CNODE_DEFINE_LIBRARY_CLASS(QORNodeMotionBlur, filters_plugin_start_up)

QORNodeMotionBlur::QORNodeMotionBlur(QORIStream& in) : DWNode(in) {
    first_sample_blur = read_int(in, 1) != 0;
}

QORNodeMotionBlur::~QORNodeMotionBlur() = default;

void QORNodeMotionBlur::storer(QOROStream& out) const {
    out.note_version(kVersion);
    DWNode::storer(out);
    out << static_cast<int>(first_sample_blur);
}

FILTER_PASS_THROUGH_OP(QORNodeMotionBlur)
