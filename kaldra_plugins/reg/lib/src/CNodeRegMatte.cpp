#include "CNodeRegMatte.h"

#include <new>

#include "CNodeOp.h"
#include "QORMessage.h"
#include "RegPlugin.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeRegMatte, reg_plugin_start_up)

CNodeRegMatte::~CNodeRegMatte() = default;

// The generic op hands input 0 (the drawing) on.
CNodeOp* CNodeRegMatte::make_op(int) { return new (std::nothrow) CNodeOp(this); }

MessageText CNodeRegMatte::input_channel_label(int input_index) const {
    switch (input_index) {
        case 0: return QORMessage("regnode/ChannelRegRegToDrawing");
        case 1: return QORMessage("regnode/ChannelRegMatte");
        default: return MessageText();
    }
}
