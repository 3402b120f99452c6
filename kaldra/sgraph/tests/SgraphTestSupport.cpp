/*
 * Defines the test node classes and gives them a shared factory template, so that nodes can be
 * made from their class entries.
 */
#include "SgraphTestSupport.h"

#include "QORClass.h"

namespace sgtest {
namespace {
// Ignores the graph, sets more to zero if given, and returns a new node the caller must take over.
template <class T>
CNode* factory(CNodeGraph*, unsigned char* more) {
    if (more != nullptr) *more = 0;
    return new T;
}
}  // namespace

CNODE_DEFINE_CLASS_COMMON(TestBlank, "CNode", -1, "", 20, false, 0, 0, 100, &factory<TestBlank>)
CNODE_DEFINE_CLASS_COMMON(CNodeUniversalMacro, "CNode", -1, "Macro", 1, false, 1, 1, 100,
                          &factory<CNodeUniversalMacro>)
CNODE_DEFINE_CLASS_COMMON(CNodeUniversalTransmitter, "CNode", -1, "Transmitter", 1, false, 1, 1, 100,
                          &factory<CNodeUniversalTransmitter>)
CNODE_DEFINE_CLASS_COMMON(CNodeUniversalReceiver, "CNode", -1, "Receiver", 1, false, 1, 1, 100,
                          &factory<CNodeUniversalReceiver>)

}  // namespace sgtest
