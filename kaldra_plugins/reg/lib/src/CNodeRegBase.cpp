/*
 * Walks the node graph behind a registration node's inputs. Connections are numbered through the
 * channels in order, and input_connection() turns such a number into a connection for the methods
 * that name a source or gather its transform. The walks go through source_node(), which gives null
 * at a loose end, and they are bounded in depth or steps so that a cycle ends. What a frame looks
 * like is left to virtual calls, which read_frame() bundles.
 */
#include "CNodeRegBase.h"

#include "AlertHandler.h"
#include "CNodeChannel.h"
#include "CNodeRegMatte.h"
#include "ClassManager.h"
#include "QORMessage.h"

namespace {

ClassDescriptor*& descriptor_slot() {
    static ClassDescriptor* d = nullptr;
    return d;
}

CNode* source_node(const CNodeConnection* c) {
    return c != nullptr && c->source() != nullptr ? c->source()->node() : nullptr;
}

// Depth-first from the last channel and connection: the first leaf found; every
// leaf met adds its name. Guards against cycles by depth.
CNode* find_leaf(CNode* node, std::vector<QORString>& names, CNodeRegMatte** matte, int depth) {
    if (node == nullptr || depth > 10000) return nullptr;
    const CNodeChannelSet* set = node->inputs();
    // A leaf is a node without input channels. A node that has channels with nothing connected is
    // no leaf: it adds no name and yields null.
    if (set == nullptr || set->count() == 0) {
        const QORString n = node->name();
        if (!n.is_empty()) names.push_back(n);
        return node;
    }
    int last = set->count() - 1;
    if (auto* m = dynamic_cast<CNodeRegMatte*>(node)) {
        // Overwritten by each matte met further on, so the last one in the walk is what the caller
        // gets.
        if (matte != nullptr) *matte = m;
        last = 0;  // the matte image does not count as a source
    }
    CNode* first = nullptr;
    for (int c = last; c >= 0; --c) {
        const CNodeChannel* ch = set->channel(c);
        if (ch == nullptr) continue;
        for (int k = ch->connection_count() - 1; k >= 0; --k) {
            CNode* leaf = find_leaf(source_node(ch->connection(k)), names, matte, depth + 1);
            // The walk goes on after the first leaf because the names of the others are still to
            // be collected.
            if (first == nullptr) first = leaf;
        }
    }
    return first;
}

}  // namespace

ClassDescriptor* CNodeRegBase::descriptor() {
    if (descriptor_slot() == nullptr) {
        // A descriptor already registered under this name is reused, so the class does not get a
        // second one.
        if (ClassDescriptor* known = ClassManager::instance()->inq_descriptor("CNodeRegBase")) {
            descriptor_slot() = known;
        } else {
            // A plain descriptor: the class is abstract and never read.
            descriptor_slot() = new ClassDescriptor("CNodeRegBase", "DWNode", nullptr, -1, ClassManager::instance());
        }
    }
    return descriptor_slot();
}

CNodeRegBase::~CNodeRegBase() = default;

void CNodeRegBase::storer(QOROStream& out) const {
    DWNode::storer(out);
    // The base data is already written at this point; the alert warns and does not stop the save.
    if (is_not_saved_mark()) alert2(QORMessage("regnode/RegNotSaved", MessageText(name())), QORMessage("base/Warning"));
}

// The reading only points at what the node holds, so it must be copied before another frame is
// asked for. The fields not listed here keep the defaults of the struct.
CNodeRegBase::FrameReading CNodeRegBase::read_frame(int frame) {
    return {&ordering_at(frame), &links_at(frame), &input_types(), &composite_flags()};
}

int CNodeRegBase::channel_connection_count(int channel) const {
    const CNodeChannel* ch = input_channel(channel);
    return ch != nullptr ? ch->connection_count() : 0;
}

int CNodeRegBase::input_connection_count() const {
    const CNodeChannelSet* set = inputs();
    int n = 0;
    for (int c = 0; set != nullptr && c < set->count(); ++c) n += channel_connection_count(c);
    return n;
}

// With one connection on channel 0 and two on channel 1, number 2 becomes 1 after channel 0 and so
// finds the second one of channel 1. A negative number or one past the end gives null.
CNodeConnection* CNodeRegBase::input_connection(int i) const {
    const CNodeChannelSet* set = inputs();
    for (int c = 0; set != nullptr && c < set->count() && i >= 0; ++c) {
        const int n = channel_connection_count(c);
        if (i < n) return set->channel(c)->connection(i);
        i -= n;
    }
    return nullptr;
}

// Leaves A and B behind a node C give "A, B via C"; a direct leaf gives just its own name. Without
// a leaf the direct node is returned. matte is written only when a matte node is met, so the
// caller has to set it beforehand.
CNode* CNodeRegBase::input_source(int i, QORString* name, CNodeRegMatte** matte) const {
    CNode* direct = source_node(input_connection(i));
    if (direct == nullptr) {
        if (name != nullptr) *name = QORString("(no node)");
        return nullptr;
    }
    std::vector<QORString> leaves;
    CNode* leaf = find_leaf(direct, leaves, matte, 0);
    if (name != nullptr) {
        QORString joined;
        for (size_t k = 0; k < leaves.size(); ++k) joined = k == 0 ? leaves[k] : joined + ", " + leaves[k];
        const QORString own = direct->name();
        if (joined.is_empty()) {
            *name = own;
        } else if (own.is_empty() || leaf == direct) {
            *name = joined;
        } else {
            *name = joined + " via " + own;
        }
        if (name->is_empty()) *name = QORString("(no node)");
    }
    return leaf != nullptr ? leaf : direct;
}

// Multiplies the transforms from the nearest node back to the source. At each step it follows the
// last connection of the last connected channel, except at a matte node, where channel 0 carries
// the drawing and channel 1 must not be followed.
Matrix44 CNodeRegBase::chain_transform(int i, int frame, bool invert) const {
    Matrix44 m;
    CNode* node = source_node(input_connection(i));
    for (int hops = 0; node != nullptr && hops < 100000; ++hops) {
        if (auto* dw = dynamic_cast<DWNode*>(node)) m = multiply(m, dw->transform_at(frame));
        const CNodeConnection* next = nullptr;
        if (dynamic_cast<CNodeRegMatte*>(node) != nullptr) {
            const CNodeChannel* ch = node->input_channel(0);
            next = ch != nullptr && ch->connection_count() > 0 ? ch->connection(0) : nullptr;
        } else if (const CNodeChannelSet* set = node->inputs()) {
            for (int c = set->count() - 1; c >= 0 && next == nullptr; --c) {
                const CNodeChannel* ch = set->channel(c);
                if (ch != nullptr && ch->connection_count() > 0) next = ch->connection(ch->connection_count() - 1);
            }
        }
        node = source_node(next);
    }
    if (invert) m.invert();
    return m;
}

void CNodeRegBase::frames_changed(int first, int last) {
    DWNode::frames_changed(first, last);
    // Changes reported while a save is running must not put the not-saved mark back on.
    if (!saving_) check_not_saved();
}

bool CNodeRegBase::is_fully_connected() const {
    if (input_connection_count() == 0) return false;
    const CNodeChannelSet* set = outputs();
    for (int c = 0; set != nullptr && c < set->count(); ++c)
        if (set->channel(c) != nullptr && set->channel(c)->connection_count() > 0) return true;
    return false;
}

QORStringDArray CNodeRegBase::input_names(int first, int count) const {
    // A negative count gives an empty array.
    QORStringDArray names(count > 0 ? count : 0);
    for (int k = 0; k < names.size; ++k) input_source(first + k, &names.elements[k], nullptr);
    return names;
}
