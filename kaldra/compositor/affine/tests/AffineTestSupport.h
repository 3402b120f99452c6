// What the transform-node tests share: the start-up (categories, the affine
// node library, the image data type and the image operations, once per run)
// and keying a track.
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
