// The side-data keys through which levels, drawings and colour models name one
// another, the writes of that side data, each saved atomically at once so that
// a repair or a new name is never only in memory, and the report of side data
// lost to a damaged file.
#pragma once
#include "QORFileReference.h"
#include "QORString.h"

// "Name": the display name of a model folder, level folder or drawing.
const QORString& name_key();
// "Models": a drawing's list of colour-model references.
const QORString& models_key();
// "Palettes" and "SecondaryPalettes": a model's palettes.
const QORString& palettes_key();
const QORString& secondary_palettes_key();
// "SystemPalettes": a model's or level's system palettes.
const QORString& system_palettes_key();
// "Drawings": a model's reference drawings.
const QORString& drawings_key();

// Stores the list under the key and saves the side data; 0 or the save's error
// code (the file on disk is then as it was).
int store_list_attribute(QORFileReference& owner, const QORString& key, const QORFileReferenceList* list);
// The same for a text attribute.
int store_text_attribute(QORFileReference& owner, const QORString& key, const QORString& value);

// Alerts that the side file of owner is there but cannot be read, and answers
// whether it is so. Nothing of such a file is kept, so its lists and
// attributes would otherwise be lost without a word. With once, a file is
// alerted only the first time it is found damaged (again after it read well),
// for files that many levels, or each opening of one, ask for.
bool report_damaged_side_data(const QORFileReference& owner, bool once = false);
