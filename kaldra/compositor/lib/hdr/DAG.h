// The lightweight copy of a graph's structure on which the edit checks run:
// one DAGOp per node, DAGOpChannels mirroring its channels and DAGOpConnections
// mirroring its wires, with a topological sort.
#pragma once
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "QORLinkedList.h"

class CNode;
class CNodeGraph;
class CNodeChannel;
class CNodeConnection;
class cdata_tDArray;
class DAGOp;
class DAGOpChannelArray;
class DAGOpParticipant;
class DAGChannelParticipant;

class DAGOpChannel;

class DAGOpConnection : public QORObject {
public:
    DAGOpConnection(DAGOpChannel* s, DAGOpChannel* t) : source(s), target(t) {}
    DAGOpChannel* source;
    DAGOpChannel* target;
};

class DAGOpChannel : public QORObject {
public:
    DAGOpChannel(DAGOpChannelArray* array, int index);
    DAGOpChannel(const DAGOpChannel&) = delete;
    DAGOpChannel& operator=(const DAGOpChannel&) = delete;
    // The channels of an output array delete their connections.
    ~DAGOpChannel() override;

    int index() const { return index_; }
    DAGOpChannelArray* array() const { return array_; }
    DAGOp* op() const;
    bool is_output() const;
    const QORLinkedList& connections() const { return connections_; }
    int connection_count() const { return connections_.count(); }
    void add_connection(DAGOpConnection* c, int position = -1);
    // False, with a program error, when the channel does not hold it.
    bool remove_connection(DAGOpConnection* c);
    DAGOpConnection* connection_at(int position) const;

    DAGChannelParticipant* participant() const { return participant_; }
    void set_participant(DAGChannelParticipant* p);
    const cdata_tDArray* types() const { return types_; }
    // Takes the set (null for none).
    void set_types(cdata_tDArray* t);

private:
    DAGOpChannelArray* array_;
    int index_;
    QORLinkedList connections_{false};
    DAGChannelParticipant* participant_ = nullptr;
    cdata_tDArray* types_ = nullptr;
};

class DAGOpChannelArray {
public:
    DAGOpChannelArray(DAGOp* op, int count, bool output);
    DAGOpChannelArray(const DAGOpChannelArray&) = delete;
    DAGOpChannelArray& operator=(const DAGOpChannelArray&) = delete;
    ~DAGOpChannelArray();
    DAGOp* op() const { return op_; }
    int count() const { return static_cast<int>(channels_.size()); }
    bool is_output() const { return output_; }
    DAGOpChannel* channel(int i) const {
        return i >= 0 && i < count() ? channels_[static_cast<std::size_t>(i)] : nullptr;
    }

private:
    DAGOp* op_;
    bool output_;
    std::vector<DAGOpChannel*> channels_;
};

class DAGOp : public QORObject {
public:
    explicit DAGOp(CNode* node);
    DAGOp(const DAGOp&) = delete;
    DAGOp& operator=(const DAGOp&) = delete;
    // Outputs first, so that input channels never see a deleted connection.
    ~DAGOp() override;
    virtual void spare_op_hook() {}
    virtual int input_count() const;
    virtual int output_count() const;
    virtual void attach_to_group(void*) {}
    virtual void detach_from_group(void*) {}

    CNode* node() const { return node_; }
    DAGOpChannel* input(int i) const { return inputs_ != nullptr ? inputs_->channel(i) : nullptr; }
    DAGOpChannel* output(int i) const { return outputs_ != nullptr ? outputs_->channel(i) : nullptr; }
    int visit_state = 0;
    DAGOpParticipant* participant() const { return participant_; }
    // Deletes the previous participant when the op owned it.
    void set_participant(DAGOpParticipant* p, bool owned);

private:
    CNode* node_;
    DAGOpChannelArray* inputs_ = nullptr;
    DAGOpChannelArray* outputs_ = nullptr;
    DAGOpParticipant* participant_ = nullptr;
    bool owns_participant_ = false;
};

class DAG {
public:
    explicit DAG(const CNodeGraph& graph);
    DAG(const DAG&) = delete;
    DAG& operator=(const DAG&) = delete;
    ~DAG();

    const CNodeGraph& graph() const { return graph_; }
    const std::vector<DAGOp*>& ops() const { return ops_; }
    DAGOp* op_of(const CNode* node) const;
    // False when either end has no op or no channel of that index.
    bool add_connection(CNodeChannel* source, CNodeChannel* target);
    void connect(DAGOpChannel* source, DAGOpChannel* target);
    void remove_connection(const CNodeConnection& connection);
    // Dependency order; false, with the order unchanged, when a loop exists.
    bool sort();

private:
    bool visit(DAGOp* op, std::vector<DAGOp*>& result);

    const CNodeGraph& graph_;
    std::vector<DAGOp*> ops_;  // owned
    std::unordered_map<const CNode*, DAGOp*> map_;
};
