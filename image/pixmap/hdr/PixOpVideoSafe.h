// Brings the colours of a pixmap inside the limits of broadcast video: every
// pixel outside them is corrected, or painted with a replacement colour that
// shows where the illegal colours are. A plain class, not a PixOp.
#pragma once

class QORColour;
class QORPixmap;

class PixOpVideoSafe {
public:
    // standard set: PAL limits (YUV), clear: NTSC (YIQ). correction set: reduce
    // saturation, clear: reduce luminance. The replacement colour, when given,
    // is not owned and must outlive the operation.
    PixOpVideoSafe(int standard, int correction, const QORColour* replacement = nullptr)
        : standard_(standard), correction_(correction), replacement_(replacement) {}

    // In place. A corrected pixel keeps its alpha; a replaced one takes the
    // replacement as it is. False when the pixels cannot be loaded, or
    // (reported) for layouts without per-pixel access.
    bool apply_in_place(QORPixmap* pixmap) const;

    // The test of one colour: true when it is outside the limits; then, when
    // corrected is given, it receives the corrected colour.
    static bool is_video_illegal(const QORColour& colour, int standard, int correction, QORColour* corrected);

private:
    int standard_;
    int correction_;
    const QORColour* replacement_;
};
