/*
 * Keeps the one installed chooser as an unowned pointer, null until set.
 */
#include "ColourWellChooser.h"

namespace {
ColourWellChooser* installed = nullptr;
}

ColourWellChooser* colour_well_chooser() { return installed; }
void set_colour_well_chooser(ColourWellChooser* chooser) { installed = chooser; }
