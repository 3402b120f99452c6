// Generic operations (which node class handles which data type, and the
// factory of its worker for that data), conversion pairs between data types,
// and the process-wide registry that attaches operations to node descriptors.
#pragma once
#include <mutex>
#include <vector>

#include "ClassDescriptor.h"
#include "QORLinkedList.h"

class CNode;
class CNodeOp;
class CNodeDescriptor;
class CDataTypeInfo;

using CNodeOpFactory = CNodeOp* (*)(CNode* node);

class CNodeGenericOpDescriptor : public ClassDescriptor {
    QOR_DECLARE_CLASS(CNodeGenericOpDescriptor)
public:
    // Registers with the generic-op registry once built.
    CNodeGenericOpDescriptor(const char* name, const char* base_name, QORReadFunction read_fn, int version,
                             ClassManager* registry, const char* node_class_name, int data_type,
                             CNodeOpFactory factory);
    // Without a factory; registers like a constructed one.
    explicit CNodeGenericOpDescriptor(QORIStream& in);
    ~CNodeGenericOpDescriptor() override;
    void storer(QOROStream& out) const override;

    const QORString& node_class_name() const { return node_class_name_; }
    int data_type() const { return data_type_; }
    CNodeOpFactory factory() const { return factory_; }

private:
    QORString node_class_name_;
    int data_type_ = 0;
    CNodeOpFactory factory_ = nullptr;
};

// The base of every generic-operation class: one named class per (node class,
// data type) pair. Instances come only from streams.
class CNodeGenericOp : public QORObject {
    QOR_DECLARE_CLASS(CNodeGenericOp)
public:
    CNodeGenericOp() = default;
    explicit CNodeGenericOp(QORIStream& in);
    void storer(QOROStream& out) const override;
    QORString node_class_name;
    int data_type = 0;
};

// A conversion pair: data of the natural type may stand in for the accepted
// type. Registers itself with the registry when built.
class CDataTypeCompat : public QORObject {
public:
    CDataTypeCompat(int data_type, int accepted_type);
    CDataTypeCompat(const CDataTypeCompat&) = delete;
    CDataTypeCompat& operator=(const CDataTypeCompat&) = delete;
    int data_type() const { return data_type_; }
    int accepted_type() const { return accepted_type_; }
    // The converter of the op's data into the accepted type (the caller owns it).
    virtual class CDataConvertor* make_converter(CNodeOp& op) = 0;

private:
    int data_type_;
    int accepted_type_;
};

// Created on first use and never destroyed; safe to use from two threads.
class CNodeGenericOpRegistry {
public:
    static CNodeGenericOpRegistry& instance();

    void add_node_descriptor(CNodeDescriptor* d);
    void add_op_descriptor(CNodeGenericOpDescriptor* d);
    void add_data_type(CDataTypeInfo* info);
    void add_conversion(CDataTypeCompat* pair);
    CDataTypeCompat* find_conversion(int data_type, int accepted_type) const;
    // A snapshot of the node descriptors, in registration order.
    std::vector<CNodeDescriptor*> node_descriptors() const;
    std::vector<CNodeGenericOpDescriptor*> pending() const;
    std::vector<CDataTypeInfo*> data_types() const;

private:
    CNodeGenericOpRegistry() = default;
    void attach_pending();

    mutable std::recursive_mutex lock_;
    QORLinkedList node_descriptors_{false};
    QORLinkedList conversions_{false};
    QORLinkedList data_types_{false};
    QORLinkedList pending_{false};
};
