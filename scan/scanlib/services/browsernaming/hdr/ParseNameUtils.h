// The grammar of drawing names (a number with an optional one-letter suffix:
// 12, 12a, 12b, 13), their order, and the names proposed when drawings are
// inserted between others. A name may carry a prefix ending in a blank (the
// level's name in "A 12a"); only the body after it is the drawing name.
#pragma once
#include "QORString.h"

class NameList;
class QORLinkedList;

// The text after the first blank; the whole text when there is none.
QORString name_body(const QORString& name);
// Number and letter of a valid name (letter lower-cased, 0 when absent).
// False for an invalid name, with number and letter left unchanged. Letters
// are ASCII letters; a number too large for an int makes the name invalid.
bool parse_name(const QORString& name, int& number, int& letter);
bool is_valid_name(const QORString& name);
// 1 when a comes before b, 0 when equal, -1 when after, 100 when either is invalid.
int name_order(const QORString& a, const QORString& b);
// The decimal number with the letter appended (none for letter 0).
QORString write_name(long long number, int letter);
// Whether name can stand at position d of the list: valid, and strictly
// between the names around d.
bool name_fits(const NameList& list, int d, const QORString& name);
// How many names lie strictly between a and b; name_order(a, b) when that is not 1.
int names_between(const QORString& a, const QORString& b);
// The name proposed for a new entry at position d; empty when none fits.
QORString insertion_name(const NameList& list, int d);
// Up to n names (owned QORString objects, in an owning list) for insertion at
// position a; null when a is outside [0, count] or n is not positive. The
// proposals stop before the first name that is not valid.
QORLinkedList* generate_names(const NameList& list, int a, int n);

// Whether a drawing name from outside (an import, a lip-sync key, a string
// list) may become a file name in a level folder: not empty, not made of dots
// alone, and free of path separators and control characters.
bool is_safe_drawing_name(const QORString& name);
