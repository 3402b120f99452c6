// Turns straight colour into premultiplied colour in place (images read from
// formats that keep straight alpha). A plain class: callers need no dispatch.
#pragma once

class QORPixmap;

class PixOpPremultiply {
public:
    // False, nothing done, unless the pixmap has alpha last, 8- or 16-bit
    // samples and its pixels loaded already (it does not load them).
    bool apply(QORPixmap* pixmap) const;
};
