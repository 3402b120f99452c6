// A stand-in for the palette editor's name dialog: a palette name is taken as
// given unless it is empty or another palette's, in which case the user is
// asked again ("kalinkpaint/RenamePalette") until the name is free.
#pragma once
#include <vector>

#include "QORString.h"

// The accepted name; empty when the user cancelled.
QORString accept_palette_name(const QORString& name, const std::vector<QORString>& taken);
