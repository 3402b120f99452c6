// Base of the pixel operations: a small object holding its parameters that
// changes a pixmap in place (apply_in_place) or makes a changed copy (apply).
// Each default is written in terms of the other, so a concrete operation
// overrides at least one of them.
#pragma once

class QORPixmap;

class PixOp {
public:
    PixOp() = default;
    PixOp(const PixOp&) = default;
    PixOp& operator=(const PixOp&) = default;
    virtual ~PixOp();
    // A new operation of the same class with the same parameters.
    virtual PixOp* copy() const = 0;
    // Default: apply, then the pixmap takes the result over. True on success.
    virtual bool apply_in_place(QORPixmap* pixmap);
    // Default: a deep copy changed by apply_in_place. Null on failure; the
    // pixmap is left alone.
    virtual QORPixmap* apply(QORPixmap* pixmap);
};
