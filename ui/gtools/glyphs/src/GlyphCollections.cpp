/*
 * Generates the code of the glyph lists and arrays once, then defines the named collection
 * classes, stacks included, with QORObject as their base.
 */
#include "GlyphCollections.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "Glyph.h"
#include "GlyphCanvas.h"
#include "GlyphListBodies.h"
#include "GlyphOffset.h"

// Explicit instantiation emits the members of the class at once, so the template bodies and the
// full element classes have to be included above this point.
template class GlyphList<Glyph>;
template class GlyphList<GlyphOffset>;
template class GlyphList<GlyphCanvas>;

template class DArray<GlyphPtrEDListRWIt*, GlyphArrayUnstoredTraits<GlyphPtrEDListRWIt>>;
template class DArray<Glyph*, GlyphArrayPtrTraits<Glyph>>;
template class DArray<GlyphToolkit*, GlyphArrayUnstoredTraits<GlyphToolkit>>;
template class DArray<GlyphOffset*, GlyphArrayPtrTraits<GlyphOffset>>;
// The only array here that holds its elements by value; the others hold pointers.
template class DArray<Matrix44, Matrix44ValueTraits>;

QOR_DEFINE_CLASS(GlyphPtrEDList, "QORObject", 75)
QOR_DEFINE_CLASS(GlyphOffsetPtrEDList, "QORObject", 75)
QOR_DEFINE_CLASS(GlyphInstancePtrEDList, "QORObject", 75)

QOR_DEFINE_CLASS(GlyphPtrEDListRWItPtrDArray, "QORObject", 75)
QOR_DEFINE_CLASS(GlyphPtrDArray, "QORObject", 75)
QOR_DEFINE_CLASS(GlyphToolkitPtrDArray, "QORObject", 75)
QOR_DEFINE_CLASS(GlyphOffsetPtrDArray, "QORObject", 75)
QOR_DEFINE_CLASS(Matrix44DArray, "QORObject", 75)

QOR_DEFINE_CLASS(GlyphPtrEDListRWItPtrStack, "QORObject", 75)
QOR_DEFINE_CLASS(GlyphPtrStack, "QORObject", 75)
