// Lays a light image onto an RGBA image (both premultiplied, the same 8- or
// 16-bit depth) by a lighting mode and an exposure: the destination's colour
// is brightened or darkened by the light's colour, its alpha never changes,
// and pixels where either alpha is 0 are left alone.
#pragma once

class IntVector2;
class QORPixmap;

class LightingOp {
public:
    LightingOp() = delete;

    enum Mode { kNone = 0, kBacklight = 1, kAmbient = 2, kHighlight = 3, kAltBacklight = 4 };

    // One colour channel d (straight, 0..1) lit by the light's premultiplied
    // channel l and alpha a.
    static double lit(int mode, double exposure, double d, double l, double a);

    // The light at the offset (pixels, y down from row 0) into the
    // destination, clipped to the overlap. False, nothing done, for layouts
    // other than a matching RGBA pair; an exposure of 0 or mode 0 does nothing.
    static bool apply(QORPixmap* destination, const QORPixmap& light, const IntVector2& offset, int mode,
                      double exposure);
};
