// The source of a drag: the formats it offers, each as a drag block (the
// length, then the bytes); objects travel as object streams under their class
// names.
#pragma once
#include "DragService.h"
#include "QORObject.h"
#include "QORString.h"

class QORDataSource {
public:
    void empty() { formats_.clear(); }
    // False when the stream reports an error; nothing is offered then.
    bool offer_object(const QORObject& object);
    // False for an empty name or a block too large to carry.
    bool offer_bytes(const QORString& format, const unsigned char* bytes, int length);
    const DragFormats& formats() const { return formats_; }
    // Runs the drag of what is offered; the effect that happened.
    int do_drag(DragRunner& runner, int allowed_effects) { return runner.run_drag(formats_, allowed_effects); }

private:
    DragFormats formats_;
};
