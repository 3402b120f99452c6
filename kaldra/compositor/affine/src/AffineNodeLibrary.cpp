/*
 * Registers the thirteen transform node classes with the class system. Everything hangs on one
 * library object: install builds it on the first call, and its constructor walks a table of rows,
 * turns each into a descriptor and hands the kept descriptor back to the node class. The start-up
 * function calls the same install, so either entry gives the same single library.
 */
#include "AffineNodeLibrary.h"

#include <new>

#include "CNodeAffineNodes.h"
#include "CNodeCamera.h"
#include "CNodeDescriptor.h"
#include "CNodeLibraryClass.h"

namespace {

struct Row {
    const char* name;
    const char* base;
    QORReadFunction read;
    int version;
    const char* menu;
    CNodeFactory factory;
    void (*set_node_descriptor)(CNodeDescriptor*);
};

// Takes the reader, the factory and the descriptor setter from T itself, so one loop can register
// classes of different types. T must supply both static functions.
template <class T>
constexpr Row row(const char* name, const char* base, int version, const char* menu) {
    return Row{name, base, &T::read_function, version, menu, &make_library_node<T>, &T::set_node_descriptor};
}

// The "Position" category, one input and one output of the variable type.
constexpr int kPositionCategory = 10;
constexpr int kVariableType = 2;

// Set by the constructor before its first row, so that a call made during the
// construction finds it.
AffineNodeLibrary* installed_library = nullptr;

}  // namespace

AffineNodeLibrary& AffineNodeLibrary::install() {
    static NodeLibraryOnce once;
    // The new object's pointer is not kept here, because the constructor stores it in
    // installed_library.
    once.run([] { new AffineNodeLibrary; });
    return *installed_library;
}

void affine_nodes_start_up() { AffineNodeLibrary::install(); }

AffineNodeLibrary::AffineNodeLibrary() {
    installed_library = this;
    static const Row rows[] = {
        row<CNodeTransform>("CNodeTransform", "CNodeAffineTransform", -1, "Transform"),
        row<CNodeCamera>("CNodeCamera", "CNodeAffineTransform", 95, "Camera"),
        row<CNodeTranslate>("CNodeTranslate", "CNodeAffineTransform", 95, "Move"),
        row<CNodeNSTranslate>("CNodeNSTranslate", "CNodeTranslate", -1, "N/S Move"),
        row<CNodeEWTranslate>("CNodeEWTranslate", "CNodeTranslate", -1, "E/W Move"),
        row<CNodeRotate>("CNodeRotate", "CNodeAffineTransform", 95, "Rotate"),
        row<CNodeScale>("CNodeScale", "CNodeAffineTransform", 95, "Scale"),
        row<CNodeXScale>("CNodeXScale", "CNodeAffineTransform", -1, "XScale"),
        row<CNodeYScale>("CNodeYScale", "CNodeAffineTransform", -1, "YScale"),
        row<CNodeXYScale>("CNodeXYScale", "CNodeAffineTransform", -1, "XYScale"),
        row<CNodeHorFlip>("CNodeHorFlip", "CNodeAffineTransform", -1, "E/W Flip"),
        row<CNodeVerFlip>("CNodeVerFlip", "CNodeAffineTransform", -1, "N/S Flip"),
        row<CNodeShearTransform>("CNodeShearTransform", "CNodeAffineTransform", -1, "Shear Transform"),
    };
    for (const Row& r : rows) {
        auto* d = new (std::nothrow) CNodeDescriptor(r.name, r.base, r.read, r.version, nullptr, r.menu,
                                                     kPositionCategory, false, 1, 1, kVariableType, r.factory);
        // A class registered before keeps its first descriptor.
        if (d != nullptr) r.set_node_descriptor(keep_library_descriptor(*this, d));
    }
    // Comes after the loop, when the rows have been handled.
    register_all();
}
