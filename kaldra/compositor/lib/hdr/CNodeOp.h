// The per-node workers of an evaluation: CNodeOp (one per node and path), the
// OpInput of each of its input channels listing the operations that feed it,
// and the converters between the data a worker makes and the data requested.
#pragma once
#include <memory>
#include <vector>

#include "CData.h"
#include "IntBuffer.h"
#include "QORString.h"

class CNode;
class CNodeOp;
class CNodeEvaluation;
class OpInputs;
class ProgressMonitor;

// Turns an operation's data into the requested type around its three steps.
class CDataConvertor {
public:
    virtual ~CDataConvertor();
    virtual void convert_request_data_from(CData& data, CData& requested);
    virtual void convert_immediate_data_to(CData& data, CData& requested);
    virtual void convert_generated_data_to(CData& data, CData& requested, ProgressMonitor* progress);
    virtual void spare_conversion(CData& data, CData& requested);
    virtual bool is_satisfied() const;
};

class OpInput : public QORObject {
public:
    OpInput(OpInputs* inputs, int count, int data_type, bool marked);
    OpInput(const OpInput&) = delete;
    OpInput& operator=(const OpInput&) = delete;
    ~OpInput() override;

    int count() const { return static_cast<int>(sources_.size()); }
    CNodeOp* source(int i) const {
        return i >= 0 && i < count() ? sources_[static_cast<size_t>(i)] : nullptr;
    }
    void set_source(int i, CNodeOp* op);
    int data_type() const { return data_type_; }
    bool marked() const { return marked_; }
    OpInputs* inputs() const { return inputs_; }
    CNodeOp* consumer() const;
    CData* merged() const { return merged_.get(); }
    // The merged data with several sources (null with none), else the source's data.
    CData* data() const;
    CData* connection_data(int i) const;
    void copy_requests_to_sources();
    void init_merged(ProgressMonitor* progress);
    void generate_merged(ProgressMonitor* progress);
    void clear_merged();
    void release_merged() { merged_.reset(); }
    void set_order(const IntBuffer& order, bool keep);
    const IntBuffer* order() const { return order_.get(); }

private:
    OpInputs* inputs_;
    int data_type_;
    std::vector<CNodeOp*> sources_;  // owned by the evaluation
    std::unique_ptr<CData> merged_;
    bool marked_;
    std::unique_ptr<IntBuffer> order_;
};

class OpInputs : public QORObject {
public:
    OpInputs(CNodeOp* op, int count);
    OpInputs(const OpInputs&) = delete;
    OpInputs& operator=(const OpInputs&) = delete;
    ~OpInputs() override;
    int count() const { return static_cast<int>(inputs_.size()); }
    OpInput* input(int i) const { return i >= 0 && i < count() ? inputs_[static_cast<size_t>(i)] : nullptr; }
    void set_input(int i, OpInput* input);
    CNodeOp* op() const { return op_; }
    void copy_requests_to_sources();
    void init_merged(ProgressMonitor* progress);
    void generate_merged(ProgressMonitor* progress);
    void clear_merged();
    void copy_request_to_inputs(const CData& data);
    // The inputs of more than one source, in input order: only they have
    // merged data, so only they take part in the merging steps.
    const std::vector<OpInput*>& merging() const { return merging_; }

private:
    CNodeOp* op_;
    std::vector<OpInput*> inputs_;  // owned
    std::vector<OpInput*> merging_;
};

class CNodeOp : public QORObject {
public:
    explicit CNodeOp(CNode* node);
    CNodeOp(const CNodeOp&) = delete;
    CNodeOp& operator=(const CNodeOp&) = delete;
    ~CNodeOp() override;

    virtual void reset(CNode& node);
    virtual void copy_request_data_to_inputs();
    virtual void init_data(ProgressMonitor* progress);
    virtual void generate_data(ProgressMonitor* progress);
    virtual void disabled_copy_request_data_to_inputs();
    virtual void disabled_init_data(ProgressMonitor* progress);
    virtual void disabled_generate_data(ProgressMonitor* progress);
    virtual void init_inputs(ProgressMonitor* progress);
    virtual void generate_inputs(ProgressMonitor* progress);
    virtual bool bypassed_when_isolating() const;
    virtual bool transparent_when_isolating() const;
    virtual bool always_evaluate() const;
    virtual bool default_true_op_query() const;

    CNode* node() const { return node_; }
    const QORString& node_name() const { return node_name_; }
    int serial() const { return serial_; }
    OpInput* parent_input() const { return parent_input_; }
    // Inline: ops ask for their inputs at every frame.
    int input_count() const { return inputs_ != nullptr ? inputs_->count() : 0; }
    OpInput* input(int i) const { return inputs_ != nullptr ? inputs_->input(i) : nullptr; }
    // What consumers read: the requested data when there is one, else the data.
    CData* data() const;
    CData* own_data() const { return data_.get(); }
    CData* requested_data() const { return requested_.get(); }
    CDataConvertor* converter() const { return converter_.get(); }
    int output_index() const { return output_index_; }
    int mode() const { return mode_; }
    bool combine() const { return combine_; }
    CNodeEvaluation* evaluation() const { return evaluation_; }
    bool output_channel_marked() const;
    bool types_match() const;
    void request_inputs_again(ProgressMonitor* progress);
    void request_input_again(int i, ProgressMonitor* progress);
    bool upstream_bypassed() const;
    CData* find_data_downstream(int type) const;
    CData* find_data(int type) const;

private:
    friend class CNodeEvaluation;
    // The request step of this operation alone.
    void request_step();
    // The request step of every operation below the input, depth first.
    static void request_subtree(OpInput& input);
    // The init step of every operation below the input, sources first.
    static void init_subtree(OpInput& input, ProgressMonitor* progress);
    void init_step(ProgressMonitor* progress);
    void generate_step(ProgressMonitor* progress);
    int data_inputs(bool& any) const;

    CNode* node_;
    QORString node_name_;
    int serial_;
    OpInput* parent_input_ = nullptr;
    std::unique_ptr<OpInputs> inputs_;
    int output_index_ = 0;
    std::unique_ptr<CData> data_;
    std::unique_ptr<CData> requested_;
    std::unique_ptr<CDataConvertor> converter_;
    int mode_ = 0;
    bool combine_ = false;
    CNodeEvaluation* evaluation_ = nullptr;
};
