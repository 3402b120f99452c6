/*
 * Instantiates the DArray template for its element types and registers the resulting array
 * classes.
 */
#include "DArray.h"

#include "QORClass.h"

template class DArray<QORString>;
template class DArray<ClassDescriptorPtr>;
template class DArray<int>;

QOR_DEFINE_CLASS(QORStringDArray, "QORObject", 75)
QOR_DEFINE_CLASS(ClassDescriptorPtrDArray, "QORObject", 75)
QOR_DEFINE_CLASS(intDArray, "QORObject", 75)
