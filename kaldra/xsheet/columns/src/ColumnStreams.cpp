#include "ColumnStreams.h"

#include "QORStream.h"

namespace columns {

void skip_object(QORIStream& in) {
    QORObject* ob = in.read_object(QORObject::descriptor());
    if (ob != nullptr && !in.last_read_was_back_reference()) delete ob;
}

FreshListRead::FreshListRead() : previous_(set_list_read_observer(this)) {}

FreshListRead::~FreshListRead() { stop(); }

void FreshListRead::stop() {
    if (!watching_) return;
    watching_ = false;
    set_list_read_observer(previous_);
}

void FreshListRead::element_read(const QORObject* holder, QORObject* ob, bool back_reference) {
    if (back_reference) shared_.insert(ob);
    if (previous_ != nullptr) previous_->element_read(holder, ob, back_reference);
}

void FreshListRead::list_dropped(const QORLinkedList& list) {
    if (previous_ != nullptr) previous_->list_dropped(list);
}

void FreshListRead::finish(QORIStream& in, QORLinkedList& list,
                           const std::function<bool(const QORObject*)>& accepted) {
    stop();
    list.set_owns(false);
    std::set<const QORObject*> seen;
    bool bad = false;
    ListIterator it(list);
    while (QORLinkOb* l = it.next()) {
        QORObject* ob = l->object();
        const bool shared = ob != nullptr && shared_.count(ob) != 0;
        const bool repeated = ob != nullptr && !seen.insert(ob).second;
        if (ob != nullptr && !shared && !repeated && accepted(ob)) continue;
        bad = true;
        QORObject* removed = it.remove_current_object();
        if (removed != nullptr && !shared && !repeated) delete removed;
    }
    if (bad) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
}

QORLinkedList* read_fresh_list(QORIStream& in, const std::function<bool(const QORObject*)>& accepted) {
    FreshListRead watch;
    QORObject* ob = in.read_object(QORLinkedList::descriptor());
    const bool back = in.last_read_was_back_reference();
    auto* list = dynamic_cast<QORLinkedList*>(ob);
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
