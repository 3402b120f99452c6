// The folder path for a new drawing of a given name in a level folder.
#pragma once
#include "QORString.h"

// "<folder>/<name>.drw" with blanks, slashes, backslashes and colons of the
// name made "_", or with "a", "b", ... after the name while that path is an
// existing directory. "" for a name that cannot name a drawing: empty, only
// dots, or holding a control character, or when every letter is taken.
QORString unique_drawing_path(const QORString& name, const QORString& folder);
