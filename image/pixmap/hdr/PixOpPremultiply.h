// Turns straight colour into premultiplied colour in place (images read from
// formats that keep straight alpha). A plain class: callers need no dispatch.
#pragma once

class QORPixmap;

class PixOpPremultiply {
public:
    // False, nothing done, unless the pixmap has alpha last, 8- or 16-bit
    // samples and its pixels loaded already (it does not load them).
    bool apply(QORPixmap* pixmap) const;
    // The same for rows [first, first + count) only, so a consumer can
    // premultiply each row just before it reads it.
    bool apply_rows(QORPixmap* pixmap, int first, int count) const;
};
