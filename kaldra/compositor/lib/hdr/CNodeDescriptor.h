// The class descriptor of a node type: what the scene graph needs to offer the
// type in menus and to build a node (menu name, category, channel counts and
// data types, node factory) and the generic operations attached to the type.
#pragma once
#include <vector>

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORLinkedList.h"

class CNode;
class CNodeGraph;
class CNodeGenericOpDescriptor;

// Clears the result byte and returns a new node of the type, or null.
using CNodeFactory = CNode* (*)(CNodeGraph* graph, unsigned char* result);

class CNodeDescriptor : public ClassDescriptor {
    QOR_DECLARE_CLASS(CNodeDescriptor)
public:
    // Every channel of the type has the common type (a data-type number or a
    // variable code). Joins the registry, when one is given, once built.
    CNodeDescriptor(const char* name, const char* base_name, QORReadFunction read_fn, int version,
                    ClassManager* registry, const char* menu_name, int category, bool hidden, int input_count,
                    int output_count, int common_type, CNodeFactory factory);
    // One type per channel; the arrays are not copied and must outlive the descriptor.
    CNodeDescriptor(const char* name, const char* base_name, QORReadFunction read_fn, int version,
                    ClassManager* registry, const char* menu_name, int category, bool hidden, int input_count,
                    int output_count, const int* input_types, const int* output_types, CNodeFactory factory);
    explicit CNodeDescriptor(QORIStream& in);
    ~CNodeDescriptor() override;
    void storer(QOROStream& out) const override;

    // Hands the descriptor to the generic-op registry.
    void on_registered() override;
    // Takes the other's node factory as well.
    void set_read_function(ClassDescriptor* other) override;

    const QORString& menu_name() const { return menu_name_; }
    int category() const { return category_; }
    bool hidden() const { return hidden_; }
    int input_count() const { return input_count_; }
    int output_count() const { return output_count_; }
    int common_type() const { return common_type_; }
    // The common type when set, else the array entry, else 0.
    int input_type(int i) const;
    int output_type(int i) const;
    CNodeFactory factory() const { return factory_; }

    // A new node with its channels, not yet in the graph; null without a factory.
    CNode* make_node(CNodeGraph* graph, unsigned char* result);

    void add_generic_op(CNodeGenericOpDescriptor* d);
    // The attached generic operations in attachment order; null before the first.
    const QORLinkedList* generic_ops() const { return generic_ops_; }
    // The data types of the attached generic operations, in attachment order.
    std::vector<int> handled_types() const;

private:
    QORString menu_name_;
    int category_ = 0;
    bool hidden_ = false;
    int input_count_ = 0;
    int output_count_ = 0;
    int common_type_ = 0;
    const int* input_types_ = nullptr;
    const int* output_types_ = nullptr;
    std::vector<int> read_types_;  // the arrays of a descriptor read from a stream
    CNodeFactory factory_ = nullptr;
    QORLinkedList* generic_ops_ = nullptr;  // not owning its elements
};

// The members of a node class whose class descriptor is a CNodeDescriptor: put
// CNODE_DECLARE_CLASS(X) in the class body and one CNODE_DEFINE_CLASS... in a
// source file. type_id asks the type-id list once.
#define CNODE_DECLARE_CLASS(X)                                                  \
    QOR_DECLARE_CLASS(X)                                                        \
public:                                                                         \
    int type_id() const override;                                               \
    static CNodeDescriptor* node_descriptor();                                  \
private:

// The definitions shared by both forms; the descriptor's arguments after the
// registry come as one parenthesised list.
#define CNODE_DEFINE_CLASS_BODY_(X, BASE, VERSION, ...)                         \
    QORObject* X::read_function(QORIStream& in) { return new (std::nothrow) X(in); } \
    CNodeDescriptor* X::node_descriptor() {                                      \
        static CNodeDescriptor* d = new CNodeDescriptor(#X, BASE, &X::read_function, VERSION, \
            ClassManager::instance(), __VA_ARGS__);                              \
        return d;                                                                \
    }                                                                            \
    ClassDescriptor* X::descriptor() { return node_descriptor(); }               \
    const char* X::class_name() const { return #X; }                             \
    void X::store_class_name(QOROStream& out) const { qor_write_plain(out, #X); } \
    int X::type_id() const {                                                     \
        static const int id = cdata_type_id(#X);                                 \
        return id;                                                               \
    }                                                                            \
    namespace { [[maybe_unused]] ClassDescriptor* const qor_registered_##X = X::descriptor(); }

#define CNODE_DEFINE_CLASS_COMMON(X, BASE, VERSION, MENU, CATEGORY, HIDDEN, NIN, NOUT, COMMON, FACTORY) \
    CNODE_DEFINE_CLASS_BODY_(X, BASE, VERSION, MENU, CATEGORY, HIDDEN, NIN, NOUT, COMMON, FACTORY)

#define CNODE_DEFINE_CLASS_TYPED(X, BASE, VERSION, MENU, CATEGORY, HIDDEN, NIN, NOUT, IN_TYPES, OUT_TYPES, FACTORY) \
    CNODE_DEFINE_CLASS_BODY_(X, BASE, VERSION, MENU, CATEGORY, HIDDEN, NIN, NOUT, IN_TYPES, OUT_TYPES, FACTORY)
