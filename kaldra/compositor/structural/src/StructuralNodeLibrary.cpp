#include "StructuralNodeLibrary.h"

#include "CNodeGroup.h"
#include "CNodeNullTransform.h"
#include "CNodeUniversalMacro.h"
#include "CNodeUniversalTransmitter.h"
#include "ClassManager.h"

namespace {
// Every structural channel carries whatever flows into it.
constexpr int kAnyType = 1;

template <class T>
void add_type(ClassRegistrar& registrar, const char* name, int version, const char* menu_name, bool hidden,
              int inputs, int outputs, const char* base = "DWNode") {
    auto* d = new (std::nothrow) CNodeDescriptor(name, base, &T::read_function, version, nullptr, menu_name, 0,
                                                 hidden, inputs, outputs, kAnyType, &make_library_node<T>);
    T::set_node_descriptor(keep_library_descriptor(registrar, d));
}
}  // namespace

StructuralNodeLibrary::StructuralNodeLibrary() : registrar_(new (std::nothrow) ClassRegistrar) {
    if (registrar_ == nullptr) return;
    ClassRegistrar& r = *registrar_;
    add_type<CNodeNullTransform>(r, "CNodeNullTransform", 118, "Null", false, 1, 1);
    add_type<CNodeNullJoint>(r, "CNodeNullJoint", 118, "~Joint", false, 1, 1, "CNodeNullTransform");
    add_type<CNodeGroup>(r, "CNodeGroup", -1, "Group", false, 1, 1);
    add_type<CNodeUniversalMacro>(r, "CNodeUniversalMacro", -1, "Macro", true, 0, 0);
    add_type<CNodeUniversalTransmitter>(r, "CNodeUniversalTransmitter", -1, "Transmit", false, 1, 1);
    add_type<CNodeUniversalReceiver>(r, "CNodeUniversalReceiver", -1, "Receive", false, 1, 1);
    r.register_all();
}

StructuralNodeLibrary::~StructuralNodeLibrary() { delete registrar_; }

void structural_nodes_start_up() {
    static NodeLibraryOnce once;
    // Kept for the process: its descriptors are the registered ones.
    once.run([] { static StructuralNodeLibrary library; });
}
