// The start-up the transform-node tests share: categories, the affine node
// library, the image data type and the image operations, once per run.
#pragma once
#include "AffineNodeLibrary.h"
#include "CDataImage.h"
#include "CNodeCategory.h"
#include "CNodeImageAffineOps.h"
#include "ClassManager.h"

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
