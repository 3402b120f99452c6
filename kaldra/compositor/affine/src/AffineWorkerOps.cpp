/*
 * Registers a table of worker operations for one data type. The rows share one factory, which
 * yields null for a node that is not a DWNode.
 */
#include "AffineWorkerOps.h"

#include <new>

#include "CNodeAffineTransform.h"
#include "ClassManager.h"

namespace {

CNodeOp* make_worker(CNode* node) {
    auto* dw = dynamic_cast<DWNode*>(node);
    return dw != nullptr ? new (std::nothrow) CNodeImageAffineOp(dw) : nullptr;
}

}  // namespace

void register_affine_worker_ops(ClassRegistrar& registrar, const AffineWorkerOpRow* rows, std::size_t count,
                                int data_type) {
    for (std::size_t i = 0; i < count; ++i) {
        const AffineWorkerOpRow& r = rows[i];
        auto* d = new (std::nothrow)
            CNodeGenericOpDescriptor(r.name, "CNodeGenericOp", r.read, -1, nullptr, r.node_class, data_type, &make_worker);
        if (d == nullptr) continue;
        registrar.add(d);
        // The class manager's descriptor under this name wins, so an earlier registration stays in
        // use; d serves when it has none.
        ClassDescriptor* global = ClassManager::instance()->inq_descriptor(r.name);
        r.set_descriptor(global != nullptr ? global : d);
    }
}
