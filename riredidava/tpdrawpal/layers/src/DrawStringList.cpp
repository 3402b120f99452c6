#include "DrawStringList.h"

#include "ClassDescriptor.h"
#include "ClassManager.h"
#include "QORIStream.h"
#include "QOROStream.h"

QOR_DEFINE_CLASS(DrawStringList, "QORObject", 55)

DrawStringList::DrawStringList(QORIStream& in) : QORObject(in) {
    QORObject* ob = in.read_object(QORLinkedList::descriptor());
    auto* list = dynamic_cast<QORLinkedList*>(ob);
    // A list met before belongs to its first reader; this one keeps a copy.
    if (list && in.last_read_was_back_reference()) list = static_cast<QORLinkedList*>(list->copy());
    else if (!list && ob && !in.last_read_was_back_reference()) delete ob;
    // The list's own flag stands: an owning list holds only what it read
    // itself, so forcing ownership could delete strings owned elsewhere.
    strings_.reset(list ? list : new QORLinkedList(true));
}

DrawStringList::~DrawStringList() = default;

void DrawStringList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(strings_.get());
}
