// Colour spaces in which palette colours are expressed: the current space's
// name and converters registered by name, through which a palette read in
// another space is brought into the current one. Safe from several threads.
#pragma once
#include <memory>

#include "QORColour.h"
#include "QORString.h"

class ColourConverter {
public:
    virtual ~ColourConverter() = default;
    virtual QORColour convert(const QORColour& c) const = 0;
};

// The current colour space name; empty until one is set.
QORString current_colour_space();
void set_current_colour_space(const QORString& name);
// Keeps the converter under the name (replacing one registered before); null removes it.
void register_colour_converter(const QORString& name, std::shared_ptr<const ColourConverter> converter);
// The converter registered under the name, held for as long as the caller keeps it; null when none.
std::shared_ptr<const ColourConverter> lock_colour_converter(const QORString& name);
