/*
 * Registers the colour-corrector node, its sub-column track and its image and drawing operations.
 * A static initialiser hands the start-up function to the built-in plugin table. Running that
 * function constructs one static library, whose constructor adds the descriptors to itself as
 * registrar and then calls register_all(). The track and operation classes end up pointing at the
 * descriptor that the class manager gives for their name, or at the new one if it gives none.
 */
#include "ColCorrectLibrary.h"

#include <new>

#include "BuiltinPluginProvider.h"
#include "CCorrectorGenericOps.h"
#include "CCorrectorSubColumn.h"
#include "CData.h"
#include "CNodeCCorrector.h"
#include "CNodeCCorrectorOp.h"
#include "CNodeDescriptor.h"
#include "CNodeGenericOp.h"
#include "CNodeLibraryClass.h"

namespace {

// The node-menu category "Filters".
constexpr int kFiltersCategory = 20;

CNodeOp* make_corrector_op(CNode* node) { return new (std::nothrow) CNodeCCorrectorOp(node); }

template <class T>
void add_generic_op(ClassRegistrar& registrar, const char* name, int data_type) {
    auto* d = new (std::nothrow) CNodeGenericOpDescriptor(name, "CNodeGenericOp", &T::read_function, -1, nullptr,
                                                          "CNodeCCorrector", data_type, &make_corrector_op);
    if (d == nullptr) return;
    registrar.add(d);
    // The lookup comes after add(), and its result is preferred, so T shares the descriptor that a
    // search by name finds; d serves when the search gives null.
    ClassDescriptor* global = ClassManager::instance()->inq_descriptor(name);
    T::set_descriptor(global != nullptr ? global : d);
}

// Built in its slot of the program's start-up.
[[maybe_unused]] const bool slot_filled = register_builtin_plugin(BuiltinPlugin::ColourCorrectorLibrary, [] {
    colcorrect_plugin_start_up();
    return true;
});

}  // namespace

void colcorrect_register_node_types(ClassRegistrar& registrar) {
    auto* node = new (std::nothrow) CNodeDescriptor("CNodeCCorrector", "DWNode", &CNodeCCorrector::read_function, -1,
                                                    nullptr, "Col Corr", kFiltersCategory, false, 1, 1, kDataVariableB,
                                                    &make_library_node<CNodeCCorrector>);
    CNodeCCorrector::set_node_descriptor(keep_library_descriptor(registrar, node));
    auto* track = new (std::nothrow)
        ClassDescriptor("CCorrectorSubColumn", "SubColumn", &CCorrectorSubColumn::read_function, -1, nullptr);
    if (track != nullptr) {
        registrar.add(track);
        ClassDescriptor* global = ClassManager::instance()->inq_descriptor("CCorrectorSubColumn");
        CCorrectorSubColumn::set_descriptor(global != nullptr ? global : track);
    }
    add_generic_op<CNodeImageCCorrectorOp>(registrar, "CNodeImageCCorrectorOp", kDataImage);
    add_generic_op<CNodeDrawingCCorrectorOp>(registrar, "CNodeDrawingCCorrectorOp", kDataDrawing);
}

ColCorrectLibrary::ColCorrectLibrary() {
    // The descriptors have to be in this registrar before register_all() runs on it.
    colcorrect_register_node_types(*this);
    register_all();
}

ColCorrectLibrary::~ColCorrectLibrary() = default;

void colcorrect_plugin_start_up() {
    // Repeated calls are expected, since the tests call this in addition to the plugin slot; the
    // static library is constructed on the first pass only.
    static NodeLibraryOnce once;
    // Kept for the process: its descriptors are the registered ones.
    once.run([] { static ColCorrectLibrary library; });
}
