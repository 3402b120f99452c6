// The evaluation of one output of one node for one request: a tree of per-node
// operations built from the graph upstream, requests passed from the root to
// the sources, then data generated sources first.
#pragma once
#include <memory>
#include <vector>

#include "CNodeOp.h"
#include "DAGMessage.h"
#include "QORLinkedList.h"

class CNode;
class ProgressMonitor;

// Receives the evaluation's progress records; it owns each one.
class CNodeEvalListener {
public:
    virtual ~CNodeEvalListener();
    virtual void status(std::unique_ptr<CNodeEvalStatus> record) = 0;
};

class CNodeEvaluation {
public:
    CNodeEvaluation(int requested_type, CNode* node, int output_index);
    CNodeEvaluation(const CNodeEvaluation&) = delete;
    CNodeEvaluation& operator=(const CNodeEvaluation&) = delete;
    ~CNodeEvaluation();

    void set_mode(int mode) { mode_ = mode; }
    int mode() const { return mode_; }
    bool isolate = false;
    int isolated_serial = 0;
    bool ignore_view_disabled = true;
    void set_bypass_serials(const int* serials, int count);
    void clear_bypass_serials() { bypass_.clear(); }
    bool is_bypassed(int serial) const;
    void add_listener(CNodeEvalListener* l) { listeners_.push_back(l); }
    void set_reorder_needed() { reorder_needed_ = true; }

    CNode* node() const { return node_; }
    int output_index() const { return output_index_; }
    // Null when the evaluated node could not be built.
    CNodeOp* root() const { return root_; }
    CData* result_data() const;
    const QORLinkedList& operations() const { return ops_; }
    void prepare();
    void generate(ProgressMonitor* progress);

private:
    CNodeOp* build(OpInput* parent, int requested_type, CNode* node, int output_index);
    void decide_mode(CNodeOp& op);
    void send_status(const CNodeEvalStatus& record);
    void reorder();
    void append_subtree(CNodeOp* op);

    int mode_ = 2;
    bool reorder_needed_ = false;
    CNode* node_;
    int output_index_;
    CNodeOp* root_ = nullptr;
    QORLinkedList ops_{true};
    std::vector<CNodeEvalListener*> listeners_;
    std::vector<int> bypass_;
};
