/*
 * Adds a built descriptor to the registrar, then returns the global class manager's descriptor of
 * that name, or the built one if none is found.
 */
#include "CNodeLibraryClass.h"

#include "ClassManager.h"

CNodeDescriptor* keep_library_descriptor(ClassRegistrar& registrar, CNodeDescriptor* built) {
    if (built == nullptr) return nullptr;
    registrar.add(built);
    ClassManager* global = ClassManager::instance();
    auto* known = global != nullptr ? dynamic_cast<CNodeDescriptor*>(global->inq_descriptor(built->name())) : nullptr;
    return known != nullptr ? known : built;
}
