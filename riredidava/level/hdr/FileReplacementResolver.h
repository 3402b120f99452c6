// Who is asked for a new path when a file a level names has gone: the shell
// installs one that asks the user; the default one, used without a user
// interface, answers that the user cancelled.
#pragma once
#include "QORString.h"

class FileReplacementResolver {
public:
    virtual ~FileReplacementResolver();
    // The path to use instead of missing, or "" with *cancelled set.
    virtual QORString replacement_for(const QORString& missing, const QORString& title, bool* cancelled);
};

// The installed resolver, or the default one when none is.
FileReplacementResolver* current_file_replacement_resolver();
// Installs resolver (null: the default again); the switch owns it and deletes
// the one it replaces.
void install_file_replacement_resolver(FileReplacementResolver* resolver);
