#include "VectorPluginLibrary.h"

#include <new>

#include "BuiltinPluginProvider.h"
#include "CDataVector.h"
#include "CNodeDescriptor.h"
#include "CNodeLibraryClass.h"
#include "CNodeGenericOp.h"
#include "CNodeVector.h"
#include "QORScene.h"
#include "VectorImageConverter.h"
#include "VectorNodeTypes.h"
#include "VectorServices.h"

namespace {

// The node menu's "Image" category.
constexpr int kImageCategory = 30;

// Vector data stands in where image data is asked for, rendered by the converter.
class VectorImageCompat : public CDataTypeCompat {
public:
    VectorImageCompat() : CDataTypeCompat(kDataVector, kDataImage) {}
    CDataConvertor* make_converter(CNodeOp& op) override { return new (std::nothrow) VectorImageConverter(&op); }
};

[[maybe_unused]] const bool slot_filled = register_builtin_plugin(BuiltinPlugin::VectorLibrary, [] {
    vector_plugin_start_up();
    return true;
});

}  // namespace

VectorPluginLibrary::VectorPluginLibrary(bool flag) {
    vector_register_node_types(flag);
    register_all();
}

void VectorPluginLibrary::vector_register_node_types(bool flag) {
    register_vector_data_type();
    // Kept for the process: the registry holds the pair. The library itself is made once.
    (void)new (std::nothrow) VectorImageCompat;
    auto* node = new (std::nothrow) CNodeDescriptor("CNodeVector", "DWNode", &CNodeVector::read_function, -1, nullptr,
                                                    "Vector", kImageCategory, flag, 0, 1, kDataVector,
                                                    &make_library_node<CNodeVector>);
    CNodeVector::set_node_descriptor(keep_library_descriptor(*this, node));
    auto describe = [&](const char* name, QORReadFunction read, const char* menu, CNodeFactory make) {
        auto* d = new (std::nothrow) CNodeDescriptor(name, "DWNode", read, -1, nullptr, menu, kImageCategory, flag, 0,
                                                     1, kDataVector, make);
        return keep_library_descriptor(*this, d);
    };
    CNodeFileVector::set_node_descriptor(
        describe("CNodeFileVector", &CNodeFileVector::read_function, "EPS Import", &make_eps_import_node));
    CNodeTextVector::set_node_descriptor(
        describe("CNodeTextVector", &CNodeTextVector::read_function, "Text Vector (PS)", &make_ps_text_node));
    CNodeTrueTypeTextVector::set_node_descriptor(describe("CNodeTrueTypeTextVector",
                                                          &CNodeTrueTypeTextVector::read_function,
                                                          "Text Vector (TT)", &make_truetype_text_node));
    // Kept for the process, as the hook holds it.
    static VectorServices services;
    QORScene::set_vector_services(&services);
}

VectorPluginLibrary::~VectorPluginLibrary() = default;

void vector_plugin_start_up() {
    static NodeLibraryOnce once;
    // Kept for the process: its descriptors are the registered ones.
    once.run([] { static VectorPluginLibrary library(false); });
}
