// The stored array of painted-drawing pointers; it does not own the drawings.
#pragma once
#include "DArray.h"
#include "Drawing.h"

extern template class DArray<Drawing*>;

class DrawingPtrDArray : public DArray<Drawing*> {
    QOR_DECLARE_CLASS(DrawingPtrDArray)
public:
    using DArray::DArray;
};
