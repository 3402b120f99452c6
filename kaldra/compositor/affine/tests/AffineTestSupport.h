// What the transform-node tests share: the start-up (categories, the affine
// node library, the image data type and the image operations, once per run),
// keying a track, a track's unkeyed value and a test node class's factory.
#pragma once
#include <gtest/gtest.h>

#include "AffineNodeLibrary.h"
#include "CDataImage.h"
#include "CNodeCategory.h"
#include "CNodeGraph.h"
#include "CNodeDescriptor.h"
#include "CNodeGenericOp.h"
#include "CNodeImageAffineOps.h"
#include "ClassManager.h"
#include "MoveColumn.h"
#include "NumericCellData.h"
#include "NumericKeyCell.h"
#include "NumericSubColumn.h"
#include "Vector.h"

inline void install_affine_for_tests() {
    static const bool done = [] {
        register_categories(true);
        AffineNodeLibrary::install();
        CDataImage::info();
        static ClassRegistrar image_library;
        register_image_affine_ops(image_library);
        image_library.register_all();
        return true;
    }();
    (void)done;
}

// A node of the class made by its descriptor and added to the graph.
template <class T>
T* add_node(CNodeGraph& g) {
    unsigned char result = 1;
    auto* d = dynamic_cast<CNodeDescriptor*>(T::descriptor());
    auto* n = static_cast<T*>(d->make_node(nullptr, &result));
    g.add_node(n);
    return n;
}

// A key at the frame: (x, y) for a two-component track, x for one of one; a
// move column keys its position, on whichever tracks its mode gives.
inline void key(SubColumn* track, int frame, double x, double y = 0.0) {
    ASSERT_TRUE(key_position(track, frame, x, y));
}

// The value a one-component track holds where it has no key.
inline void set_value(NumericSubColumn* track, double v) {
    ASSERT_NE(track, nullptr);
    track->set_defaults(Vector(1, v));
}

// A descriptor's factory for a test node class made by its default constructor.
template <class T>
CNode* make_test_node(CNodeGraph*, unsigned char* result) {
    if (result != nullptr) *result = 0;
    return new T;
}
