// The general-purpose list: a doubly linked chain of QORLinkOb links, each
// pointing to an object, with a flag saying whether the list deletes them.
// ListWalker reads a list; ListIterator can also take out the link it stands on.
#pragma once
#include "QORObject.h"

class QORLinkedList;

class QORLinkOb : public QORObject {
    QOR_DECLARE_CLASS(QORLinkOb)
public:
    explicit QORLinkOb(QORObject* ob = nullptr) : object_(ob) {}
    explicit QORLinkOb(QORIStream& in);
    // Never deletes the object; a link read whose list never took it deletes
    // the links after it.
    ~QORLinkOb() override;
    void storer(QOROStream& out) const override;

    QORObject* object() const { return object_; }
    // Returns the previous object.
    QORObject* set_object(QORObject* ob);
    QORLinkOb* next() const { return next_; }
    QORLinkOb* prev() const { return prev_; }

    // Splice other in right after (before) this link; returns other.
    QORLinkOb* link_after(QORLinkOb* other);
    QORLinkOb* link_before(QORLinkOb* other);

protected:
    QORLinkOb(const QORLinkOb&) = delete;
    QORLinkOb& operator=(const QORLinkOb&) = delete;

private:
    friend class QORLinkedList;
    QORLinkOb* next_ = nullptr;  // toward the tail
    QORLinkOb* prev_ = nullptr;  // toward the head
    QORObject* object_ = nullptr;
    // Read from a stream and not yet in a list's chain: the links after it are
    // then its own, and go with it.
    bool from_read_ = false;
    // Its object was read as a back reference: something else holds it.
    bool object_shared_ = false;
};

// Walks a list; must not outlive it, and links taken out by any other path
// while it stands on them leave it invalid.
class ListWalker {
public:
    explicit ListWalker(const QORLinkedList& list) : list_(&list) {}
    void reset() {
        current_ = nullptr;
        steps_ = 0;
    }
    // First call goes to the head (tail for prev) and sets the direction.
    QORLinkOb* next();
    QORLinkOb* prev();
    QORLinkOb* operator++(int) { return next(); }
    QORLinkOb* operator--(int) { return prev(); }
    QORLinkOb* current_link() const { return current_; }
    // The held object; null when the walker stands on no link.
    QORObject* current() const { return current_ != nullptr ? current_->object() : nullptr; }
    int steps() const { return steps_; }
    bool forward() const { return forward_; }

protected:
    const QORLinkedList* list_;
    QORLinkOb* current_ = nullptr;
    int steps_ = 0;
    bool forward_ = true;
};

class ListIterator : public ListWalker {
public:
    explicit ListIterator(QORLinkedList& list) : ListWalker(list), mutable_list_(&list) {}
    // Unlinks the current link and returns it (not deleted). The iterator falls
    // back to the neighbour already walked, so the next step in the same
    // direction reaches the link that followed; with no such neighbour it resets.
    QORLinkOb* remove_current();
    // remove_current, then deletes the link and returns its object.
    QORObject* remove_current_object();

private:
    QORLinkedList* mutable_list_;
};

class QORLinkedList : public QORObject {
    QOR_DECLARE_CLASS(QORLinkedList)
public:
    explicit QORLinkedList(bool owns = false) : owns_(owns) {}
    // Shares the other's objects. A list holding shared objects never owns them,
    // so the copy of an owning list does not own (one owner, one delete).
    QORLinkedList(const QORLinkedList& other);
    // Drops the links (not the objects, even when owning), then shares the other's
    // objects; after taking them from an owning list this list no longer owns.
    QORLinkedList& operator=(const QORLinkedList& other);
    explicit QORLinkedList(QORIStream& in);
    // clear_and_delete when owning, else clear.
    ~QORLinkedList() override;

    void storer(QOROStream& out) const override;
    // An owning list of copies of the held objects.
    QORObject* copy() const override;

    bool owns() const { return owns_; }
    void set_owns(bool owns) { owns_ = owns; }
    QORLinkOb* head() const { return head_; }
    QORLinkOb* tail() const { return tail_; }

    QORLinkOb* append(QORObject* ob);
    QORLinkOb* prepend(QORObject* ob);
    // Null, and nothing created, when no link holds existing.
    QORLinkOb* insert_after(QORObject* existing, QORObject* ob);
    QORLinkOb* insert_before(QORObject* existing, QORObject* ob);
    // Before the link at index; a negative index or one not below count appends.
    QORLinkOb* insert_at(int index, QORObject* ob);

    void append_link(QORLinkOb* link);
    void prepend_link(QORLinkOb* link);
    void insert_link_after(QORLinkOb* reference, QORLinkOb* link);
    void insert_link_before(QORLinkOb* reference, QORLinkOb* link);
    // Swaps the link with its successor and returns the successor; null at the tail.
    QORLinkOb* move_link_toward_tail(QORLinkOb* link);
    // Takes the link out (not deleted) and returns it.
    QORLinkOb* unlink(QORLinkOb* link);

    // Deletes the first link holding ob; ob itself is kept.
    void remove(QORObject* ob);
    // The tail's object; the tail link is deleted.
    QORObject* remove_last();
    // Deletes every link; objects are kept.
    void clear();
    // Deletes every link and every held object (each object once, however many
    // links hold it).
    void clear_and_delete();

    QORLinkOb* find_link(const QORObject* ob) const;
    QORObject* nth(int index) const;
    QORObject* at(int index) const;
    int count() const;
    bool is_empty() const { return head_ == nullptr; }
    int index_of(const QORObject* ob) const;

    // Reads the links of the old head-and-tail form (streams up to version
    // 104) into this empty list: the body of a list embedded in its holder,
    // after the holder has read the ownership flag. False, with the stream's
    // error set, when the chain is broken.
    bool read_chain(QORIStream& in);

private:
    void append_all_of(const QORLinkedList& other);
    // Makes the chain read from an old stream well formed (no loops, prev links
    // matching next links); false when it was not.
    bool repair_chain(QORLinkOb* stored_tail);

    QORLinkOb* head_ = nullptr;
    QORLinkOb* tail_ = nullptr;
    bool owns_ = false;
};

// Told of every element a list reads from a stream on this thread, with what
// holds it (the list, or in the old layout its link) and whether it was a
// reference back to an object read before: a reader that takes a list apart
// after a failed read can then tell the objects that only the list held.
class QORListReadObserver {
public:
    virtual ~QORListReadObserver();
    virtual void element_read(const QORObject* holder, QORObject* ob, bool back_reference) = 0;
    // A list that does not own its elements is destroyed while the observer
    // is installed (a failed read drops what it read so far).
    virtual void list_dropped(const QORLinkedList& list);
    // A link of the old layout is deleted by the failed read that made it.
    virtual void link_dropped(const QORLinkOb& link);
};
// Installs the observer for this thread (null for none); returns the previous one.
QORListReadObserver* set_list_read_observer(QORListReadObserver* observer);

// Reads a list object from the stream for a container whose elements must all be
// of class T: anything else is deleted, so every later use may treat the
// elements as T. Never null; the list comes back non-owning.
QORLinkedList* read_list_of_class(QORIStream& in, bool (*is_element)(const QORObject*));
template <class T>
QORLinkedList* read_list_of(QORIStream& in) {
    return read_list_of_class(in, [](const QORObject* ob) { return dynamic_cast<const T*>(ob) != nullptr; });
}
