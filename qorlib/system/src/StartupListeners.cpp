/*
 * Collects startup listeners and calls them on notification, which does not empty the list.
 */
#include "StartupListeners.h"

#include "QORLinkedList.h"

namespace {
// Created on first use, so static initialisers in other files can register safely early.
QORLinkedList& listeners() {
    static QORLinkedList list(true);
    return list;
}
}  // namespace

void add_startup_listener(StartupListener* listener) {
    if (listener != nullptr) listeners().append(listener);
}

void notify_startup_listeners() {
    ListWalker walk(listeners());
    while (walk.next() != nullptr) {
        if (auto* listener = dynamic_cast<StartupListener*>(walk.current())) listener->startup();
    }
}
