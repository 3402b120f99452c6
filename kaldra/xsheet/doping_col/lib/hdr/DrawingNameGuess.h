// The names that a new key of a drawing column takes from its neighbours: a
// drawing name is a leading run of digits (the number, leading zeros kept as
// written) and an optional letter part after it.
#pragma once
#include <functional>

#include "QORString.h"

// Whether another key of the column already uses a name.
using NameIsFree = std::function<bool(const QORString&)>;

// The digits at the start of a name and what follows; has_letters is false
// when the digits are the whole name.
struct DrawingNameParts {
    QORString digits;
    QORString letters;
    bool has_letters = false;
    QORString leading_zeros;
    // The value of the digits (0 for none), bounded so that the steps below
    // never overflow.
    long long number = 0;
};
DrawingNameParts split_drawing_name(const QORString& name);

// Between the names of the keys before (p) and after (n).
QORString name_between(const QORString& p, const QORString& n, const NameIsFree& is_free);
// After the last key p, with no key two before.
QORString name_after(const QORString& p);
// After p, which follows pp.
QORString name_after_two(const QORString& p, const QORString& pp, const NameIsFree& is_free);
// Before the first key n; empty when n's number is 0 or less.
QORString name_before(const QORString& n, const NameIsFree& is_free);
