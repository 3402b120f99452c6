// What the transform-node tests share: the start-up (categories, the affine
// node library, the image data type and the image operations, once per run)
// and keying a track.
#pragma once
#include <gtest/gtest.h>

#include "AffineNodeLibrary.h"
#include "CDataImage.h"
#include "CNodeCategory.h"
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

// A key at the frame: (x, y) for a two-component track, x for one of one; a
// move column keys its position, on whichever tracks its mode gives.
inline void key(SubColumn* track, int frame, double x, double y = 0.0) {
    if (auto* move = dynamic_cast<MoveColumn*>(track)) {
        if (move->mode() == MoveColumn::kSeparate) {
            key(move->find_sub_column(MoveColumn::kXId), frame, x);
            key(move->find_sub_column(MoveColumn::kYId), frame, y);
        } else {
            key(move->find_sub_column(move->mode() == MoveColumn::kPath ? MoveColumn::kPathId : MoveColumn::kXYId),
                frame, x, y);
        }
        return;
    }
    auto* t = dynamic_cast<NumericSubColumn*>(track);
    ASSERT_NE(t, nullptr);
    auto* k = static_cast<NumericKeyCell*>(t->new_key());
    k->set_data(k->make_data());
    t->insert_key_cell(k, frame);
    auto* d = static_cast<BaseNumericCellData*>(k->data());
    d->set_component(0, x);
    if (t->components() > 1) d->set_component(1, y);
}
