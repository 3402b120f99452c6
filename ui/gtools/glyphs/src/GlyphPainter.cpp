#include "GlyphPainter.h"

GlyphPainter::~GlyphPainter() = default;
