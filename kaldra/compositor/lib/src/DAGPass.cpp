/*
 * Runs a named pass over the op graph: prepare() sorts the ops and attaches participants, and
 * run() calls them in that order until a report sets the stop flag. With a default participant, an
 * op's input channels run before the op itself; without one, ops get no participant of their own
 * and the output channels do the work. Notices go through report() to the collector, whose answer
 * decides whether the pass goes on.
 */
#include "DAGPass.h"

#include "CData.h"
#include "CNode.h"

DAGCollector::~DAGCollector() = default;

// Takes ownership of the notice, so the code is copied before the delete. The false answer makes
// report() stop the pass.
bool DAGCodeCollector::take(DAGMessage* notice) {
    code_ = notice != nullptr ? notice->code() : 0;
    delete notice;
    return false;
}

void DAGDefaultParticipant::run() {
    if (pass() != nullptr) pass()->report(new DAGFailureNotice);
}

QORString CNodeEvalStatus::text() const {
    if (!has_name()) return QORString("Initialising");
    QORString t("Rendering ");
    t += name_;
    return t;
}

DAGPass::DAGPass(const CNodeGraph& graph, const char* name, DAGOpParticipant* default_participant)
    : graph_(graph), dag_(std::make_unique<DAG>(graph)), name_(name), default_(default_participant) {}

DAGPass::~DAGPass() = default;

void DAGPass::prepare() {
    if (!dag_->sort()) {
        report(new DAGLoopNotice);
        return;
    }
    for (DAGOp* op : dag_->ops()) {
        if (default_ != nullptr) {
            DAGOpParticipant* p = op->node()->type_participant(name_);
            if (p != nullptr) {
                op->set_participant(p, true);
            } else {
                // The default serves many ops and belongs to the pass, so no op may delete it; a
                // participant made for the node's type is owned by its op.
                op->set_participant(default_.get(), false);
            }
            op->participant()->attach(op, this);
            for (int i = 0; i < op->input_count(); ++i) {
                DAGOpChannel* c = op->input(i);
                c->set_participant(nullptr);
                c->set_participant(CDataTypeInfo::participant_for(name_));
                if (c->participant() != nullptr) c->participant()->attach(c, this);
            }
        } else {
            op->set_participant(nullptr, false);
            for (int i = 0; i < op->output_count(); ++i) {
                DAGOpChannel* c = op->output(i);
                c->set_participant(CDataTypeInfo::participant_for(name_));
                if (c->participant() != nullptr) c->participant()->attach(c, this);
            }
        }
    }
}

bool DAGPass::run() {
    stop_ = false;
    for (DAGOp* op : dag_->ops()) {
        if (stop_) break;
        if (default_ != nullptr) {
            for (int i = 0; !stop_ && i < op->input_count(); ++i) {
                if (op->input(i)->participant() != nullptr) op->input(i)->participant()->run();
            }
            if (!stop_ && op->participant() != nullptr) op->participant()->run();
        } else {
            if (op->participant() != nullptr) op->participant()->run();
            for (int i = 0; !stop_ && i < op->output_count(); ++i) {
                if (op->output(i)->participant() != nullptr) op->output(i)->participant()->run();
            }
        }
    }
    return !stop_;
}

bool DAGPass::report(DAGMessage* notice) {
    // Without a collector the notice is deleted here and the pass stops.
    const bool go_on = collector_ != nullptr ? collector_->take(notice) : (delete notice, false);
    if (!go_on) stop_ = true;
    return stop_;
}
