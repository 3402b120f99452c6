/*
 * Registers a track class and its key cell class, and makes the track's new keys TextKeyCell
 * objects.
 */
#include "TextCellSubColumn.h"

#include <new>

#include "ClassDescriptor.h"
#include "ClassManager.h"

QOR_DEFINE_CLASS(TextCellSubColumn, "SubColumn", -1)
QOR_DEFINE_CLASS(TextKeyCell, "KeyCell", -1)

TextCellSubColumn::~TextCellSubColumn() = default;
TextKeyCell::~TextKeyCell() = default;

KeyCell* TextCellSubColumn::new_key_cell(int id) { return new TextKeyCell(this, -1, id); }
