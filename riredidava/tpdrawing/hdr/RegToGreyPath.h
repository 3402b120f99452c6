// The grayscale layer file to use for a drawing that registers to another
// drawing or image: that drawing's ".gra" member, or the numbered member made
// for the registration's rotation and scale, found through its ".xforms" index.
#pragma once
#include "QORString.h"

class IntVector2;
class Matrix33;

// Kind 0, 1 or 2 names the sibling drawing of an image: "~alpha",
// "~features.lvl\FEAT_1" or "~reg". Empty when there is none; the offset is
// where the registered layer's origin falls.
QORString reg_to_grey_path(const Matrix33& matrix, const QORString& path, IntVector2* offset, int kind);

// The index key of a registration: the 2x2 part, row by row, "%.5f" each, in
// the C form whatever the locale.
QORString transform_key(double m00, double m01, double m10, double m11);
