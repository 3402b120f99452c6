#include "FileReferenceCollections.h"

#include "QORClass.h"

template class EDList<FileReferenceRecord, 16>;
template class AssocESList<QORString, QORFileReferenceList, 51>;
template class Dict<QORString, QORFileReferenceList, QORStringQORFileReferenceListAssocESList, 256>;
template class AssocESList<QORString, QORStringQORFileReferenceListDict, 36>;
template class Dict<QORString, QORStringQORFileReferenceListDict,
                    QORStringQORStringQORFileReferenceListDictAssocESList, 1024>;

QOR_DEFINE_CLASS(QORFileReferenceEDList, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringQORFileReferenceListAssocESList, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringQORFileReferenceListDict, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringQORStringQORFileReferenceListDictAssocESList, "QORObject", 75)
QOR_DEFINE_CLASS(QORStringQORStringQORFileReferenceListDictDict, "QORObject", 75)
