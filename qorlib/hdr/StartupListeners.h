// Objects told once, in the order they were added, when the application has
// registered its node types and interface registrars during its start-up.
// Listeners are usually added by static initialisers, before the application
// object exists; the list owns them.
#pragma once
#include "QORObject.h"

class StartupListener : public QORObject {
public:
    virtual void startup() = 0;
};

// Appends a listener; the list (made on first use) deletes it at exit.
void add_startup_listener(StartupListener* listener);
// Calls startup on every listener, in the order they were added.
void notify_startup_listeners();
