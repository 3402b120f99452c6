/*
 * Mirrors a node graph as a graph of ops, one per node, whose input and output channels carry the
 * participants and type sets that passes work on. The DAG builds all ops before it links any, and
 * op_of() leads from a node to its op. Each connection object sits in the lists of both its ends,
 * but on teardown it is deleted through the output side. sort() replaces the op list with one in
 * which sources come before the ops they feed.
 */
#include "DAG.h"

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGraph.h"
#include "CdataTDArray.h"
#include "DAGPass.h"
#include "ProgramError.h"

namespace {
constexpr const char* kSource = "kaldra/compositor/lib/src/DAGOpChannel";
}

// DAGOpChannel

DAGOpChannel::DAGOpChannel(DAGOpChannelArray* array, int index) : array_(array), index_(index) {}

// Only output channels delete connections: the input at the other end lists the same objects, so
// deleting from both sides would free them twice.
DAGOpChannel::~DAGOpChannel() {
    if (is_output()) connections_.clear_and_delete();
    delete participant_;
    delete types_;
}

DAGOp* DAGOpChannel::op() const { return array_->op(); }
bool DAGOpChannel::is_output() const { return array_->is_output(); }

void DAGOpChannel::add_connection(DAGOpConnection* c, int position) {
    if (position < 0) {
        connections_.append(c);
    } else {
        connections_.insert_at(position, c);
    }
}

// Takes the connection out of this channel's list and deletes the link, not the connection itself,
// which the caller must still dispose of. A null or unlisted connection is reported and gives
// false.
bool DAGOpChannel::remove_connection(DAGOpConnection* c) {
    QORLinkOb* link = c != nullptr ? connections_.find_link(c) : nullptr;
    if (link == nullptr) {
        program_error_stream(kSource, 163) << "Program error.\n";
        return false;
    }
    delete connections_.unlink(link);
    return true;
}

DAGOpConnection* DAGOpChannel::connection_at(int position) const {
    return position < 0 ? nullptr : static_cast<DAGOpConnection*>(connections_.nth(position));
}

// Takes ownership of p. Passing the participant already held keeps it alive instead of storing a
// deleted pointer; set_types() follows the same rule.
void DAGOpChannel::set_participant(DAGChannelParticipant* p) {
    if (p != participant_) delete participant_;
    participant_ = p;
}

void DAGOpChannel::set_types(cdata_tDArray* t) {
    if (t != types_) delete types_;
    types_ = t;
}

// DAGOpChannelArray

DAGOpChannelArray::DAGOpChannelArray(DAGOp* op, int count, bool output) : op_(op), output_(output) {
    channels_.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) channels_.push_back(new DAGOpChannel(this, i));
}

DAGOpChannelArray::~DAGOpChannelArray() {
    for (DAGOpChannel* c : channels_) delete c;
}

// DAGOp

DAGOp::DAGOp(CNode* node) : node_(node) {
    if (node->input_count() > 0) inputs_ = new DAGOpChannelArray(this, node->input_count(), false);
    if (node->output_count() > 0) outputs_ = new DAGOpChannelArray(this, node->output_count(), true);
}

DAGOp::~DAGOp() {
    delete outputs_;
    delete inputs_;
    if (owns_participant_) delete participant_;
}

int DAGOp::input_count() const { return inputs_ != nullptr ? inputs_->count() : 0; }
int DAGOp::output_count() const { return outputs_ != nullptr ? outputs_->count() : 0; }

// The old participant is deleted only if the op owned it and it differs from p. Pass owned as
// false for one shared between ops, or the first op destroyed would delete it for the others.
void DAGOp::set_participant(DAGOpParticipant* p, bool owned) {
    if (owns_participant_ && p != participant_) delete participant_;
    participant_ = p;
    owns_participant_ = owned;
}

// DAG

DAG::DAG(const CNodeGraph& graph) : graph_(graph) {
    const QORLinkedList& nodes = graph.nodes();
    map_.reserve(static_cast<size_t>(nodes.count()));
    ListWalker w(nodes);
    while (w.next() != nullptr) {
        auto* n = static_cast<CNode*>(w.current());
        auto* op = new DAGOp(n);
        ops_.push_back(op);
        map_[n] = op;
    }
    // Links are made in a second pass because a connection may lead to a node that comes later in
    // the list. Walking the output channels alone meets each connection from its source side; a
    // target without an op or a matching input channel is passed over.
    for (DAGOp* op : ops_) {
        for (int i = 0; i < op->output_count(); ++i) {
            ListWalker cw(op->node()->output_channel(i)->connections());
            while (cw.next() != nullptr) {
                auto* c = static_cast<CNodeConnection*>(cw.current());
                DAGOp* target = op_of(c->target() != nullptr ? c->target()->node() : nullptr);
                DAGOpChannel* in = target != nullptr ? target->input(c->target()->index()) : nullptr;
                if (in != nullptr) connect(op->output(i), in);
            }
        }
    }
}

DAG::~DAG() {
    for (DAGOp* op : ops_) delete op;
}

DAGOp* DAG::op_of(const CNode* node) const {
    auto it = map_.find(node);
    return it != map_.end() ? it->second : nullptr;
}

// Returns false and changes nothing when an end is null, its node has no op here, or the op gives
// no channel for the index.
bool DAG::add_connection(CNodeChannel* source, CNodeChannel* target) {
    if (source == nullptr || target == nullptr) return false;
    DAGOp* s = op_of(source->node());
    DAGOp* t = op_of(target->node());
    DAGOpChannel* out = s != nullptr ? s->output(source->index()) : nullptr;
    DAGOpChannel* in = t != nullptr ? t->input(target->index()) : nullptr;
    if (out == nullptr || in == nullptr) return false;
    connect(out, in);
    return true;
}

void DAG::connect(DAGOpChannel* source, DAGOpChannel* target) {
    auto* c = new DAGOpConnection(source, target);
    source->add_connection(c);
    target->add_connection(c);
}

// Finds the connection in the input's list by its source channel; if several join the same two
// channels, the last one listed is taken. Both lists must let go of it before the single delete at
// the end. If there is no match, found stays null and each remove_connection() call reports that.
void DAG::remove_connection(const CNodeConnection& connection) {
    DAGOp* s = op_of(connection.source() != nullptr ? connection.source()->node() : nullptr);
    DAGOp* t = op_of(connection.target() != nullptr ? connection.target()->node() : nullptr);
    DAGOpChannel* out = s != nullptr ? s->output(connection.source()->index()) : nullptr;
    DAGOpChannel* in = t != nullptr ? t->input(connection.target()->index()) : nullptr;
    DAGOpConnection* found = nullptr;
    if (in != nullptr) {
        ListWalker w(in->connections());
        while (w.next() != nullptr) {
            auto* c = static_cast<DAGOpConnection*>(w.current());
            if (c->source == out) found = c;
        }
    }
    const bool from_out = out != nullptr && out->remove_connection(found);
    const bool from_in = in != nullptr && in->remove_connection(found);
    if (out == nullptr || in == nullptr) {
        // A missing end is reported like a missing connection.
        if (out == nullptr) program_error_stream(kSource, 163) << "Program error.\n";
        if (in == nullptr) program_error_stream(kSource, 163) << "Program error.\n";
    }
    if (from_out || from_in) delete found;
}

// Depth-first search in which visit_state is 0 for not reached, 1 for on the current path and 2
// for done. A loop leaves ops_ as it was; a partial result must not replace it, since the
// destructor deletes the ops through that list.
bool DAG::sort() {
    for (DAGOp* op : ops_) op->visit_state = 0;
    std::vector<DAGOp*> result;
    result.reserve(ops_.size());
    for (DAGOp* op : ops_) {
        if (op->visit_state == 0 && !visit(op, result)) return false;
    }
    ops_ = std::move(result);
    return true;
}

// Appends op after the ops that feed it: if A feeds B and B is visited first, the call recurses
// into A and the result is A, B. Meeting a source still in state 1 means the path has come back to
// itself, and false then ends the loops of all the callers.
bool DAG::visit(DAGOp* op, std::vector<DAGOp*>& result) {
    op->visit_state = 1;
    bool ok = true;
    for (int i = 0; ok && i < op->input_count(); ++i) {
        ListWalker w(op->input(i)->connections());
        while (ok && w.next() != nullptr) {
            DAGOp* source = static_cast<DAGOpConnection*>(w.current())->source->op();
            if (source->visit_state == 1) {
                ok = false;
            } else if (source->visit_state == 0) {
                ok = visit(source, result);
            }
        }
    }
    result.push_back(op);
    op->visit_state = 2;
    return ok;
}
