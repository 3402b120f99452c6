/*
 * Defines the QOR class record of VectorColumn, named "Column".
 */
#include "VectorColumn.h"

#include "QORClass.h"

QOR_DEFINE_CLASS(VectorColumn, "Column", -1)
