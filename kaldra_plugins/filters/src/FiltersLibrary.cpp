/*
 * Registers the filter nodes, the data types they use and their generic operators.
 * filters_plugin_start_up constructs one static FiltersLibrary, whose constructor passes itself to
 * filters_register_node_types and then calls register_all. Each node class gets a descriptor
 * joining its name to a base class, read function, menu entry and factory, and the class keeps a
 * pointer to the registered descriptor. A static initialiser also hands the start-up call to the
 * built-in plugin table.
 */
#include "FiltersLibrary.h"

#include <new>

#include "BuiltinPluginProvider.h"
#include "CData.h"
#include "CDataDrawing.h"
#include "CDataImage.h"
#include "CNodeBlur.h"
#include "CNodeDescriptor.h"
#include "CNodeGenericOp.h"
#include "CNodeLibraryClass.h"
#include "FilterNodes.h"
#include "FilterPixelNodes.h"
#include "FilterSettingNodes.h"
#include "FiltersGenericOps.h"
#include "LightingTransformOps.h"
#include "QORDataBacklight.h"
#include "QORNodeBLComposite.h"

namespace {

// The two "Filters" menu categories.
constexpr int kFilters = 20;
constexpr int kMattes = 21;
// Taken from the data class, so the type number in the descriptors cannot drift from the one the
// data uses.
constexpr int kLighting = QORDataBacklight::kType;

// One data type serves for both input and output here. The version has to agree with what the
// class's storer notes: 95 for CNodeOpacity, -1 for CNodeMatte, which notes none. T stores the
// pointer returned by keep_library_descriptor, not d.
template <class T>
void add_node(ClassRegistrar& registrar, const char* name, const char* base, int version, const char* menu,
              int category, bool flag, int inputs, int type) {
    auto* d = new (std::nothrow) CNodeDescriptor(name, base, &T::read_function, version, nullptr, menu, category, flag,
                                                 inputs, 1, type, &make_library_node<T>);
    T::set_node_descriptor(keep_library_descriptor(registrar, d));
}

// For nodes whose output type differs from their input type, hence the two arrays. One input, one
// output, version -1 and the kFilters category are fixed.
template <class T>
void add_typed_node(ClassRegistrar& registrar, const char* name, const char* base, const char* menu,
                    const int* in_types, const int* out_types) {
    auto* d = new (std::nothrow) CNodeDescriptor(name, base, &T::read_function, -1, nullptr, menu, kFilters, false, 1,
                                                 1, in_types, out_types, &make_library_node<T>);
    T::set_node_descriptor(keep_library_descriptor(registrar, d));
}

// Every add_generic_op call uses this factory, so the operator created is the same whatever T is.
// T supplies only the read function and the place where the descriptor is stored.
CNodeOp* make_pixel_filter_op(CNode* node) { return new (std::nothrow) QORNodePixOpOp(node); }

template <class T>
void add_generic_op(ClassRegistrar& registrar, const char* name, const char* node_class, int data_type) {
    auto* d = new (std::nothrow) CNodeGenericOpDescriptor(name, "CNodeGenericOp", &T::read_function, -1, nullptr,
                                                          node_class, data_type, &make_pixel_filter_op);
    if (d == nullptr) return;
    registrar.add(d);
    // The class manager may know this name under another descriptor than d. Preferring that one
    // keeps T in agreement with lookups by name, and d serves when there is none.
    ClassDescriptor* global = ClassManager::instance()->inq_descriptor(name);
    T::set_descriptor(global != nullptr ? global : d);
}

// The variable exists for its initialiser, which hands over the lambda during static
// initialisation; its value is not read, hence the attribute.
[[maybe_unused]] const bool slot_filled = register_builtin_plugin(BuiltinPlugin::FiltersLibrary, [] {
    filters_plugin_start_up();
    return true;
});

}  // namespace

void filters_register_node_types(ClassRegistrar& r) {
    // The data types the filters take and give.
    CDataImage::info();
    CDataDrawing::info();
    // The base is given as a string, so it must match the registered name exactly. CNodeMatte
    // comes before the two nodes derived from it, as QORNodeDirBlur and QORNodeExposure do before
    // theirs.
    add_node<CNodeMatte>(r, "CNodeMatte", "DWNode", -1, "Matte", kMattes, false, 2, kDataImage);
    add_node<CNodePositiveMatte>(r, "CNodePositiveMatte", "CNodeMatte", -1, "Positive Matte", kMattes, true, 2,
                                 kDataImage);
    add_node<CNodeNegativeMatte>(r, "CNodeNegativeMatte", "CNodeMatte", -1, "Negative Matte", kMattes, true, 2,
                                 kDataImage);
    add_node<CNodeBlur>(r, "CNodeBlur", "DWNode", 95, "Blur", kFilters, false, 1, kDataImage);
    // Nodes registered with kDataVariableB are the ones that get a pair of generic operators
    // below, one for images and one for drawings.
    add_node<QORNodeContrast>(r, "QORNodeContrast", "DWNode", 95, "Contrast", kFilters, false, 1, kDataVariableB);
    add_node<QORNodeGamma>(r, "QORNodeGamma", "DWNode", 95, "Gamma", kFilters, false, 1, kDataVariableB);
    add_node<CNodeOpacity>(r, "CNodeOpacity", "DWNode", 95, "Opacity", kFilters, false, 1, kDataImage);
    add_node<QORNodeTVGamut>(r, "QORNodeTVGamut", "DWNode", 95, "TV Gamut", kFilters, false, 1, kDataImage);
    add_node<CNodeTint>(r, "CNodeTint", "DWNode", 95, "Tint", kFilters, false, 1, kDataVariableB);
    add_node<CNodeAlphaExtract>(r, "CNodeAlphaExtract", "DWNode", -1, "Silhouette", kFilters, false, 1, kDataImage);
    add_node<CNodeAlphaThreshold>(r, "CNodeAlphaThreshold", "DWNode", -1, "A Thresh", kFilters, false, 1,
                                  kDataImage);
    add_node<CNodeMatteOver>(r, "CNodeMatteOver", "DWNode", -1, "Matte Over", kMattes, false, 3, kDataImage);
    add_node<QORNodeDirBlur>(r, "QORNodeDirBlur", "DWNode", -1, "Bi Dir Blur", kFilters, false, 1, kDataImage);
    add_node<QORNodeUniDirBlur>(r, "QORNodeUniDirBlur", "QORNodeDirBlur", -1, "Dir Blur", kFilters, false, 1,
                                kDataImage);
    add_node<QORNodeToMono>(r, "QORNodeToMono", "DWNode", -1, "Monochome", kFilters, false, 1, kDataVariableB);
    add_node<QORNodeChromaKey>(r, "QORNodeChromaKey", "DWNode", -1, "Chroma Key", kFilters, false, 1, kDataImage);

    // The backlight type is registered ahead of its conversions and of the nodes that name it as
    // input or output.
    QORDataBacklight::register_type();
    register_backlight_conversions();

    // Static storage keeps these arrays alive after the function returns, in case a descriptor
    // holds on to the pointers.
    static const int image_types[] = {kDataImage};
    static const int lighting_types[] = {kLighting};
    add_typed_node<QORNodeExposure>(r, "QORNodeExposure", "DWNode", "Exposure", image_types, lighting_types);
    add_typed_node<QORNodeBacklight>(r, "QORNodeBacklight", "QORNodeExposure", "Lighting", image_types,
                                     lighting_types);
    add_typed_node<QORNodeBLComposite>(r, "QORNodeBLComposite", "DWNode", "Lighting Composite", lighting_types,
                                       image_types);
    // The version is the constant that the node's storer notes, so the two cannot disagree.
    add_node<QORNodeMotionBlur>(r, "QORNodeMotionBlur", "DWNode", QORNodeMotionBlur::kVersion, "Motion Blur", kFilters,
                                false, 1, kDataImage);

    // The third argument must repeat a node name registered above, since it is what ties the
    // operator to its node.
    add_generic_op<CNodeImageTintOp>(r, "CNodeImageTintOp", "CNodeTint", kDataImage);
    add_generic_op<CNodeDrawingTintOp>(r, "CNodeDrawingTintOp", "CNodeTint", kDataDrawing);
    add_generic_op<QORNodeImageContrastOp>(r, "QORNodeImageContrastOp", "QORNodeContrast", kDataImage);
    add_generic_op<QORNodeDrawingContrastOp>(r, "QORNodeDrawingContrastOp", "QORNodeContrast", kDataDrawing);
    add_generic_op<QORNodeImageToMonoOp>(r, "QORNodeImageToMonoOp", "QORNodeToMono", kDataImage);
    add_generic_op<QORNodeDrawingToMonoOp>(r, "QORNodeDrawingToMonoOp", "QORNodeToMono", kDataDrawing);
    add_generic_op<QORNodeImageGammaOp>(r, "QORNodeImageGammaOp", "QORNodeGamma", kDataImage);
    add_generic_op<QORNodeDrawingGammaOp>(r, "QORNodeDrawingGammaOp", "QORNodeGamma", kDataDrawing);

    register_lighting_transform_ops(r);
}

FiltersLibrary::FiltersLibrary() {
    // register_all comes last, when all the descriptors have been added.
    filters_register_node_types(*this);
    register_all();
}

FiltersLibrary::~FiltersLibrary() = default;

void filters_plugin_start_up() {
    // Each CNODE_DEFINE_LIBRARY_CLASS names this function, so it can be reached from many classes.
    // Further calls do not build a second library, because a function-local static is constructed
    // only once.
    static NodeLibraryOnce once;
    // Kept for the process: its descriptors are the registered ones.
    once.run([] { static FiltersLibrary library; });
}
