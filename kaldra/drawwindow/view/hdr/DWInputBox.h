// An input's box and its box angle, kept by a node glyph whose inputs include
// a rotated box, since rotated boxes are not united.
#pragma once
#include "Rectangle.h"

struct DWInputBox {
    BoundRect box;
    double angle = 0;
};
