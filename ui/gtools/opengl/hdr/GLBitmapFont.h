// Bitmap-font display lists 1000 … 1254 for the characters 0 … 254 of one
// canvas font, rendered with FreeType from the face's font file, so that
// one list call per character draws it with the lower-left corner of the
// text's box at the raster position.
#pragma once
#include "GLFunctions.h"

class QFont;

// Lists base the painter calls with.
constexpr unsigned kFontListBase = 1000;
constexpr int kFontListCount = 255;

// Builds the lists in the current context; false (lists left deleted) when
// the face's file cannot be found or rendered.
bool build_font_lists(const GLFunctions& gl, const QFont& font);
