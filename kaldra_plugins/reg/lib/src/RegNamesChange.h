// The recorded change of a registration node's input names.
#pragma once
#include "CNodeRegBase.h"
#include "Change.h"

// Swaps whole name arrays through the node's set_names, so either direction replaces the full
// list; the node is not owned and must outlive the change.
class RegNamesChange : public Change {
public:
    RegNamesChange(CNodeRegBase* node, const QORStringDArray& before, const QORStringDArray& after)
        : Change(false), node_(node), before_(before), after_(after) {}
    void apply() override { node_->set_names(after_); }
    void revert() override { node_->set_names(before_); }

private:
    CNodeRegBase* node_;
    QORStringDArray before_, after_;
};
