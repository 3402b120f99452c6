/*
 * A terminal node that hands its input on through a CNodePassOp and sheds what old records carry
 * along: surplus ints while reading, and column tracks when it is bound to its owner.
 */
#include "CNodeRostrum.h"

#include <iostream>

#include "CNodePassOp.h"
#include "Column.h"
#include "ImageNodeLibrary.h"
#include "QORIStream.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeRostrum, image_nodes_start_up)

CNodeRostrum::CNodeRostrum(QORIStream& in) : DWNode(in) {
    if (in.error() != 0) return;
    const int v = in.version();
    if (v >= 94) return;
    // Versions 87 to 93 hold four trailing ints and earlier ones two; they must be consumed so the
    // stream stands at what follows the node.
    const int dropped = v >= 87 ? 4 : 2;
    for (int i = 0; i < dropped && in.error() == 0; ++i) {
        int unused = 0;
        in >> unused;
    }
}

CNodeRostrum::~CNodeRostrum() = default;

CNodeOp* CNodeRostrum::make_op(int) { return new (std::nothrow) CNodePassOp(this); }

bool CNodeRostrum::bind_to_owner() {
    const bool result = DWNode::bind_to_owner();
    Column* c = column();
    if (c == nullptr || c->track_count() == 0) return result;
    while (c->track_count() > 0) {
        auto* sub = static_cast<SubColumn*>(c->tracks().head()->object());
        // The column tells its watchers, unlinks the track and hands it back.
        SubColumn* removed = c->remove_sub_column(sub);
        // Without this exit a refused removal would leave the count unchanged and the loop running
        // forever.
        if (removed == nullptr) break;
        delete removed;
    }
    c->refresh();
    std::cout << "Warning: old style camera node, column data ignored.\n";
    return result;
}
