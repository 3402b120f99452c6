/*
 * Defines three node classes for the paste tests, each with a maker that returns a new default
 * node and zeroes the optional flag.
 */
#include "PasteNodes.h"

namespace {

const int kInk[] = {101};

template <class T>
CNode* make(CNodeGraph*, unsigned char* more) {
    if (more != nullptr) *more = 0;
    return new T;
}

}  // namespace

CNODE_DEFINE_CLASS_COMMON(PasteSource, "CNode", -1, "Source", 30, false, 0, 1, 100, &make<PasteSource>)
CNODE_DEFINE_CLASS_COMMON(PasteFilter, "CNode", -1, "Filter", 20, false, 1, 1, 100, &make<PasteFilter>)
CNODE_DEFINE_CLASS_TYPED(PasteInk, "CNode", -1, "Ink", 40, false, 1, 1, kInk, kInk, &make<PasteInk>)
