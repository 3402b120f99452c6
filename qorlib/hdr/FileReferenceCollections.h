// The generated collections of file references: the record list behind
// QORFileReferenceList, and the one- and two-level dictionaries by path and
// relation that hold the referrer registry. Records and lists are kept in memory
// only: written as nothing and read as nothing, so writer and reader agree.
#pragma once
#include "Dict.h"
#include "GeneratedLists.h"
#include "QORFileReference.h"

template <>
struct ElementTraits<FileReferenceRecord> : UnstoredTraits<FileReferenceRecord> {};
template <>
struct ElementTraits<QORFileReferenceList> : UnstoredTraits<QORFileReferenceList> {};

extern template class EDList<FileReferenceRecord, 16>;

class QORFileReferenceEDList : public EDList<FileReferenceRecord, 16> {
    QOR_DECLARE_CLASS(QORFileReferenceEDList)
public:
    using EDList::EDList;
};

extern template class AssocESList<QORString, QORFileReferenceList, 51>;

class QORStringQORFileReferenceListAssocESList : public AssocESList<QORString, QORFileReferenceList, 51> {
    QOR_DECLARE_CLASS(QORStringQORFileReferenceListAssocESList)
public:
    using AssocESList::AssocESList;
};

extern template class Dict<QORString, QORFileReferenceList, QORStringQORFileReferenceListAssocESList, 256>;

class QORStringQORFileReferenceListDict
    : public Dict<QORString, QORFileReferenceList, QORStringQORFileReferenceListAssocESList, 256> {
    QOR_DECLARE_CLASS(QORStringQORFileReferenceListDict)
public:
    using Dict::Dict;
};

template <>
struct ElementTraits<QORStringQORFileReferenceListDict> : UnstoredTraits<QORStringQORFileReferenceListDict> {};

extern template class AssocESList<QORString, QORStringQORFileReferenceListDict, 36>;

class QORStringQORStringQORFileReferenceListDictAssocESList
    : public AssocESList<QORString, QORStringQORFileReferenceListDict, 36> {
    QOR_DECLARE_CLASS(QORStringQORStringQORFileReferenceListDictAssocESList)
public:
    using AssocESList::AssocESList;
};

extern template class Dict<QORString, QORStringQORFileReferenceListDict,
                           QORStringQORStringQORFileReferenceListDictAssocESList, 1024>;

class QORStringQORStringQORFileReferenceListDictDict
    : public Dict<QORString, QORStringQORFileReferenceListDict, QORStringQORStringQORFileReferenceListDictAssocESList,
                  1024> {
    QOR_DECLARE_CLASS(QORStringQORStringQORFileReferenceListDictDict)
public:
    using Dict::Dict;
};
