// Operations that place one pixmap on another: scaled into a rectangle, at an
// offset, through a matte or a blend mode, or as a raw block copy. Where the
// pixel engine can wrap both pixmaps it does the work; otherwise the typed
// pixel rows or loops of this class do it. Used by the raster image data, the
// tile stores, the registration and ink-and-paint nodes and the effect nodes.
//
// Rectangles are in the destination's pixel units with y counted upward from
// the bottom edge; offsets are in pixels with y counted downward from row 0.
// Every function answers true on success and false when a pixmap cannot be
// loaded or the pair of layouts is not supported; on false the destination is
// as it was.
#pragma once

class IntVector2;
class QORColour;
class QORPixmap;
class QORRectangle;

class PixOpImageOps {
public:
    PixOpImageOps() = delete;

    // The source scaled into the rectangle, composited (premultiplied over) when
    // it has alpha, drawn otherwise. Without the engine only 8-bit grey onto
    // grey (darker wins), RGB onto RGB and RGBA onto RGB are done.
    static bool composite(QORPixmap* destination, QORPixmap* source, const QORRectangle& rect);
    // An 8-bit grey source scaled into the rectangle as the coverage of a flat
    // colour over an 8-bit RGB destination: 0 gives the colour, 255 keeps the
    // destination.
    static bool composite_alpha(QORPixmap* destination, QORPixmap* source, const QORRectangle& rect,
                                const QORColour& colour);
    // A block of pixels between pixmaps of the same 8- or 16-bit type, clipped
    // to both; an empty block succeeds.
    static bool copy_rect(QORPixmap* destination, QORPixmap* source, int source_x, int source_y,
                          int destination_x, int destination_y, int width, int height);
    // The source unscaled at the offset: composited when it has alpha, drawn
    // otherwise.
    static bool composite(QORPixmap* destination, QORPixmap* source, const IntVector2& offset);
    // The source unscaled at the offset, replacing the destination where the
    // engine does it (composited without the engine).
    static bool paste(QORPixmap* destination, QORPixmap* source, const IntVector2& offset);
    // Multiplies the destination's samples (premultiplied) by a grey matte of
    // the same sample width placed at the offset; invert uses M - matte.
    static bool apply_matte(QORPixmap* destination, QORPixmap* matte, const IntVector2& offset, bool invert);
    // The rows' blend (1 screen, 2 multiply, 3 brighten, 4 add) of the source
    // at the offset into the destination.
    static bool blend(QORPixmap* destination, QORPixmap* source, const IntVector2& offset, int mode, double power);
};
