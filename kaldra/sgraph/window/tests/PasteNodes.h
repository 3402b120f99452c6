// Test nodes that copy themselves, as every real node class does: a source,
// a filter and a node whose input takes drawings only.
#pragma once
#include "CompositorTestSupport.h"

#define PASTE_NODE(X)                                                      \
    class X : public testsupport::TestNodeBase {                           \
        CNODE_DECLARE_CLASS(X)                                             \
    public:                                                                \
        X() = default;                                                     \
        X(const X& other) = default;                                       \
        explicit X(QORIStream& in) : TestNodeBase(in) {}                   \
        QORObject* copy() const override { return new X(*this); }        \
    };
PASTE_NODE(PasteSource)
PASTE_NODE(PasteFilter)
PASTE_NODE(PasteInk)
#undef PASTE_NODE
