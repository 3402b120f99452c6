// Reading helpers of the column families: members read in place, records of
// older layouts read past, and lists whose holder deletes their elements.
#pragma once
#include <functional>
#include <new>
#include <set>

#include "QORIStream.h"
#include "QORLinkedList.h"
#include "QORObject.h"

namespace columns {

// An embedded member read by its reading constructor at its own address, so
// that references back to it resolve.
template <class T>
void read_in_place(QORIStream& in, T& member) {
    member.~T();
    ::new (static_cast<void*>(&member)) T(in);
}

// One object of any class, read and dropped.
void skip_object(QORIStream& in);

// Watches a list being read: its holder deletes the elements, so each must be
// read afresh (a reference back to an object read before has another owner)
// and of the holder's element class. Other watchers still hear of everything.
class FreshListRead : public QORListReadObserver {
public:
    FreshListRead();
    FreshListRead(const FreshListRead&) = delete;
    FreshListRead& operator=(const FreshListRead&) = delete;
    ~FreshListRead() override;
    void element_read(const QORObject* holder, QORObject* ob, bool back_reference) override;
    void list_dropped(const QORLinkedList& list) override;

    // Stops watching; then takes out of the list every element that is shared,
    // repeated, null or not accepted (deleting those only the list held) and
    // sets the stream's error when there was one. The list is left non-owning.
    void finish(QORIStream& in, QORLinkedList& list, const std::function<bool(const QORObject*)>& accepted);

private:
    void stop();
    QORListReadObserver* previous_;
    bool watching_ = true;
    std::set<const QORObject*> shared_;
};

// The list stored as an object reference, read with the checks above; never
// null. A list that is itself a reference back is refused.
QORLinkedList* read_fresh_list(QORIStream& in, const std::function<bool(const QORObject*)>& accepted);

}  // namespace columns
