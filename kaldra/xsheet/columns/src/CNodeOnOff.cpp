/*
 * Builds the node with its track and the op that gates its requests. The op's reset() looks the
 * track up at the request's frame and keeps the answer in is_on_, which the copy step then reads,
 * so reset() has to come first.
 */
#include "CNodeOnOff.h"

#include <new>

#include "CNodeDescriptor.h"
#include "ClassManager.h"
#include "Column.h"
#include "SampleSubColumn.h"

CNODE_DEFINE_CLASS_COMMON(CNodeOnOff, "DWNode", -1, "OnOff", 0, false, 1, 1, kDataVariableA, &CNodeOnOff::make)

CNodeOnOff::CNodeOnOff() { add_sub_column(1, new OnOffSubColumn(), QORString("OnOff")); }

CNodeOnOff::~CNodeOnOff() = default;

CNode* CNodeOnOff::make(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new (std::nothrow) CNodeOnOff();
}

CNodeOp* CNodeOnOff::make_op(int) { return new CNodeOnOffOp(this); }

OnOffSubColumn* CNodeOnOff::on_off_track() const { return dynamic_cast<OnOffSubColumn*>(first_sub_column()); }

CNodeOnOffOp::~CNodeOnOffOp() = default;

void CNodeOnOffOp::reset(CNode& node) {
    // The op's own request wins over the shared one when both exist.
    const CData* request = own_data() != nullptr ? own_data() : data();
    OnOffSubColumn* track = dynamic_cast<CNodeOnOff*>(&node) ? static_cast<CNodeOnOff&>(node).on_off_track() : nullptr;
    // A missing track or request counts as off.
    is_on_ = track != nullptr && request != nullptr && track->cell_at(request->frame()) != nullptr;
}

void CNodeOnOffOp::copy_request_data_to_inputs() {
    // Clearing must precede the base copy, which then has nothing to pass on.
    if (!is_on_ && own_data() != nullptr) own_data()->clear();
    CNodeOp::copy_request_data_to_inputs();
}

void CNodeOnOffOp::disabled_copy_request_data_to_inputs() {
    if (mode() == 2) {
        copy_request_data_to_inputs();
    } else {
        CNodeOp::copy_request_data_to_inputs();
    }
}
