// The operations through which the drawing object provider tests and opens
// painted drawings without knowing their class.
#pragma once
#include "QORString.h"

class AlignInfo;
class ChangeManager;
class Drawing;
class ProvidedDrawing;
class QORFileReference;
class UCharLookUpTable;

// True with "SkipLoadChecks" on, when X.drw is a directory, or with the flat
// layout on when X.gra exists.
bool drawing_exists(const QORString& path);
// A drawing on the reference (taken) when it exists; otherwise the reference
// is deleted and the answer is null. Nothing is read yet.
Drawing* open_drawing_with_flags(QORFileReference* reference, const AlignInfo* align, ChangeManager* manager,
                                 const UCharLookUpTable* tone_table);
Drawing* open_drawing(QORFileReference* reference, ChangeManager* manager);

// The drawing object provider's maker of painted drawings (its default).
ProvidedDrawing* make_painted_drawing(const QORFileReference& reference, ChangeManager* manager);
