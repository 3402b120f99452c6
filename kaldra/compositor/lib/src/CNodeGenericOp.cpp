/*
 * Links operations to the node classes they serve and keeps the process-wide tables of data types
 * and conversions. Node and operation descriptors may arrive in either order: an operation waits
 * in pending_ until a node descriptor with its class name is there, and each arrival of either
 * kind tries the match again. Conversions enter the registry as they are constructed and are
 * looked up by their pair of types. One recursive lock guards all the tables.
 */
#include "CNodeGenericOp.h"

#include "CData.h"
#include "CNodeDescriptor.h"
#include "QORClass.h"

QOR_DEFINE_CLASS(CNodeGenericOpDescriptor, "ClassDescriptor", 120)

CNodeGenericOpDescriptor::CNodeGenericOpDescriptor(const char* name, const char* base_name, QORReadFunction read_fn,
                                                   int version, ClassManager* registry, const char* node_class_name,
                                                   int data_type, CNodeOpFactory factory)
    : ClassDescriptor(name, base_name, read_fn, version, nullptr),
      node_class_name_(node_class_name),
      data_type_(data_type),
      factory_(factory) {
    if (registry != nullptr) registry->add(this);
    // Matching can happen during this call, so node_class_name_ and data_type_ must be set before
    // it.
    CNodeGenericOpRegistry::instance().add_op_descriptor(this);
}

CNodeGenericOpDescriptor::CNodeGenericOpDescriptor(QORIStream& in) : ClassDescriptor(in) {
    in >> data_type_;
    read_string(in, node_class_name_);
    // Joins only after a good read, so that a half-read class name is not matched against node
    // descriptors.
    if (in.error() == 0) CNodeGenericOpRegistry::instance().add_op_descriptor(this);
}

// Registered descriptors live for the whole process.
CNodeGenericOpDescriptor::~CNodeGenericOpDescriptor() = default;

void CNodeGenericOpDescriptor::storer(QOROStream& out) const {
    ClassDescriptor::storer(out);
    out << data_type_;
    store_string(out, node_class_name_);
}

// Only its subclasses are read from streams.
QOR_DEFINE_ABSTRACT_CLASS(CNodeGenericOp, "QORObject", -1)

CNodeGenericOp::CNodeGenericOp(QORIStream& in) : QORObject(in) {
    // The class name comes before the type here, the reverse of the order in
    // CNodeGenericOpDescriptor; storer has to follow it.
    read_string(in, node_class_name);
    in >> data_type;
}

void CNodeGenericOp::storer(QOROStream& out) const {
    QORObject::storer(out);
    store_string(out, node_class_name);
    out << data_type;
}

CDataTypeCompat::CDataTypeCompat(int data_type, int accepted_type)
    : data_type_(data_type), accepted_type_(accepted_type) {
    // The registry keeps this pointer and find_conversion hands it out, so the pair must live as
    // long as the registry is in use.
    CNodeGenericOpRegistry::instance().add_conversion(this);
}

// CNodeGenericOpRegistry

CNodeGenericOpRegistry& CNodeGenericOpRegistry::instance() {
    // Created on first use and not deleted, so static objects in other source files can register
    // during start-up and still reach it at exit, whatever their order.
    static CNodeGenericOpRegistry* registry = new CNodeGenericOpRegistry;
    return *registry;
}

void CNodeGenericOpRegistry::add_node_descriptor(CNodeDescriptor* d) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    node_descriptors_.append(d);
    attach_pending();
}

void CNodeGenericOpRegistry::add_op_descriptor(CNodeGenericOpDescriptor* d) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    pending_.append(d);
    attach_pending();
}

void CNodeGenericOpRegistry::add_data_type(CDataTypeInfo* info) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    data_types_.append(info);
}

void CNodeGenericOpRegistry::add_conversion(CDataTypeCompat* pair) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    conversions_.append(pair);
    // The type's own list learns of the conversion only if the type is already registered, so data
    // types have to be added before their conversions.
    ListWalker w(data_types_);
    while (w.next() != nullptr) {
        auto* info = static_cast<CDataTypeInfo*>(w.current());
        if (info->number() == pair->data_type()) {
            info->append_accepted_type(pair->accepted_type());
            break;
        }
    }
}

CDataTypeCompat* CNodeGenericOpRegistry::find_conversion(int data_type, int accepted_type) const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    ListWalker w(conversions_);
    while (w.next() != nullptr) {
        auto* pair = static_cast<CDataTypeCompat*>(w.current());
        // The direction counts: a pair (3, 5) does not answer a search for (5, 3). Of two equal
        // pairs the first registered is returned.
        if (pair->data_type() == data_type && pair->accepted_type() == accepted_type) return pair;
    }
    return nullptr;
}

std::vector<CNodeDescriptor*> CNodeGenericOpRegistry::node_descriptors() const {
    // The lock covers only the copying. The caller walks its own vector without it, but the
    // descriptors in it are shared.
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::vector<CNodeDescriptor*> out;
    ListWalker w(node_descriptors_);
    while (w.next() != nullptr) out.push_back(static_cast<CNodeDescriptor*>(w.current()));
    return out;
}

std::vector<CNodeGenericOpDescriptor*> CNodeGenericOpRegistry::pending() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::vector<CNodeGenericOpDescriptor*> out;
    ListWalker w(pending_);
    while (w.next() != nullptr) out.push_back(static_cast<CNodeGenericOpDescriptor*>(w.current()));
    return out;
}

std::vector<CDataTypeInfo*> CNodeGenericOpRegistry::data_types() const {
    std::lock_guard<std::recursive_mutex> g(lock_);
    std::vector<CDataTypeInfo*> out;
    ListWalker w(data_types_);
    while (w.next() != nullptr) out.push_back(static_cast<CDataTypeInfo*>(w.current()));
    return out;
}

// Callers hold lock_.
void CNodeGenericOpRegistry::attach_pending() {
    ListIterator it(pending_);
    while (QORLinkOb* link = it.next()) {
        auto* op = static_cast<CNodeGenericOpDescriptor*>(link->object());
        bool matched = false;
        ListWalker w(node_descriptors_);
        while (w.next() != nullptr) {
            auto* node = static_cast<CNodeDescriptor*>(w.current());
            // The walk goes on after a match, so that descriptors sharing a class name all get the
            // operation before it leaves pending_.
            if (node->name() == op->node_class_name()) {
                node->add_generic_op(op);
                matched = true;
            }
        }
        if (matched) delete it.remove_current();
    }
}
