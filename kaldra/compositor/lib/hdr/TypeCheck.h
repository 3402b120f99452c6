// The participants of the "type_checker" pass: they propagate the sets of data
// types that may flow through each channel, refuse inputs that cannot receive
// what their node handles and merges that cannot be made, and, when the pass
// applies its results, leave the resolved types in the nodes.
#pragma once
#include "CdataTDArray.h"
#include "DAGPass.h"

// Set operations of the check.
namespace typecheck {
// A's elements, in A's order, that occur in B.
void intersect(cdata_tDArray& a, const cdata_tDArray& b);
// Inserts after each registered type the types it converts to, transitively.
void widen(cdata_tDArray& set);
// Drops registered types whose inputs take only one connection.
void merge_filter(cdata_tDArray& set);
cdata_tDArray* all_types();
cdata_tDArray* handled_types(const CNode& node);
}  // namespace typecheck

class TypeCheckChannelParticipant : public DAGChannelParticipant {
public:
    void run() override;
};

class TypeCheckOrdinaryParticipant : public DAGOpParticipant {
public:
    void run() override;
};

class TypeCheckPassThroughParticipant : public DAGOpParticipant {
public:
    explicit TypeCheckPassThroughParticipant(bool restrict) : restrict_(restrict) {}
    void run() override;
    bool restricts() const { return restrict_; }

private:
    bool restrict_;
};
