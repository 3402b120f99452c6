#include "GlyphPainter.h"

#include "GlyphCanvas.h"

GlyphPainter::~GlyphPainter() = default;

void GlyphPainter::set_matrix_from(const GlyphCanvas& cursor) { matrix_ = cursor.inq_matrix(); }
