/*
 * Instantiates the Dict template for string keys and several value types, each over its own
 * association list class, and registers the classes. One dictionary holds whole string
 * dictionaries as its values, so the association list it needs is instantiated here too, after the
 * inner dictionary and before the outer one.
 */
#include "Dict.h"

#include "QORClass.h"

template class Dict<QORString, int, QORStringintAssocESList, 256>;
template class Dict<QORString, QORString, QORStringQORStringAssocESList, 256>;
template class Dict<QORString, QORObPtr, QORStringQORObPtrAssocESList, 256>;
template class Dict<QORString, ClassDescriptorPtr, QORStringClassDescriptorPtrAssocESList, 1024>;
template class Dict<QORString, CountedObjectPtr, QORStringCountedObjectPtrAssocESList, 1024>;
template class AssocESList<QORString, QORStringQORStringDict, 36>;
template class Dict<QORString, QORStringQORStringDict, QORStringQORStringQORStringDictAssocESList, 1024>;

QOR_DEFINE_CLASS(QORStringintDict, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringQORStringDict, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringQORObPtrDict, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringClassDescriptorPtrDict, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringCountedObjectPtrDict, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringQORStringQORStringDictAssocESList, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringQORStringQORStringDictDict, "QORObject", 75)
