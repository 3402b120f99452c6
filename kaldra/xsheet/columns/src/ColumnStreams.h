// Reading helpers of the column families: members read in place, records of
// older layouts read past, and lists whose holder deletes their elements.
#pragma once
#include <functional>
#include <new>

#include "FreshListRead.h"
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

// Lists whose holder deletes their elements are read under a watch.
using ::FreshListRead;

// The list stored as an object reference, read with the checks above; never
// null. A list that is itself a reference back is refused.
QORLinkedList* read_fresh_list(QORIStream& in, const std::function<bool(const QORObject*)>& accepted);

}  // namespace columns
