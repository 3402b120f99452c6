#include "QORLinkedList.h"

#include <typeinfo>
#include <unordered_set>

#include "QORClass.h"
#include "StreamRefs.h"
#include "TypeDecoder.h"

QOR_DEFINE_CLASS(QORLinkOb, "QORObject", 90)
QOR_DEFINE_CLASS(QORLinkedList, "QORObject", 105)

namespace {
thread_local QORListReadObserver* list_read_observer = nullptr;

void tell_observer(const QORObject* holder, QORObject* ob, const QORIStream& in) {
    if (list_read_observer != nullptr && ob != nullptr) {
        list_read_observer->element_read(holder, ob, in.last_read_was_back_reference());
    }
}
}  // namespace

QORListReadObserver::~QORListReadObserver() = default;
void QORListReadObserver::list_dropped(const QORLinkedList&) {}
void QORListReadObserver::link_dropped(const QORLinkOb&) {}

QORListReadObserver* set_list_read_observer(QORListReadObserver* observer) {
    QORListReadObserver* previous = list_read_observer;
    list_read_observer = observer;
    return previous;
}

// ---- QORLinkOb ----

QORLinkOb::QORLinkOb(QORIStream& in) : QORObject(in), from_read_(true) {
    // The links of the head-and-tail form restore their chain through these
    // references and back references.
    next_ = read_cast<QORLinkOb>(in.read_object(QORLinkOb::descriptor()));
    // A chain is written from its head on, so every next link is new here; one
    // read before loops back or belongs to another list.
    if (next_ != nullptr && in.last_read_was_back_reference()) {
        next_ = nullptr;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return;
    }
    // The link before was read before this one, so it can only be a back reference.
    prev_ = read_cast<QORLinkOb>(in.read_object(QORLinkOb::descriptor()));
    if (prev_ != nullptr && !in.last_read_was_back_reference()) {
        delete prev_;
        prev_ = nullptr;
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    }
    if (in.error() == 0) {
        object_ = in.read_object(QORObject::descriptor());
        object_shared_ = object_ != nullptr && in.last_read_was_back_reference();
        // Links are a list's own structure, never its objects (an owning
        // list would delete one twice). One read just now has no other
        // holder and goes; one reached by back reference stays its holder's.
        if (auto* link = dynamic_cast<QORLinkOb*>(object_)) {
            if (!object_shared_) delete link;
            object_ = nullptr;
            object_shared_ = false;
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        }
        tell_observer(this, object_, in);
    }
}

QORLinkOb::~QORLinkOb() {
    if (!from_read_) return;
    // A failed read deletes the link it made; nothing else holds the links
    // read after it, and a reader that takes apart what it read itself knows
    // nothing of links. Each goes once; the stream reader sees them gone.
    if (list_read_observer != nullptr) list_read_observer->link_dropped(*this);
    QORLinkOb* after = next_;
    next_ = nullptr;
    delete after;
}

void QORLinkOb::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << static_cast<const QORObject*>(next_);
    out << static_cast<const QORObject*>(prev_);
    out << object_;
}

QORObject* QORLinkOb::set_object(QORObject* ob) {
    QORObject* old = object_;
    object_ = ob;
    return old;
}

QORLinkOb* QORLinkOb::link_after(QORLinkOb* other) {
    if (other == nullptr) return nullptr;
    other->next_ = next_;
    if (next_ != nullptr) next_->prev_ = other;
    next_ = other;
    other->prev_ = this;
    return other;
}

QORLinkOb* QORLinkOb::link_before(QORLinkOb* other) {
    if (other == nullptr) return nullptr;
    other->prev_ = prev_;
    if (prev_ != nullptr) prev_->next_ = other;
    prev_ = other;
    other->next_ = this;
    return other;
}

// ---- ListWalker and ListIterator ----

QORLinkOb* ListWalker::next() {
    if (steps_ == 0) {
        current_ = list_->head();
        forward_ = true;
    } else {
        current_ = current_ != nullptr ? current_->next() : nullptr;
    }
    ++steps_;
    return current_;
}

QORLinkOb* ListWalker::prev() {
    if (steps_ == 0) {
        current_ = list_->tail();
        forward_ = false;
    } else {
        current_ = current_ != nullptr ? current_->prev() : nullptr;
    }
    ++steps_;
    return current_;
}

QORLinkOb* ListIterator::remove_current() {
    QORLinkOb* removed = current_;
    if (removed == nullptr) return nullptr;
    QORLinkOb* walked = forward_ ? removed->prev() : removed->next();
    mutable_list_->unlink(removed);
    if (walked != nullptr) {
        current_ = walked;
        --steps_;
    } else {
        reset();
    }
    return removed;
}

QORObject* ListIterator::remove_current_object() {
    QORLinkOb* link = remove_current();
    if (link == nullptr) return nullptr;
    QORObject* ob = link->object();
    delete link;
    return ob;
}

// ---- QORLinkedList ----

QORLinkedList::QORLinkedList(const QORLinkedList& other) : QORObject(other), owns_(false) {
    append_all_of(other);
}

QORLinkedList& QORLinkedList::operator=(const QORLinkedList& other) {
    if (this == &other) return *this;
    clear();
    append_all_of(other);
    // Two owners of the same objects would delete them twice.
    if (other.owns_) owns_ = false;
    return *this;
}

QORLinkedList::QORLinkedList(QORIStream& in) : QORObject(in) {
    const int version = in.version();
    int flag = 0;
    if (version >= 77) in >> flag;
    owns_ = version >= 77 && flag != 0;
    if (in.error() != 0) return;
    if (version > 104) {
        int n = 0;
        in >> n;
        if (in.error() != 0) return;
        if (n < 0) {
            in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
            return;
        }
        // The type of the last element found not to be a link: the elements
        // are mostly of one type, and a failing cast walks the whole hierarchy.
        const std::type_info* not_link = nullptr;
        for (int i = 0; i < n; ++i) {
            QORObject* ob = in.read_object(QORObject::descriptor());
            if (in.error() != 0) break;
            // Links are a list's own structure, never its objects: one stored
            // as an object would belong to no one, so one read just now goes.
            if (ob != nullptr && (not_link == nullptr || typeid(*ob) != *not_link)) {
                if (auto* link = dynamic_cast<QORLinkOb*>(ob)) {
                    if (!in.last_read_was_back_reference()) delete link;
                    in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
                    break;
                }
                not_link = &typeid(*ob);
            }
            tell_observer(this, ob, in);
            // An owning list may only own what it read itself: an object reached by
            // back reference already has an owner (possibly this list).
            if (owns_ && ob != nullptr && in.last_read_was_back_reference()) {
                in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
                break;
            }
            append(ob);
        }
        return;
    }
    read_chain(in);
}

bool QORLinkedList::read_chain(QORIStream& in) {
    if (in.error() != 0 || head_ != nullptr) return false;
    QORObject* h = in.read_object(QORLinkOb::descriptor());
    // The head is written whole here: one read before has a list already.
    const bool shared = h != nullptr && in.last_read_was_back_reference();
    auto* head = dynamic_cast<QORLinkOb*>(h);
    auto* tail = dynamic_cast<QORLinkOb*>(in.read_object(QORLinkOb::descriptor()));
    const bool tail_shared = tail != nullptr && in.last_read_was_back_reference();
    // A tail read anew, outside the chain, has no other holder.
    auto drop_stray_tail = [&] {
        if (tail != nullptr && !tail_shared && tail->from_read_) delete tail;
    };
    if (shared) {
        drop_stray_tail();
        in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
        return false;
    }
    head_ = head;
    bool sound = repair_chain(tail);
    // An owning list may only own what it read itself, as in the counted form:
    // an object reached by back reference (the object being read, say) is
    // someone else's, and deleting it with the list would free it twice.
    for (QORLinkOb* l = head_; owns_ && l != nullptr; l = l->next_)
        if (l->object_shared_) {
            l->object_ = nullptr;
            sound = false;
        }
    // The list holds the chain from here on.
    for (QORLinkOb* l = head_; l != nullptr; l = l->next_) l->from_read_ = false;
    drop_stray_tail();
    if (!sound) in.set_error_if_none(STREAM_BAD_READ_QOROBJECT_ERROR);
    return in.error() == 0;
}

bool QORLinkedList::repair_chain(QORLinkOb* stored_tail) {
    bool sound = true;
    if (head_ != nullptr && head_->prev_ != nullptr) {
        head_->prev_ = nullptr;
        sound = false;
    }
    std::unordered_set<const QORLinkOb*> seen;
    QORLinkOb* last = nullptr;
    for (QORLinkOb* l = head_; l != nullptr; l = l->next_) {
        if (!seen.insert(l).second) {
            // A loop back into the chain: cut it where it closes.
            last->next_ = nullptr;
            sound = false;
            break;
        }
        if (l->prev_ != last) {
            l->prev_ = last;
            sound = false;
        }
        last = l;
    }
    tail_ = last;
    return sound && stored_tail == last;
}

QORLinkedList::~QORLinkedList() {
    if (owns_) {
        clear_and_delete();
    } else {
        if (list_read_observer != nullptr) list_read_observer->list_dropped(*this);
        clear();
    }
}

void QORLinkedList::storer(QOROStream& out) const {
    QORObject::storer(out);
    out << (owns_ ? 1 : 0);
    out << count();
    for (const QORLinkOb* l = head_; l != nullptr; l = l->next_) out << static_cast<const QORObject*>(l->object_);
}

QORObject* QORLinkedList::copy() const {
    auto* list = new (std::nothrow) QORLinkedList(true);
    if (list == nullptr) return nullptr;
    for (const QORLinkOb* l = head_; l != nullptr; l = l->next_)
        list->append(l->object_ != nullptr ? l->object_->copy() : nullptr);
    return list;
}

void QORLinkedList::append_all_of(const QORLinkedList& other) {
    for (const QORLinkOb* l = other.head_; l != nullptr; l = l->next_) append(l->object_);
}

QORLinkOb* QORLinkedList::append(QORObject* ob) {
    auto* link = new QORLinkOb(ob);
    append_link(link);
    return link;
}

QORLinkOb* QORLinkedList::prepend(QORObject* ob) {
    auto* link = new QORLinkOb(ob);
    prepend_link(link);
    return link;
}

QORLinkOb* QORLinkedList::insert_after(QORObject* existing, QORObject* ob) {
    QORLinkOb* ref = find_link(existing);
    if (ref == nullptr) return nullptr;
    auto* link = new QORLinkOb(ob);
    insert_link_after(ref, link);
    return link;
}

QORLinkOb* QORLinkedList::insert_before(QORObject* existing, QORObject* ob) {
    QORLinkOb* ref = find_link(existing);
    if (ref == nullptr) return nullptr;
    auto* link = new QORLinkOb(ob);
    insert_link_before(ref, link);
    return link;
}

QORLinkOb* QORLinkedList::insert_at(int index, QORObject* ob) {
    QORLinkOb* at_index = nullptr;
    if (index >= 0) {
        at_index = head_;
        for (int i = 0; i < index && at_index != nullptr; ++i) at_index = at_index->next_;
    }
    auto* link = new QORLinkOb(ob);
    if (at_index != nullptr) {
        insert_link_before(at_index, link);
    } else {
        append_link(link);
    }
    return link;
}

void QORLinkedList::append_link(QORLinkOb* link) {
    if (link == nullptr) return;
    if (tail_ == nullptr) {
        link->next_ = link->prev_ = nullptr;
        head_ = tail_ = link;
    } else {
        insert_link_after(tail_, link);
    }
}

void QORLinkedList::prepend_link(QORLinkOb* link) {
    if (link == nullptr) return;
    if (head_ == nullptr) {
        link->next_ = link->prev_ = nullptr;
        head_ = tail_ = link;
    } else {
        insert_link_before(head_, link);
    }
}

void QORLinkedList::insert_link_after(QORLinkOb* reference, QORLinkOb* link) {
    if (reference == nullptr || link == nullptr) return;
    reference->link_after(link);
    if (reference == tail_) tail_ = link;
}

void QORLinkedList::insert_link_before(QORLinkOb* reference, QORLinkOb* link) {
    if (reference == nullptr || link == nullptr) return;
    reference->link_before(link);
    if (reference == head_) head_ = link;
}

QORLinkOb* QORLinkedList::move_link_toward_tail(QORLinkOb* link) {
    if (link == nullptr || link->next_ == nullptr) return nullptr;
    QORLinkOb* successor = link->next_;
    unlink(link);
    insert_link_after(successor, link);
    return successor;
}

QORLinkOb* QORLinkedList::unlink(QORLinkOb* link) {
    if (link == nullptr) return nullptr;
    if (link->prev_ != nullptr) link->prev_->next_ = link->next_;
    if (link->next_ != nullptr) link->next_->prev_ = link->prev_;
    if (link == head_) head_ = link->next_;
    if (link == tail_) tail_ = link->prev_;
    link->next_ = link->prev_ = nullptr;
    return link;
}

void QORLinkedList::remove(QORObject* ob) {
    QORLinkOb* link = find_link(ob);
    if (link != nullptr) delete unlink(link);
}

QORObject* QORLinkedList::remove_last() {
    if (tail_ == nullptr) return nullptr;
    QORLinkOb* link = unlink(tail_);
    QORObject* ob = link->object_;
    delete link;
    return ob;
}

void QORLinkedList::clear() {
    while (head_ != nullptr) delete unlink(head_);
}

void QORLinkedList::clear_and_delete() {
    // The same object may sit in several links: delete it once. Each link leaves
    // the chain before its object goes, so a destructor that edits this list
    // finds a consistent chain.
    std::unordered_set<QORObject*> deleted;
    while (head_ != nullptr) {
        QORLinkOb* link = unlink(head_);
        QORObject* ob = link->object_;
        delete link;
        if (ob != nullptr && deleted.insert(ob).second) delete ob;
    }
}

QORLinkOb* QORLinkedList::find_link(const QORObject* ob) const {
    for (QORLinkOb* l = head_; l != nullptr; l = l->next_)
        if (l->object_ == ob) return l;
    return nullptr;
}

QORObject* QORLinkedList::nth(int index) const { return at(index); }

QORObject* QORLinkedList::at(int index) const {
    if (index < 0) return nullptr;
    ListWalker w(*this);
    QORLinkOb* l = w.next();
    for (int i = 0; i < index && l != nullptr; ++i) l = w.next();
    return l != nullptr ? l->object() : nullptr;
}

int QORLinkedList::count() const {
    int n = 0;
    for (const QORLinkOb* l = head_; l != nullptr; l = l->next_) ++n;
    return n;
}

int QORLinkedList::index_of(const QORObject* ob) const {
    int i = 0;
    for (const QORLinkOb* l = head_; l != nullptr; l = l->next_, ++i)
        if (l->object_ == ob) return i;
    return -1;
}

QORLinkedList* read_list_of_class(QORIStream& in, bool (*is_element)(const QORObject*)) {
    auto* list = dynamic_cast<QORLinkedList*>(in.read_object(QORLinkedList::descriptor()));
    if (list == nullptr) return new QORLinkedList(false);
    ListIterator it(*list);
    while (QORLinkOb* l = it.next()) {
        if (!is_element(l->object())) delete it.remove_current_object();
    }
    list->set_owns(false);
    return list;
}
