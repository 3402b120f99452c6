/*
 * Turns a node and everything feeding it into a tree of operations and runs that tree for one
 * requested data type. build makes a separate operation for each connection it follows, and ops_
 * lists an operation after the ones that feed it, with the root last. prepare must come before
 * generate: it walks the list backwards, so that requests and modes pass from consumer to source.
 * generate then walks forwards, so that inputs are ready before their consumer runs. Bypass and
 * isolation settings are read in prepare and have to be set by then.
 */
#include "CNodeEvaluation.h"

#include <algorithm>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeGenericOp.h"
#include "CdataTDArray.h"
#include "EvaluationLock.h"
#include "ProgressMonitor.h"

CNodeEvalListener::~CNodeEvalListener() = default;

namespace {
// A variable channel type resolved from the node's resolved types; 0 when the
// set cannot serve the requested type.
int resolve_type(const CNode& node, int declared, int requested) {
    // Fixed types pass straight through. For a variable type, a resolved set of one entry gives
    // that entry whatever was requested; with several, the requested type must be among them, or
    // the 0 makes build fail.
    if (declared != kDataVariableA && declared != kDataVariableB) return declared;
    const cdata_tDArray* set = node.resolved_types();
    if (set == nullptr || set->length() == 0) return kDataImage;
    if (set->length() == 1) return set->at(0);
    return set->contains(requested) ? requested : 0;
}

bool aborted(ProgressMonitor* progress, int step) { return progress != nullptr && progress->poll(step); }
}  // namespace

CNodeEvaluation::CNodeEvaluation(int requested_type, CNode* node, int output_index)
    : node_(node), output_index_(output_index) {
    // A null node or a failed build leaves root_ null; prepare and generate then do nothing and
    // result_data returns null.
    if (node != nullptr) root_ = build(nullptr, requested_type, node, output_index);
}

CNodeEvaluation::~CNodeEvaluation() = default;

void CNodeEvaluation::set_bypass_serials(const int* serials, int count) {
    bypass_.assign(serials, serials + std::max(count, 0));
}

bool CNodeEvaluation::is_bypassed(int serial) const {
    return std::find(bypass_.begin(), bypass_.end(), serial) != bypass_.end();
}

CData* CNodeEvaluation::result_data() const { return root_ != nullptr ? root_->data() : nullptr; }

CNodeOp* CNodeEvaluation::build(OpInput* parent, int requested_type, CNode* node, int output_index) {
    // Failure cuts ops_ back to this length. If it held 3 operations on entry and 2 were built for
    // the inputs, those 2 are deleted and the 3 from elsewhere in the tree stay.
    const int mark = ops_.count();
    std::unique_ptr<CNodeOp> op(node->make_op(output_index));
    auto fail = [&]() -> CNodeOp* {
        // What was built for this node's inputs goes with it.
        while (ops_.count() > mark) delete ops_.remove_last();
        return nullptr;
    };
    if (op == nullptr) return fail();
    op->parent_input_ = parent;
    op->evaluation_ = this;
    const CNodeChannelSet* channels = node->inputs();
    const int n = channels != nullptr ? channels->count() : 0;
    op->inputs_ = std::make_unique<OpInputs>(op.get(), n);
    for (int i = n - 1; i >= 0; --i) {
        const CNodeChannel* ch = channels->channel(i);
        const int type = resolve_type(*node, ch->data_type(), requested_type);
        if (type == 0) return fail();
        auto* input = new OpInput(op->inputs_.get(), ch->connection_count(), type, ch->marked());
        op->inputs_->set_input(i, input);
        int j = 0;
        ListWalker w(ch->connections());
        while (w.next() != nullptr) {
            const CNodeChannel* src = static_cast<CNodeConnection*>(w.current())->source();
            CNode* source_node = src != nullptr ? src->node() : nullptr;
            // A source that cannot be built leaves a null entry and does not fail this operation.
            // The index advances for missing sources too, so that it keeps matching the position
            // of the connection.
            if (source_node != nullptr) input->set_source(j, build(input, type, source_node, src->index()));
            ++j;
        }
    }
    int own_type = kDataImage;
    if (output_index >= 0) {
        const CNodeDescriptor* d = node->node_class_descriptor();
        own_type = resolve_type(*node, d != nullptr ? d->output_type(output_index) : 0, requested_type);
    }
    op->data_.reset(create_data(own_type));
    if (op->data_ == nullptr) return fail();
    op->data_->set_producer_serial(node->serial());
    op->output_index_ = output_index;
    // The node delivers another type than its consumer wants, so the result needs a second data
    // object and a converter. Own type 2 requested as 5 needs the registered pair (2, 5); without
    // it the build fails.
    if (requested_type != own_type) {
        op->requested_.reset(create_data(requested_type));
        CDataTypeCompat* pair = CNodeGenericOpRegistry::instance().find_conversion(own_type, requested_type);
        if (op->requested_ == nullptr || pair == nullptr) return fail();
        op->converter_.reset(pair->make_converter(*op));
        if (op->converter_ == nullptr) return fail();
    }
    // Until this release the unique_ptr owns the operation, so each failure above frees it.
    CNodeOp* built = op.release();
    ops_.append(built);
    return built;
}

void CNodeEvaluation::send_status(const CNodeEvalStatus& record) {
    for (CNodeEvalListener* l : listeners_) {
        // Each listener owns its own copy, which lets callers pass a temporary record.
        l->status(std::unique_ptr<CNodeEvalStatus>(static_cast<CNodeEvalStatus*>(record.copy())));
    }
}

void CNodeEvaluation::decide_mode(CNodeOp& op) {
    const CNodeOp* consumer = op.parent_input_ != nullptr ? op.parent_input_->consumer() : nullptr;
    // The consumer's combine_ must already be decided, which the backward walk in prepare ensures.
    // The root has no consumer and combines only in mode 0; a marked channel overrides both and
    // combines only in mode 1.
    bool c = consumer != nullptr ? consumer->combine_ : (&op == root_ && mode_ == 0);
    if (op.output_channel_marked() || (op.parent_input_ != nullptr && op.parent_input_->marked())) c = mode_ == 1;
    // The request arrives in the type the consumer wants and has to be translated to the node's
    // own type before it goes on to the inputs.
    if (op.requested_ != nullptr && op.converter_ != nullptr) {
        op.converter_->convert_request_data_from(*op.data_, *op.requested_);
    }
    const CNode& node = *op.node_;
    // With isolate set, only the operation with isolated_serial and those that always evaluate do
    // their work; the others pass their input through.
    const bool pass = node.disabled() || (!ignore_view_disabled && node.view_disabled()) ||
                      is_bypassed(op.serial_) || (isolate && !op.always_evaluate() && op.serial_ != isolated_serial);
    op.mode_ = pass ? 1 : (c ? 2 : 0);
    if (op.mode_ != 1) op.reset(*op.node_);
    if (op.mode_ == 0) {
        op.copy_request_data_to_inputs();
    } else {
        op.disabled_copy_request_data_to_inputs();
    }
    op.inputs_->copy_requests_to_sources();
    // Stored even when this operation is passed through, so that its sources inherit the decision
    // across it.
    op.combine_ = c;
}

void CNodeEvaluation::prepare() {
    if (root_ == nullptr) return;
    if (!listeners_.empty() && !isolate) send_status(CNodeEvalStatus());
    // All clearing is done before the first decide_mode call. In a single loop, the requests an
    // operation had just handed to its sources would be wiped when the walk reached those sources.
    for (QORLinkOb* l = ops_.tail(); l != nullptr; l = l->prev()) {
        auto* op = static_cast<CNodeOp*>(l->object());
        op->inputs_->clear_merged();
        if (op == root_) {
            // The caller's request stays (on the data the root converts to, where it has one, which
            // its own data's request is made from again); only the last result goes.
            if (op->requested_ != nullptr) {
                op->data_->clear();
                op->requested_->release_result();
            } else {
                op->data_->release_result();
            }
            continue;
        }
        op->data_->clear();
        if (op->requested_ != nullptr) op->requested_->clear();
    }
    for (QORLinkOb* l = ops_.tail(); l != nullptr; l = l->prev()) decide_mode(*static_cast<CNodeOp*>(l->object()));
}

void CNodeEvaluation::append_subtree(CNodeOp* op) {
    // Inputs go in before the operation itself, which restores the order generate needs after the
    // tree has changed.
    for (int i = 0; i < op->input_count(); ++i) {
        OpInput* in = op->input(i);
        for (int j = in != nullptr ? in->count() - 1 : -1; j >= 0; --j) {
            if (in->source(j) != nullptr) append_subtree(in->source(j));
        }
    }
    ops_.append(op);
}

void CNodeEvaluation::reorder() {
    if (!reorder_needed_ || root_ == nullptr) return;
    ops_.clear();
    append_subtree(root_);
    reorder_needed_ = false;
}

void CNodeEvaluation::generate(ProgressMonitor* progress) {
    if (root_ == nullptr) return;
    reorder();
    int step = 0;
    if (aborted(progress, step)) return;
    for (QORLinkOb* l = ops_.head(); l != nullptr; l = l->next()) {
        if (aborted(progress, ++step)) return;
        // The lock is taken afresh for each operation and is free while progress is polled, so
        // other threads get a turn between steps.
        EvaluationLockHold hold;
        static_cast<CNodeOp*>(l->object())->init_step(progress);
    }
    // The first call cleared the flag, so this one acts only if it was raised during the init
    // steps.
    reorder();
    const bool tell = !listeners_.empty() && !isolate;
    for (QORLinkOb* l = ops_.head(); l != nullptr; l = l->next()) {
        // The step count runs on from the init loop: with 3 operations, init polls steps 1 to 3
        // and this loop 4 to 6.
        if (aborted(progress, ++step)) return;
        auto* op = static_cast<CNodeOp*>(l->object());
        if (tell) send_status(CNodeEvalStatus(op->node_name()));
        EvaluationLockHold hold;
        op->generate_step(progress);
    }
}
