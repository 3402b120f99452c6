/*
 * Evaluates a graph of operators by passing requests, descriptions and results between their data
 * objects. Requests travel from a consumer to its sources, merged inputs and converters being
 * served on the way; descriptions then travel back, sources first, and results follow the same
 * inputs-first order within a step. An input with several sources puts its own merged data between
 * them and the consumer, while a single source is read directly. When requested data exists,
 * consumers see that and the op computes in its own data, with the converter bridging the two. A
 * non-zero mode swaps the normal copy, init and generate calls for their disabled variants.
 */
#include "CNodeOp.h"

#include <algorithm>

#include "CNode.h"
#include "CNodeChannel.h"
#include "CNodeEvaluation.h"

// CDataConvertor

CDataConvertor::~CDataConvertor() = default;
void CDataConvertor::convert_request_data_from(CData&, CData&) {}
void CDataConvertor::convert_immediate_data_to(CData&, CData&) {}
void CDataConvertor::convert_generated_data_to(CData&, CData&, ProgressMonitor*) {}
void CDataConvertor::spare_conversion(CData&, CData&) {}
// With this base answer, an op that has requested data does not look past itself in
// find_data_downstream.
bool CDataConvertor::is_satisfied() const { return false; }

// OpInput

OpInput::OpInput(OpInputs* inputs, int count, int data_type, bool marked)
    : inputs_(inputs), data_type_(data_type), sources_(static_cast<size_t>(std::max(count, 0)), nullptr),
      marked_(marked) {
    // Only an input with two or more sources owns merged data; the other merge methods treat its
    // absence as nothing to do.
    if (count > 1) merged_.reset(create_data(data_type));
}

OpInput::~OpInput() = default;

// The index refers to the current order, which set_order may have changed. Sources are borrowed:
// the input never deletes them.
void OpInput::set_source(int i, CNodeOp* op) {
    if (i >= 0 && i < count()) sources_[static_cast<size_t>(i)] = op;
}

CNodeOp* OpInput::consumer() const { return inputs_ != nullptr ? inputs_->op() : nullptr; }

CData* OpInput::data() const {
    // With no sources merged_ is null too, so an unconnected input yields null; with several,
    // callers get the merged data and never a single source's.
    if (count() != 1) return merged_.get();
    return sources_[0] != nullptr ? sources_[0]->data() : nullptr;
}

CData* OpInput::connection_data(int i) const {
    CNodeOp* s = source(i);
    return s != nullptr ? s->data() : nullptr;
}

// Second hop of a request: copy_request_to_inputs has written it into the merged data, and here it
// fans out to each source. A single source needs no second hop, since data() already is that
// source's data.
void OpInput::copy_requests_to_sources() {
    if (merged_ == nullptr) return;
    for (CNodeOp* s : sources_) {
        if (s != nullptr && s->data() != nullptr) s->data()->copy_request_from(*merged_);
    }
}

void OpInput::init_merged(ProgressMonitor* progress) {
    if (merged_ != nullptr) merged_->init_merged(*this, progress);
}

void OpInput::generate_merged(ProgressMonitor* progress) {
    if (merged_ != nullptr) merged_->generate_merged(*this, progress);
}

void OpInput::clear_merged() {
    if (merged_ != nullptr) merged_->clear();
}

// Each order applies to the natural order, not to the current one, so successive calls do not
// compound. Entry i names the natural position of the source that moves to place i: order 2, 0, 1
// turns A, B, C into C, A, B. With keep false, an order equal to the current one returns early;
// with keep true it is applied again.
void OpInput::set_order(const IntBuffer& order, bool keep) {
    const auto n = static_cast<unsigned>(count());
    if (order_ != nullptr) {
        bool same = order_->length == order.length;
        for (unsigned i = 0; same && i < order.length; ++i) same = order_->at(static_cast<int>(i)) == order.at(static_cast<int>(i));
        if (!keep && same) return;
        // Back to the natural order: source j returns to position previous[j].
        std::vector<CNodeOp*> natural(sources_.size(), nullptr);
        for (unsigned j = 0; j < n; ++j) {
            // Inverts the earlier permutation: for 2, 0, 1 over C, A, B, C returns to place 2, A
            // to 0 and B to 1.
            const int p = order_->at(static_cast<int>(j));
            if (p >= 0 && static_cast<unsigned>(p) < n) natural[static_cast<size_t>(p)] = sources_[j];
        }
        sources_ = natural;
        order_.reset();
    }
    // An order that is not a permutation of the sources is refused.
    std::vector<bool> seen(n, false);
    if (order.length != n) return;
    for (unsigned i = 0; i < n; ++i) {
        const int p = order.at(static_cast<int>(i));
        // Marking places as used catches duplicates: 0, 0, 2 fails at its second entry.
        if (p < 0 || static_cast<unsigned>(p) >= n || seen[static_cast<size_t>(p)]) return;
        seen[static_cast<size_t>(p)] = true;
    }
    std::vector<CNodeOp*> permuted(sources_.size(), nullptr);
    for (unsigned i = 0; i < n; ++i) permuted[i] = sources_[static_cast<size_t>(order.at(static_cast<int>(i)))];
    sources_ = permuted;
    order_ = std::make_unique<IntBuffer>(order);
    // Tells the evaluation, if the consumer has one, that the sources now stand in a different
    // order.
    CNodeOp* op = consumer();
    if (op != nullptr && op->evaluation() != nullptr) op->evaluation()->set_reorder_needed();
}

// OpInputs

OpInputs::OpInputs(CNodeOp* op, int count) : op_(op), inputs_(static_cast<size_t>(std::max(count, 0)), nullptr) {}

OpInputs::~OpInputs() {
    for (OpInput* i : inputs_) delete i;
}

// Takes ownership of the input even when the index is out of range, in which case it is deleted at
// once. The slot's former input is deleted, so merging_ is rebuilt from scratch to hold no pointer
// to it.
void OpInputs::set_input(int i, OpInput* input) {
    if (i < 0 || i >= count()) {
        delete input;
        return;
    }
    delete inputs_[static_cast<size_t>(i)];
    inputs_[static_cast<size_t>(i)] = input;
    // A source count is fixed when an input is made.
    merging_.clear();
    for (OpInput* in : inputs_)
        if (in != nullptr && in->count() > 1) merging_.push_back(in);
}

void OpInputs::copy_requests_to_sources() {
    for (OpInput* i : merging_) i->copy_requests_to_sources();
}

void OpInputs::init_merged(ProgressMonitor* progress) {
    for (OpInput* i : merging_) i->init_merged(progress);
}

void OpInputs::generate_merged(ProgressMonitor* progress) {
    for (OpInput* i : merging_) i->generate_merged(progress);
}

void OpInputs::clear_merged() {
    for (OpInput* i : merging_) i->clear_merged();
}

// Writes into each input's data(), which is the merged data for several sources and the source's
// own data for one.
void OpInputs::copy_request_to_inputs(const CData& data) {
    for (OpInput* i : inputs_) {
        if (i != nullptr && i->data() != nullptr) i->data()->copy_request_from(data);
    }
}

// CNodeOp

CNodeOp::CNodeOp(CNode* node)
    : node_(node), node_name_(node != nullptr ? node->name() : QORString()), serial_(node != nullptr ? node->serial() : 0) {}

CNodeOp::~CNodeOp() = default;

void CNodeOp::reset(CNode&) {}

void CNodeOp::copy_request_data_to_inputs() {
    if (inputs_ != nullptr && data_ != nullptr) inputs_->copy_request_to_inputs(*data_);
}

// By default the op takes on the description of its first input; further inputs are ignored. If
// that input has no data the request is reset, and an op without inputs leaves its data untouched.
void CNodeOp::init_data(ProgressMonitor*) {
    if (input_count() == 0 || data_ == nullptr) return;
    CData* in = input(0) != nullptr ? input(0)->data() : nullptr;
    if (in != nullptr) {
        in->copy_description_to(*data_);
    } else {
        data_->reset_request();
    }
}

void CNodeOp::generate_data(ProgressMonitor* progress) {
    if (input_count() == 0 || data_ == nullptr) return;
    CData* in = input(0) != nullptr ? input(0)->data() : nullptr;
    if (in != nullptr) in->pass_result_to(*data_, progress);
}

void CNodeOp::disabled_copy_request_data_to_inputs() { copy_request_data_to_inputs(); }

// Mode 1 uses the first input alone, other modes use them all: with three inputs, mode 1 gives 1
// and mode 2 gives 3. Mode 1 gives 1 even with no inputs, so their presence is reported separately
// through any.
int CNodeOp::data_inputs(bool& any) const {
    any = input_count() > 0;
    return mode_ == 1 ? 1 : input_count();
}

// Passes the input through when one is used, or merges the inputs in index order when several are.
// Passing through needs equal data types, so on a mismatch the normal init_data runs instead. The
// reset comes first because merging adds to whatever request data_ holds.
void CNodeOp::disabled_init_data(ProgressMonitor* progress) {
    if (data_ == nullptr) return;
    data_->reset_request();
    bool any = false;
    const int n = data_inputs(any);
    if (!types_match()) {
        init_data(progress);
        return;
    }
    if (n == 1) {
        CData* in = input(0) != nullptr ? input(0)->data() : nullptr;
        if (in != nullptr) in->copy_description_to(*data_);
        return;
    }
    for (int i = 0; i < n; ++i) {
        CData* in = input(i) != nullptr ? input(i)->data() : nullptr;
        if (in != nullptr) data_->merge_request_from(*in, progress);
    }
}

// Must choose the same branch as disabled_init_data, so that the result matches the description
// prepared there: both test types_match and then the count from data_inputs.
void CNodeOp::disabled_generate_data(ProgressMonitor* progress) {
    bool any = false;
    const int n = data_inputs(any);
    if (!any || data_ == nullptr) return;
    if (!types_match()) {
        generate_data(progress);
        return;
    }
    if (n == 1) {
        CData* in = input(0) != nullptr ? input(0)->data() : nullptr;
        if (in != nullptr) in->pass_result_to(*data_, progress);
        return;
    }
    for (int i = 0; i < n; ++i) {
        CData* in = input(i) != nullptr ? input(i)->data() : nullptr;
        if (in != nullptr) data_->merge_result_from(*in, progress);
    }
}

void CNodeOp::init_inputs(ProgressMonitor* progress) {
    if (inputs_ == nullptr) return;
    for (OpInput* in : inputs_->merging()) {
        if (in->merged() == nullptr) continue;
        // The merged data still holds the request sent on to the sources, so it is reset before
        // their descriptions are merged into it.
        in->merged()->reset_request();
        in->init_merged(progress);
    }
}

void CNodeOp::generate_inputs(ProgressMonitor* progress) {
    if (inputs_ == nullptr) return;
    for (OpInput* in : inputs_->merging()) {
        if (in->merged() == nullptr) continue;
        // Drops the result of an earlier pass before the sources are merged anew.
        in->merged()->release_result();
        in->generate_merged(progress);
    }
}

bool CNodeOp::bypassed_when_isolating() const {
    return evaluation_ != nullptr && evaluation_->isolate && !always_evaluate();
}
bool CNodeOp::transparent_when_isolating() const {
    return evaluation_ != nullptr && evaluation_->isolate && !always_evaluate();
}
bool CNodeOp::always_evaluate() const { return false; }
bool CNodeOp::default_true_op_query() const { return true; }

// Consumers read and write requested data when it exists, so a request may arrive there while the
// op itself works on data_.
CData* CNodeOp::data() const { return requested_ != nullptr ? requested_.get() : data_.get(); }

bool CNodeOp::output_channel_marked() const {
    if (output_index_ < 0 || node_ == nullptr) return false;
    const CNodeChannel* c = node_->output_channel(output_index_);
    return c != nullptr && c->marked();
}

// Inputs without data are ignored, so an op with no connected inputs matches.
bool CNodeOp::types_match() const {
    if (data_ == nullptr) return false;
    for (int i = 0; i < input_count(); ++i) {
        const CData* d = input(i) != nullptr ? input(i)->data() : nullptr;
        if (d != nullptr && d->type() != data_->type()) return false;
    }
    return true;
}

// The order matters: the consumer's request sits in requested data, while the inputs are served
// from data_, so conversion comes first. The request then reaches the inputs' data and last,
// through merged data, the separate sources.
void CNodeOp::request_step() {
    if (requested_ != nullptr && converter_ != nullptr) converter_->convert_request_data_from(*data_, *requested_);
    if (mode_ != 0) {
        disabled_copy_request_data_to_inputs();
    } else {
        copy_request_data_to_inputs();
    }
    if (inputs_ != nullptr) inputs_->copy_requests_to_sources();
}

// Visits an op before its sources, since each op can only pass on a request it has already
// received. There is no record of visited ops, so one reached by two paths is stepped twice.
void CNodeOp::request_subtree(OpInput& input) {
    for (int j = 0; j < input.count(); ++j) {
        CNodeOp* s = input.source(j);
        if (s == nullptr) continue;
        s->request_step();
        for (int i = 0; i < s->input_count(); ++i) {
            if (s->input(i) != nullptr) request_subtree(*s->input(i));
        }
    }
}

// Visits sources before the op, the reverse of request_subtree, because an op's description is
// built from theirs.
void CNodeOp::init_subtree(OpInput& input, ProgressMonitor* progress) {
    for (int j = 0; j < input.count(); ++j) {
        CNodeOp* s = input.source(j);
        if (s == nullptr) continue;
        for (int i = 0; i < s->input_count(); ++i) {
            if (s->input(i) != nullptr) init_subtree(*s->input(i), progress);
        }
        s->init_step(progress);
    }
}

void CNodeOp::init_step(ProgressMonitor* progress) {
    // Merged inputs are filled first because init_data reads them through data(); the converter
    // comes last because it reads the finished data_.
    init_inputs(progress);
    if (mode_ != 0) {
        disabled_init_data(progress);
    } else {
        init_data(progress);
    }
    if (converter_ != nullptr && requested_ != nullptr) converter_->convert_immediate_data_to(*data_, *requested_);
}

void CNodeOp::generate_step(ProgressMonitor* progress) {
    generate_inputs(progress);
    if (mode_ != 0) {
        disabled_generate_data(progress);
    } else {
        generate_data(progress);
    }
    if (converter_ != nullptr && requested_ != nullptr) {
        converter_->convert_generated_data_to(*data_, *requested_, progress);
    }
}

void CNodeOp::request_inputs_again(ProgressMonitor* progress) {
    copy_request_data_to_inputs();
    for (int i = 0; i < input_count(); ++i) {
        if (input(i) == nullptr) continue;
        request_subtree(*input(i));
        init_subtree(*input(i), progress);
    }
}

// Repeats the request and init passes for one input only, then refreshes its merged data from the
// sources. This op's own description is not rebuilt.
void CNodeOp::request_input_again(int i, ProgressMonitor* progress) {
    OpInput* in = input(i);
    if (in == nullptr) return;
    in->copy_requests_to_sources();
    request_subtree(*in);
    init_subtree(*in, progress);
    in->init_merged(progress);
}

// True when every connected source lets its work be skipped: it is bypassed and has no converter,
// its converter is satisfied, or it is transparent and the same holds further up. A set flag on
// data_ rules this out as soon as an input has sources. Without any sources the answer is true.
bool CNodeOp::upstream_bypassed() const {
    if (data_ != nullptr && data_->flag()) {
        for (int i = 0; i < input_count(); ++i) {
            if (input(i) != nullptr && input(i)->count() > 0) return false;
        }
    }
    for (int i = 0; i < input_count(); ++i) {
        const OpInput* in = input(i);
        for (int j = 0; in != nullptr && j < in->count(); ++j) {
            const CNodeOp* s = in->source(j);
            if (s == nullptr) continue;
            const bool ok = (s->bypassed_when_isolating() && s->converter() == nullptr) ||
                            (s->converter() != nullptr && s->converter()->is_satisfied()) ||
                            (s->transparent_when_isolating() && s->upstream_bypassed());
            if (!ok) return false;
        }
    }
    return true;
}

// Climbs consumer by consumer while each one is transparent and its upstream is bypassed, then
// returns the farthest data of the wanted type. Nearer ops are tried as the recursion unwinds,
// ending with this op's own data_, and null means none matched. A set flag on data_ stops the
// climb here.
CData* CNodeOp::find_data_downstream(int type) const {
    const CNodeOp* consumer = parent_input_ != nullptr ? parent_input_->consumer() : nullptr;
    // A satisfied converter lets the consumer pass its sources through (as
    // upstream_bypassed counts it), so what it converts to goes downstream too:
    // kept in its own requested data, it would be dropped beside sources that
    // drew in place.
    const bool converted_through =
        requested_ != nullptr && converter_ != nullptr && converter_->is_satisfied() && requested_->type() == type;
    if ((requested_ == nullptr || converted_through) && (data_ == nullptr || !data_->flag()) && consumer != nullptr &&
        consumer->upstream_bypassed() && consumer->transparent_when_isolating()) {
        if (CData* d = consumer->find_data_downstream(type)) return d;
    }
    return data_ != nullptr && data_->type() == type ? data_.get() : nullptr;
}

CData* CNodeOp::find_data(int type) const {
    CData* d = find_data_downstream(type);
    // Falls back to the op's output whatever its type, so callers cannot assume the result has the
    // type they asked for.
    return d != nullptr ? d : data();
}
