// Where the member files of a painted drawing lie: the drawing X is the
// directory X.drw holding "draw" plus each member's extension. With the flat
// layout on, a member file beside the drawing (X with the member's extension)
// is used when it exists.
#pragma once
#include "QORString.h"

// The member with extension (".lin", ".gra", ...) of the drawing; a null
// extension gives the member stem, X.drw/draw.
QORString drawing_member_path(const QORString& drawing, const char* extension);

void set_flat_drawing_layout(bool on);
bool inq_flat_drawing_layout();
