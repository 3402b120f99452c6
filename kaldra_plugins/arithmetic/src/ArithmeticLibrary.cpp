/*
 * Registers the arithmetic node types with the host as image nodes of two inputs and one output.
 * Static initialisation hands a start-up callback to the built-in plug-in slot; running it builds
 * one library object, whose constructor adds the descriptors and then calls register_all. Start-up
 * goes through a run-once guard.
 */
#include "ArithmeticLibrary.h"

#include <new>

#include "ArithmeticNodes.h"
#include "BuiltinPluginProvider.h"
#include "CData.h"
#include "CNodeDescriptor.h"
#include "CNodeLibraryClass.h"

namespace {

// The node-menu category "Filters".
constexpr int kFiltersCategory = 20;

template <class T>
void add_node(ClassRegistrar& registrar, const char* name, const char* menu) {
    auto* d = new (std::nothrow) CNodeDescriptor(name, "DWNode", &T::read_function, -1, nullptr, menu,
                                                 kFiltersCategory, false, 2, 1, kDataImage, &make_library_node<T>);
    // The node class stores what keep_library_descriptor returns, not d itself, so the static
    // descriptor follows the registrar's answer.
    T::set_node_descriptor(keep_library_descriptor(registrar, d));
}

// Nothing reads this flag; it exists so that its initialiser runs.
[[maybe_unused]] const bool slot_filled = register_builtin_plugin(BuiltinPlugin::ImageArithmeticLibrary, [] {
    arithmetic_plugin_start_up();
    return true;
});

}  // namespace

void arithmetic_register_node_types(ClassRegistrar& registrar) {
    add_node<QORNodeImgAdd>(registrar, "QORNodeImgAdd", "Add");
    add_node<QORNodeImgDiff>(registrar, "QORNodeImgDiff", "Difference");
    add_node<QORNodeImgSub>(registrar, "QORNodeImgSub", "Subtract");
    add_node<QORNodeImgMul>(registrar, "QORNodeImgMul", "Multiply");
    add_node<QORNodeImgMix>(registrar, "QORNodeImgMix", "Mix");
    add_node<QORNodeImgMin>(registrar, "QORNodeImgMin", "Min");
    add_node<QORNodeImgMax>(registrar, "QORNodeImgMax", "Max");
}

ArithmeticLibrary::ArithmeticLibrary() {
    arithmetic_register_node_types(*this);
    // Comes after the descriptors have been handed to this registrar.
    register_all();
}

ArithmeticLibrary::~ArithmeticLibrary() = default;

void arithmetic_plugin_start_up() {
    static NodeLibraryOnce once;
    // Kept for the process: its descriptors are the registered ones.
    once.run([] { static ArithmeticLibrary library; });
}
