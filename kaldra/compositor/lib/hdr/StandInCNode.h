// Placeholders that look like a node of a type without being one: the node
// palette and a dragged node type show them with the type's channels, label
// and category, but they have no column or parameters and are never evaluated
// or stored. The macro form stands for a stored macro and carries its name.
#pragma once
#include <memory>
#include <vector>

#include "CNode.h"

class StandInCNode : public CNode {
public:
    // The descriptor is not owned and must outlive the placeholder.
    explicit StandInCNode(CNodeDescriptor* descriptor);
    ~StandInCNode() override;

    ClassDescriptor* class_descriptor() const override;
    int type_id() const override { return -1; }
    // A placeholder is never evaluated: a program error, and null.
    CNodeOp* make_op(int output_index) override;
    bool is_fully_connected() const override { return true; }
    QORString name() const override { return QORString(); }
    CNodeDescriptor* stood_for() const { return descriptor_; }

    // The placeholders of the node palette: one per registered node type that is
    // not hidden, with its channels, sorted by type label.
    static std::vector<std::unique_ptr<StandInCNode>> palette();
    // The placeholder for a dragged node type: a class name, optionally followed
    // by a blank and a macro name. Null unless the class is a registered node
    // type; nothing is loaded for a name the registry does not know.
    static std::unique_ptr<StandInCNode> from_drag_text(const QORString& text);

private:
    CNodeDescriptor* descriptor_;
};

class StandInMacroCNode : public StandInCNode {
public:
    StandInMacroCNode(CNodeDescriptor* descriptor, const QORString& name);
    QORString name() const override { return name_; }
    QORString type_label() const override { return QORString("Macro"); }

private:
    QORString name_;
};
