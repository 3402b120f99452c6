// The per-pixel filter node types: contrast ("Bias", "Width"), gamma
// ("Gamma"), monochrome and tint ("Color", "Factor"). Each builds its pixel
// operation for the frame; QORNodePixOpOp applies it to images and appends it
// to painted drawings. Their stream form is the node's (a tint stream older
// than version 95 carries two more values, dropped).
#pragma once
#include "CNodeLibraryClass.h"
#include "QORNodePixOp.h"

#define FILTER_PIXEL_NODE(X)                                                       \
    class X : public QORNodePixOp {                                                \
        CNODE_DECLARE_LIBRARY_CLASS(X)                                             \
    public:                                                                        \
        X();                                                                       \
        X(const X& other) = default;                                               \
        explicit X(QORIStream& in);                                                \
        ~X() override;                                                             \
        void storer(QOROStream& out) const override;                               \
        QORObject* copy() const override { return new (std::nothrow) X(*this); }  \
        QORString description() const override;                                    \
        PixOp* make_pixel_op(int frame, bool& changes) override;                   \
    };

FILTER_PIXEL_NODE(QORNodeContrast)
FILTER_PIXEL_NODE(QORNodeGamma)
FILTER_PIXEL_NODE(QORNodeToMono)
FILTER_PIXEL_NODE(CNodeTint)

#undef FILTER_PIXEL_NODE
