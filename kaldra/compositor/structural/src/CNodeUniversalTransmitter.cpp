/*
 * Keeps the column names of a transmitter and its receiver in step with the graph. A change of
 * inputs calls sync with a default name: the joined source names for the transmitter, the
 * transmitter's name for the receiver. The receiver also hides its input count and upstream list,
 * while evaluation still passes through.
 */
#include "CNodeUniversalTransmitter.h"

#include <memory>

#include "CNodePassOp.h"
#include "Column.h"
#include "StructuralNodeLibrary.h"

CNODE_DEFINE_LIBRARY_CLASS(CNodeUniversalTransmitter, structural_nodes_start_up)
CNODE_DEFINE_LIBRARY_CLASS(CNodeUniversalReceiver, structural_nodes_start_up)

void ColumnNameFollower::sync(XSNode& node, const QORString& default_name) {
    Column* column = node.column();
    const QORString* stored = column != nullptr ? column->name() : nullptr;
    const QORString current = stored != nullptr ? *stored : QORString();
    // A name other than the one last seen was given by the user.
    if (auto_name && current != last_name && !last_name.is_empty()) auto_name = false;
    // An unnamed column takes the default even when auto_name is false, and the flag stays false
    // in that pass.
    if (auto_name || current.is_empty()) {
        if (column != nullptr) column->set_name(default_name);
        last_name = default_name;
    } else {
        last_name = current;
        if (current == default_name) auto_name = true;
    }
}

// Transmitter

CNodeUniversalTransmitter::CNodeUniversalTransmitter(const CNodeUniversalTransmitter& other) : DWNode(other) {
    naming_.auto_name = other.naming_.auto_name;
}

// With the flag off, the first sync keeps a stored name such as "Crowd" instead of replacing it.
CNodeUniversalTransmitter::CNodeUniversalTransmitter(QORIStream& in) : DWNode(in) { naming_.auto_name = false; }

CNodeOp* CNodeUniversalTransmitter::make_op(int) { return new (std::nothrow) CNodePassOp(this); }

void CNodeUniversalTransmitter::inputs_changed() { naming_.sync(*this, source_names()); }

// Receiver

CNodeUniversalReceiver::CNodeUniversalReceiver(const CNodeUniversalReceiver& other) : DWNode(other) {
    naming_.auto_name = other.naming_.auto_name;
}

CNodeUniversalReceiver::CNodeUniversalReceiver(QORIStream& in) : DWNode(in) { naming_.auto_name = false; }

CNodeOp* CNodeUniversalReceiver::make_op(int) { return new (std::nothrow) CNodePassOp(this); }

CNode* CNodeUniversalReceiver::transmitter() const {
    // The list from upstream_direct is freed here; the node it points to is only borrowed.
    std::unique_ptr<QORLinkedList> up(upstream_direct());
    return up != nullptr && up->head() != nullptr ? static_cast<CNode*>(up->head()->object()) : nullptr;
}

int CNodeUniversalReceiver::input_count() const {
    if (is_selected()) return DWNode::input_count();
    const CNode* t = transmitter();
    return t != nullptr && t->is_selected() ? DWNode::input_count() : 0;
}

void CNodeUniversalReceiver::inputs_changed() {
    CNode* t = transmitter();
    // Without a transmitter there is no default name, so the column is left alone.
    if (t != nullptr) naming_.sync(*this, t->name());
}

QORLinkedList* CNodeUniversalReceiver::upstream_nodes(bool include_grouped, bool through_hidden) const {
    if (!include_grouped) return new QORLinkedList(false);
    return DWNode::upstream_nodes(include_grouped, through_hidden);
}
