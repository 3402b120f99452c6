/*
 * Instantiates the array template for Drawing pointers and defines its QOR class.
 */
#include "DrawingPtrDArray.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"

QOR_DEFINE_CLASS(DrawingPtrDArray, "QORObject", 75)

template class DArray<Drawing*>;
