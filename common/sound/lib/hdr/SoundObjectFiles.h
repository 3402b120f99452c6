// Files that hold one object as an object stream (the phoneme configuration,
// phoneme-to-drawing maps): read bounded by the stream's own checks, written
// as text.
#pragma once
#include "QORString.h"

class ClassDescriptor;
class QORObject;

// The object of the class (or a derived one) the file holds; null when the
// file is missing, a folder, unreadable or holds something else.
QORObject* read_object_file(const QORString& path, ClassDescriptor* descriptor);
// False, after the stream's report, when the file could not be written
// whole (what was there stays); a new file is made 0644.
bool write_object_file(const QORString& path, const QORObject& object);
