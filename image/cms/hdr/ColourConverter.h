// A conversion of colours from one colour space into another, registered with
// the colour manager under the name of the space it converts from.
#pragma once
#include "QORColour.h"

class ColourConverter {
public:
    virtual ~ColourConverter() = default;
    virtual QORColour convert(const QORColour& c) const = 0;
};
