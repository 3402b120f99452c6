/*
 * Hands a drawing list's names and count through, answering as empty without a list.
 */
#include "DrawingListNameSource.h"

DrawingListNameSource::~DrawingListNameSource() = default;

QORString DrawingListNameSource::name_at(int i) const { return list_ ? list_->name_at(i) : QORString(""); }

int DrawingListNameSource::count() const { return list_ ? list_->count() : 0; }
