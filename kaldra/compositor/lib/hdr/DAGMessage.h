// The notices of the graph checks (a code and a text; the first one ends the
// check) and the evaluation's progress status, which shares their base.
#pragma once
#include "QORObject.h"
#include "QORString.h"

// Pairs each result of a graph check with a number and a text behind one abstract base. A notice
// goes by pointer to DAGPass::report, whose collector takes ownership and may keep just the code.
// Since DAGCodeCollector also starts at 0, kDAGFailure is told from no notice by the pass's stop
// flag, not by the code.
enum : int {
    kDAGFailure = 0,
    kDAGLoop = 1000,
    kDAGMultipleConnections = 1001,
    kDAGIncompatibleTypes = 1002,
    kDAGSingleOutputConnection = 1003,
};

class DAGMessage : public QORObject {
public:
    DAGMessage(int code, int value) : code_(code), value_(value) {}
    int code() const { return code_; }
    int value() const { return value_; }
    virtual QORString text() const = 0;

private:
    int code_;
    int value_;
};

class DAGFailureNotice : public DAGMessage {
public:
    DAGFailureNotice() : DAGMessage(kDAGFailure, 0) {}
    QORString text() const override { return "Failed!"; }
};

class DAGLoopNotice : public DAGMessage {
public:
    DAGLoopNotice() : DAGMessage(kDAGLoop, 0) {}
    QORString text() const override { return "No Loops allowed in the DAG"; }
};

class DAGMultipleConnectionsNotice : public DAGMessage {
public:
    DAGMultipleConnectionsNotice() : DAGMessage(kDAGMultipleConnections, 0) {}
    QORString text() const override { return "Multiple Connections not allowed"; }
};

class DAGIncompatibleTypesNotice : public DAGMessage {
public:
    DAGIncompatibleTypesNotice() : DAGMessage(kDAGIncompatibleTypes, 0) {}
    QORString text() const override { return "Incompatiable Types"; }
};

// "Initialising" without a node name, else "Rendering " and the name.
class CNodeEvalStatus : public DAGMessage {
public:
    CNodeEvalStatus() : DAGMessage(32, 400) {}
    explicit CNodeEvalStatus(const QORString& node_name) : DAGMessage(32, 400), has_name_(1), name_(node_name) {}
    QORString text() const override;
    // Copies through the private copy constructor, so a named status stays named; the result is
    // null when memory runs out.
    QORObject* copy() const override { return new (std::nothrow) CNodeEvalStatus(*this); }
    bool has_name() const { return has_name_ != 0; }
    const QORString& node_name() const { return name_; }

private:
    CNodeEvalStatus(const CNodeEvalStatus&) = default;
    // Set by the choice of constructor, not by the string: a status built with an empty node name
    // still answers true from has_name().
    int has_name_ = 0;
    QORString name_;
};
