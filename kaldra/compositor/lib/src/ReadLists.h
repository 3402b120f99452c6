// Lists read for the graph: they never own what they hold (the graph's parts
// are owned by their graph, node, set or channel), and hold one class only.
#pragma once
#include "GraphReadArena.h"
#include "QORLinkedList.h"

// Makes the list non-owning and answers whether every element is a T. An
// element of another class is taken out: while a graph is read, the arena
// deletes it when only the list held it; otherwise it is deleted when the list
// owned its elements (it read each one itself).
template <class T>
bool holds_only(QORLinkedList& list) {
    const bool owned = list.owns();
    list.set_owns(false);
    bool only = true;
    ListIterator it(list);
    while (QORLinkOb* link = it.next()) {
        if (dynamic_cast<T*>(link->object()) != nullptr) continue;
        only = false;
        if (GraphReadArena* arena = GraphReadArena::current()) arena->take_stranger(list, link, link->object());
        QORObject* stranger = it.remove_current_object();
        if (GraphReadArena::current() == nullptr && owned) delete stranger;
    }
    return only;
}
