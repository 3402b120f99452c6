/*
 * Reads an object or a list from a stream and settles who deletes it: an object that came as a
 * back reference belongs to an earlier read, so it is left alone.
 */
#include "ColumnStreams.h"

#include "QORStream.h"

namespace columns {

void skip_object(QORIStream& in) {
    QORObject* ob = in.read_object(QORObject::descriptor());
    if (ob != nullptr && !in.last_read_was_back_reference()) delete ob;
}

QORLinkedList* read_fresh_list(QORIStream& in, const std::function<bool(const QORObject*)>& accepted) {
    FreshListRead watch;
    QORObject* ob = in.read_object(QORLinkedList::descriptor());
    const bool back = in.last_read_was_back_reference();
    auto* list = dynamic_cast<QORLinkedList*>(ob);
    // A wrong class or a back reference sets an error, yet the caller still gets a new empty list
    // to own.
    if (ob != nullptr && (list == nullptr || back)) {
        if (!back) delete ob;
        QORLinkedList empty;
        watch.finish(in, empty, accepted);
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return new QORLinkedList(false);
    }
    if (list == nullptr) {
        QORLinkedList empty;
        watch.finish(in, empty, accepted);
        return new QORLinkedList(false);
    }
    watch.finish(in, *list, accepted);
    return list;
}

}  // namespace columns
