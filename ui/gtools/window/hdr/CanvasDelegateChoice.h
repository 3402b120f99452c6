// Which delegate a window canvas gets from its flags and the pixel-format
// survey. The survey is one fixed record per run: on this platform every
// OpenGL format is available without generic acceleration and none has
// overlay planes, so the choice never depends on the machine.
#pragma once

class GraphicCanvasDelegate;
class WindowGraphicCanvas;

struct PixelFormatSurvey {
    int single_level = 1;   // 0 none, 1 available, 2 with generic acceleration
    int double_level = 1;
    int overlay_level = 0;
    bool swap_copies = false;
};

// The record every canvas shares; filled by the first choice of a run.
PixelFormatSurvey& pixel_format_survey();
// True until the first choice has surveyed; tests may set it again.
bool& pixel_format_survey_needed();
void survey_pixel_formats(PixelFormatSurvey& survey);

enum class CanvasDelegateKind { Raster, OpenGL };
// Bits: 2 double buffering, 4 overlay, 8 prefer raster, 16 raster unless
// accelerated OpenGL, 32 depth buffer (forces OpenGL).
CanvasDelegateKind choose_canvas_delegate(int flags, bool force_gdi, const PixelFormatSurvey& survey,
                                          bool* back_buffer_overlay = nullptr);

// The OpenGL delegate is made by the OpenGL module once it is linked; until
// then canvases asking for it get the raster delegate.
using OpenGLDelegateMaker = GraphicCanvasDelegate* (*)(WindowGraphicCanvas* canvas, bool back_buffer_overlay);
OpenGLDelegateMaker& opengl_delegate_maker();

// Surveys once per run, then builds the chosen delegate.
GraphicCanvasDelegate* make_canvas_delegate(WindowGraphicCanvas* canvas, bool force_gdi);
