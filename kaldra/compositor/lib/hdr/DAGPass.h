// A pass over the copy of a graph: it sorts the DAG, hands every op and channel
// the participant that the node or data type gives for the pass's name, runs
// them in dependency order and stops at the first notice.
#pragma once
#include <memory>

#include "DAG.h"
#include "DAGMessage.h"
#include "QORString.h"

class DAGPass;

// Receives the notices of a pass; answers true to go on. It owns each notice.
class DAGCollector {
public:
    virtual ~DAGCollector();
    virtual bool take(DAGMessage* notice) = 0;
};

// Keeps the code of the last notice and stops the pass.
class DAGCodeCollector : public DAGCollector {
public:
    bool take(DAGMessage* notice) override;
    int code() const { return code_; }

private:
    int code_ = 0;
};

class DAGOpParticipant : public QORObject {
public:
    virtual void run() = 0;
    void attach(DAGOp* op, DAGPass* pass) {
        op_ = op;
        pass_ = pass;
    }
    DAGOp* op() const { return op_; }
    DAGPass* pass() const { return pass_; }

private:
    DAGOp* op_ = nullptr;
    DAGPass* pass_ = nullptr;
};

class DAGChannelParticipant : public QORObject {
public:
    virtual void run() = 0;
    void attach(DAGOpChannel* channel, DAGPass* pass) {
        channel_ = channel;
        pass_ = pass;
    }
    DAGOpChannel* channel() const { return channel_; }
    DAGPass* pass() const { return pass_; }

private:
    DAGOpChannel* channel_ = nullptr;
    DAGPass* pass_ = nullptr;
};

// Reports failure (code 0) for a node that gives no participant.
class DAGDefaultParticipant : public DAGOpParticipant {
public:
    void run() override;
};

class DAGPass {
public:
    // Takes the default participant (null for none); builds the DAG at once.
    DAGPass(const CNodeGraph& graph, const char* name, DAGOpParticipant* default_participant);
    DAGPass(const DAGPass&) = delete;
    DAGPass& operator=(const DAGPass&) = delete;
    ~DAGPass();

    const CNodeGraph& graph() const { return graph_; }
    DAG& dag() { return *dag_; }
    const QORString& name() const { return name_; }
    void set_collector(DAGCollector* c) { collector_ = c; }
    bool apply() const { return apply_; }
    void set_apply(bool a) { apply_ = a; }
    bool stopped() const { return stop_; }

    void prepare();
    // True when no notice stopped it.
    bool run();
    // Hands the notice to the collector (deleted without one); returns the stop flag.
    bool report(DAGMessage* notice);

private:
    const CNodeGraph& graph_;
    std::unique_ptr<DAG> dag_;
    QORString name_;
    std::unique_ptr<DAGOpParticipant> default_;
    DAGCollector* collector_ = nullptr;
    bool apply_ = false;
    bool stop_ = false;
};
