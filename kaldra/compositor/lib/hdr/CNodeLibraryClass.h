// Node classes whose descriptors their node library builds at start-up, in the
// library's order, instead of from static initialisers. Put
// CNODE_DECLARE_LIBRARY_CLASS(X) in the class body and
// CNODE_DEFINE_LIBRARY_CLASS(X, START_UP) in a source file; START_UP is the
// library's start-up function, run by the first descriptor query that comes
// before it, so that a node made by code before start-up still has its type.
#pragma once
#include <atomic>
#include <new>

#include "CNodeDescriptor.h"

class ClassRegistrar;

#define CNODE_DECLARE_LIBRARY_CLASS(X)                                          \
    CNODE_DECLARE_CLASS(X)                                                      \
public:                                                                         \
    static void set_node_descriptor(CNodeDescriptor* d);                        \
private:

#define CNODE_DEFINE_LIBRARY_CLASS(X, START_UP)                                 \
    namespace {                                                                  \
    std::atomic<CNodeDescriptor*>& X##_descriptor_slot() {                       \
        static std::atomic<CNodeDescriptor*> d{nullptr};                         \
        return d;                                                                \
    }                                                                            \
    }                                                                            \
    QORObject* X::read_function(QORIStream& in) { return new (std::nothrow) X(in); } \
    void X::set_node_descriptor(CNodeDescriptor* d) { X##_descriptor_slot().store(d); } \
    CNodeDescriptor* X::node_descriptor() {                                      \
        if (X##_descriptor_slot().load() == nullptr) START_UP();                 \
        return X##_descriptor_slot().load();                                     \
    }                                                                            \
    ClassDescriptor* X::descriptor() { return node_descriptor(); }               \
    const char* X::class_name() const { return #X; }                             \
    void X::store_class_name(QOROStream& out) const { qor_write_plain(out, #X); } \
    int X::type_id() const {                                                     \
        static const int id = cdata_type_id(#X);                                 \
        return id;                                                               \
    }

// Adds a descriptor that a library has just built to the library's registrar
// and answers the one to keep for the class: the global registry's descriptor
// of that name when there is one, else the new one.
CNodeDescriptor* keep_library_descriptor(ClassRegistrar& registrar, CNodeDescriptor* built);

// The factory of a node type made by its default constructor.
template <class T>
CNode* make_library_node(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new (std::nothrow) T();
}
