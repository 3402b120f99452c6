/*
 * Passes a drawing through from channel 0, or, in matte mode, fetches only the image on channel 1.
 * In that mode the request goes to the matte input alone and generate_data() keeps the image in
 * matte_ with its region in matte_region_, leaving the op's own output alone. The mode has to be
 * chosen before the request is copied, because each stage tests it.
 */
#include "CNodeRegMatte.h"

#include <new>

#include "CDataImage.h"
#include "QORPixmap.h"
#include "QORMessage.h"
#include "RegPlugin.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeRegMatte, reg_plugin_start_up)

CNodeRegMatte::~CNodeRegMatte() = default;

CNodeOp* CNodeRegMatte::make_op(int) { return new (std::nothrow) CNodeRegMatteOp(this); }

MessageText CNodeRegMatte::input_channel_label(int input_index) const {
    switch (input_index) {
        case 0: return QORMessage("regnode/ChannelRegRegToDrawing");
        case 1: return QORMessage("regnode/ChannelRegMatte");
        default: return MessageText();
    }
}

CNodeRegMatteOp::CNodeRegMatteOp(CNode* node) : CNodeOp(node) {}
CNodeRegMatteOp::~CNodeRegMatteOp() = default;

namespace {
// The request as the caller made it: the data the evaluation converts to,
// where there is one.
const CData* request_of(const CNodeOp& op) {
    return op.requested_data() != nullptr ? op.requested_data() : op.own_data();
}
}  // namespace

void CNodeRegMatteOp::copy_request_data_to_inputs() {
    if (!matte_mode_) return CNodeOp::copy_request_data_to_inputs();
    const CData* request = request_of(*this);
    OpInput* matte = input(1);
    if (request == nullptr || matte == nullptr) return;
    // Each connection and the merged data get the same request, so the matte is asked for
    // whichever of them is used.
    for (int j = 0; j < matte->count(); ++j)
        if (CData* d = matte->connection_data(j)) d->copy_request_from(*request);
    if (CData* merged = matte->merged()) merged->copy_request_from(*request);
}

void CNodeRegMatteOp::init_data(ProgressMonitor* progress) {
    if (!matte_mode_) CNodeOp::init_data(progress);
}

void CNodeRegMatteOp::generate_data(ProgressMonitor* progress) {
    if (!matte_mode_) return CNodeOp::generate_data(progress);
    // The old matte is dropped before the input is looked at: a missing or empty image then leaves
    // no matte and an empty region.
    matte_.reset();
    matte_region_ = BoundIntRect();
    auto* image = dynamic_cast<CDataImage*>(input(1) != nullptr ? input(1)->data() : nullptr);
    if (image == nullptr || image->image() == nullptr || image->region().is_empty()) return;
    matte_region_ = image->region();
    // The pixmap is taken from the input rather than copied, so matte_ owns it from here on.
    matte_.reset(image->take_image());
}
