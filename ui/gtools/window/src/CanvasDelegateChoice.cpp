/*
 * Turns a canvas's flags and the shared survey into a delegate. make_canvas_delegate fills the
 * survey on its first call, then chooses and builds; a choice of OpenGL ends in the raster
 * delegate while no maker is installed.
 */
#include "CanvasDelegateChoice.h"

#include "CanvasHostWidget.h"
#include "GraphicCanvasGDIDelegate_WIN32.h"
#include "WindowGraphicCanvas.h"

PixelFormatSurvey& pixel_format_survey() {
    static PixelFormatSurvey survey;
    return survey;
}

bool& pixel_format_survey_needed() {
    static bool needed = true;
    return needed;
}

void survey_pixel_formats(PixelFormatSurvey& survey) { survey = PixelFormatSurvey(); }

CanvasDelegateKind choose_canvas_delegate(int flags, bool force_gdi, const PixelFormatSurvey& s,
                                          bool* back_buffer_overlay) {
    const int level = (flags & 2) ? s.double_level : s.single_level;
    // Bit 32 outweighs bits 8 and 16 but not force_gdi. Flags 9 contain 8 and give raster; 34 is
    // 32 + 2 and gives OpenGL; 16 alone gives raster at level 1, as only level 2 counts as
    // accelerated.
    const bool gdi = force_gdi || (!(flags & 32) && ((flags & 8) || ((flags & 16) && level != 2)));
    if (back_buffer_overlay) *back_buffer_overlay = !gdi && (flags & 4) && s.overlay_level == 0 && s.swap_copies;
    return gdi ? CanvasDelegateKind::Raster : CanvasDelegateKind::OpenGL;
}

OpenGLDelegateMaker& opengl_delegate_maker() {
    static OpenGLDelegateMaker maker = nullptr;
    return maker;
}

GraphicCanvasDelegate* make_canvas_delegate(WindowGraphicCanvas* canvas, bool force_gdi) {
    if (pixel_format_survey_needed()) {
        survey_pixel_formats(pixel_format_survey());
        pixel_format_survey_needed() = false;
    }
    bool overlay = false;
    const CanvasDelegateKind kind =
        choose_canvas_delegate(canvas->inq_flags(), force_gdi, pixel_format_survey(), &overlay);
    if (kind == CanvasDelegateKind::OpenGL && opengl_delegate_maker())
        return opengl_delegate_maker()(canvas, overlay);
    return new GraphicCanvasGDIDelegate_WIN32(canvas, canvas->inq_cwnd());
}
