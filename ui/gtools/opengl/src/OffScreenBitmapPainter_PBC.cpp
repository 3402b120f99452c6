/*
 * Answers three painter operations that have no raster implementation here: the call reports its
 * own name as a program error and draws nothing, and the font height comes back as 0.
 */
#include "OffScreenBitmapPainter_PBC.h"

#include "ProgramError.h"

void OffScreenBitmapPainter_PBC::string_show_centred(const Vector2&, const char*) {
    program_error_stream(__FILE__, __LINE__) << "OffScreenBitmapPainter_PBC::string_show_centred not implemented.";
}

double OffScreenBitmapPainter_PBC::inq_font_height() {
    program_error_stream(__FILE__, __LINE__) << "OffScreenBitmapPainter_PBC::inq_font_height not implemented.";
    return 0;
}

void OffScreenBitmapPainter_PBC::s_draw_mipmap() {
    program_error_stream(__FILE__, __LINE__) << "OffScreenBitmapPainter_PBC::s_draw_mipmap not implemented.";
}
