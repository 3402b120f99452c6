#include "SgraphTestSupport.h"

#include "QORClass.h"

namespace sgtest {
namespace {
template <class T>
CNode* factory(CNodeGraph*, unsigned char* more) {
    if (more != nullptr) *more = 0;
    return new T;
}
}  // namespace

CNODE_DEFINE_CLASS_COMMON(TestBlank, "CNode", -1, "", 20, false, 0, 0, 100, &factory<TestBlank>)

}  // namespace sgtest
