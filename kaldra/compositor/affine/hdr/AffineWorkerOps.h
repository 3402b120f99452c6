// What the generic operations that hand a transform node's work to the affine
// worker (CNodeImageAffineOp) share, whatever data type they declare: their
// class shape, which differs only in the name, and their registration.
#pragma once
#include <cstddef>

#include "CNodeGenericOp.h"

class ClassRegistrar;

#define AFFINE_WORKER_OP(X)                                                      \
    class X : public CNodeGenericOp {                                            \
    public:                                                                      \
        X() = default;                                                           \
        explicit X(QORIStream& in) : CNodeGenericOp(in) {}                       \
        ~X() override;                                                           \
        static ClassDescriptor* descriptor();                                    \
        static void set_descriptor(ClassDescriptor* d);                          \
        static QORObject* read_function(QORIStream& in);                         \
        const char* class_name() const override;                                 \
        ClassDescriptor* class_descriptor() const override { return X::descriptor(); } \
        void store_class_name(QOROStream& out) const override;                   \
    };

#define AFFINE_WORKER_OP_DEFINE(X)                                               \
    namespace {                                                                  \
    ClassDescriptor*& descriptor_slot_##X() {                                    \
        static ClassDescriptor* d = nullptr;                                     \
        return d;                                                                \
    }                                                                            \
    }                                                                            \
    X::~X() = default;                                                           \
    ClassDescriptor* X::descriptor() { return descriptor_slot_##X(); }           \
    void X::set_descriptor(ClassDescriptor* d) { descriptor_slot_##X() = d; }    \
    QORObject* X::read_function(QORIStream& in) { return new (std::nothrow) X(in); } \
    const char* X::class_name() const { return #X; }                             \
    void X::store_class_name(QOROStream& out) const { qor_write_plain(out, #X); }

// One operation class and the transform-node class it serves.
struct AffineWorkerOpRow {
    const char* name;
    const char* node_class;
    QORReadFunction read;
    void (*set_descriptor)(ClassDescriptor*);
};

template <class T>
constexpr AffineWorkerOpRow affine_worker_op_row(const char* name, const char* node_class) {
    return AffineWorkerOpRow{name, node_class, &T::read_function, &T::set_descriptor};
}

// Builds a descriptor per row, in order, for the data type into the registrar;
// each class takes the descriptor the global registry holds under its name,
// else the new one.
void register_affine_worker_ops(ClassRegistrar& registrar, const AffineWorkerOpRow* rows, std::size_t count,
                                int data_type);
